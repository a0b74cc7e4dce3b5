#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

#include <QVariantMap>

class QLabel;
class QPushButton;

/// The About screen: the app's name and versions, the update record the service publishes
/// for this platform (kept in the standard settings and offered when it names a newer
/// build), the contact sheet (feedback, mail, hotline) and the privacy page.
class AboutViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutViewController)
public:
    /// The standard settings key of the stored update record.
    static QString recordKey() { return QStringLiteral("com.tessaly.korvane.version"); }

    explicit AboutViewController(QWidget *parent = nullptr);
    ~AboutViewController() override;

    /// Orders two version texts as the platform's numeric string comparison does: runs of
    /// digits by their value, anything else character by character. Negative, 0 or positive.
    static int compareNumeric(const QString &a, const QString &b);

    /// Shows the stored record: the build version, and the offer when the record is newer.
    void checkNewVersion();
    /// The offer of the stored record ("取消", "升级").
    void newVersionInfo();
    /// The contact sheet: "意见反馈", "发送邮件", the hotline, "取消".
    void contactAction();
    /// Calls the customer-service number.
    void contactUs();
    /// Presents the privacy page.
    void checkUserProtocol();
    /// Asks for the update record; a reply with "rule" 1 replaces the stored one.
    void loadLastestVersion();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    static QVariantMap storedRecord();

    QLabel *m_versionLabelNew = nullptr;
    QLabel *m_versionLabel = nullptr;
    QPushButton *m_versionButton = nullptr;
};
