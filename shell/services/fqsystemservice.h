#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class MailComposer;
class MessageComposer;
class QUrl;
class QWidget;

/// The one way screens hand work to the desktop: opening a web address, a phone
/// call, and composing a mail or a text message, with a brief notice of the outcome.
///
/// Only "http" and "https" addresses (with a host) and the call address
/// "telprompt" are ever opened; any other text does nothing. The composers are
/// presented modally on the presentation anchor (the window's root screen).
class FQSystemService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FQSystemService)
public:
    static FQSystemService &sharedService();

    void openURL(const QString &address);
    /// Opens "telprompt:<number>" (the desktop asks before dialling); nothing for "" or
    /// for a text that is not a number to dial. Where nothing can place the call, a brief
    /// notice gives the number instead.
    void callTelephone(const QString &number);
    /// Shows the mail composer, or the no-mail-account alert.
    void sendEmailTo(const QStringList &recipients, const QString &subject, const QString &body);
    /// Shows the message composer; recipients are set only when there are some.
    void sendMessageTo(const QStringList &recipients, const QString &body);
    /// The app's build version.
    QString getCurrentVersion() const;

    /// The composers' outcome: the notice of @p result, then the composer goes.
    void mailComposeController(MailComposer *composer, int result, const QString &error = {});
    void messageComposeViewController(MessageComposer *composer, int result);

    /// The widget composers are presented on (default: the key window's root screen).
    void setAnchorProvider(std::function<QWidget *()> provider) { m_anchor = std::move(provider); }
    /// Shows a brief notice (default: a 2 s notice on the key window).
    void setNoticePresenter(std::function<void(const QString &)> presenter) { m_notice = std::move(presenter); }
    /// Shows a one-button ("确定") alert with a title only (default: on the key window).
    void setAlertPresenter(std::function<void(const QString &)> presenter) { m_alert = std::move(presenter); }

private:
    FQSystemService() = default;
    ~FQSystemService() override = default;

    void open(const QUrl &url);
    QWidget *anchor() const;
    void notice(const QString &text) const;

    std::function<QWidget *()> m_anchor;
    std::function<void(const QString &)> m_notice;
    std::function<void(const QString &)> m_alert;
};
