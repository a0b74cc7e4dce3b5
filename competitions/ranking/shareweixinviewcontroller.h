#pragma once

#include "platform/ui/shownlabel.h"
#include "shell/ui/fqbaseviewcontroller.h"

#include <QImage>
#include <QString>

class QLabel;
class QPushButton;
class RoundedImageView;

/// What the ranking card shows: the member, the place and the steps of today.
struct ShareModel
{
    QString name;
    QString rank;
    QString steps;
    /// The group or organisation; carried, not shown.
    QString company;
    QString photo;
    /// Number of ranked members; empty when the ranking was opened without a summary.
    QString allPeople;

    /// The card's place from the own row's rank text: "--" when empty or 0.
    static QString rankOf(const QString &ownRank);
    /// The badge picture for the place among all, by the steps.
    QString badgeName() const;
};

/// The ranking share card: a badge by the member's place, avatar, name, steps and the
/// time of sharing; its two buttons share the card as a picture to a chat or the moments.
class ShareWeiXinViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShareWeiXinViewController)
public:
    explicit ShareWeiXinViewController(QWidget *parent = nullptr);
    ~ShareWeiXinViewController() override;

    const ShareModel &shareModel() const { return m_shareModel; }
    void setShareModel(const ShareModel &model) { m_shareModel = model; }

    /// An opaque picture of @p size logical points at @p scale into which @p view is rendered.
    static QImage getNormalImage(QWidget *view, const QSize &size, qreal scale);
    /// The picture the last share sent.
    QImage lastPicture() const { return m_lastPicture; }

    void wxShareToFriendBtnClicked();
    void wxShareToFriendCircleBtnClicked();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void initShareData();
    void layoutCard();
    void shareToWeiXinWithTarget(int target);
    QSize cardScreenSize() const;

    ShareModel m_shareModel;
    QImage m_lastPicture;
    bool m_sharing = false;
    QWidget *m_contentScrollview = nullptr;
    QWidget *m_secondContentView = nullptr;
    QLabel *m_levelImageView = nullptr;
    RoundedImageView *m_photoImageView = nullptr;
    ShownLabel *m_nameLabel = nullptr;
    ShownLabel *m_stepLabel = nullptr;
    QWidget *m_yellowLineView = nullptr;
    QLabel *m_todayStepTextLabel = nullptr;
    QLabel *m_timeLabel = nullptr;
    QWidget *m_bottomContentView = nullptr;
    QWidget *m_shareBottomContentView = nullptr;
    QPushButton *m_backBtn = nullptr;
    QLabel *m_shareTitleLabel = nullptr;
};
