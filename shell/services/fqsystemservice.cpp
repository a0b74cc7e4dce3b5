#include "fqsystemservice.h"

#include "platform/system/composers.h"
#include "platform/system/systemservices.h"
#include "platform/ui/alertview.h"
#include "platform/ui/toast.h"
#include "platform/ui/window.h"

#include <QApplication>
#include <QUrl>

using namespace std::chrono_literals;

namespace {

const QString kCallScheme = QStringLiteral("telprompt");

bool isAllowed(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == kCallScheme)
        return url.host().isEmpty() && !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// The number as written, when it holds only what a dialler takes: digits, "+", "*", "#",
// and the dashes, blanks and brackets people write between groups. Anything else (a letter,
// a dot), or no digit, gives "".
QString dialString(const QString &number)
{
    static const QString kDialCharacters = QStringLiteral("+*#- ()");
    bool digits = false;
    for (const QChar c : number) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        digits = digits || digit;
        if (!digit && !kDialCharacters.contains(c))
            return {};
    }
    return digits ? number : QString();
}

} // namespace

FQSystemService &FQSystemService::sharedService()
{
    // A function-local static is made once, thread-safely, on first use.
    static FQSystemService service;
    return service;
}

void FQSystemService::openURL(const QString &address)
{
    open(QUrl(address, QUrl::StrictMode));
}

void FQSystemService::callTelephone(const QString &number)
{
    // The number goes in the path: as a host, digits would be read as an IPv4 address
    // ("95588" would become "0.1.117.100").
    const QString dial = dialString(number);
    if (dial.isEmpty())
        return;
    QUrl url;
    url.setScheme(kCallScheme);
    url.setPath(dial);
    // Nothing here places calls: the member is told, with the number to call some other way.
    if (!SystemServices::instance().canOpenUrl(url)) {
        notice(QStringLiteral("本机无法拨打电话，请拨打 %1").arg(dial));
        return;
    }
    open(url);
}

void FQSystemService::open(const QUrl &url)
{
    if (!url.isValid() || !isAllowed(url))
        return;
    SystemServices &system = SystemServices::instance();
    if (system.canOpenUrl(url))
        system.openUrl(url);
}

void FQSystemService::sendEmailTo(const QStringList &recipients, const QString &subject, const QString &body)
{
    if (!SystemServices::instance().canSendMail()) {
        const QString title = QStringLiteral("您的设备没有配置邮箱帐号");
        if (m_alert)
            m_alert(title);
        else
            AlertView::showMessage(title, {}, QStringLiteral("确定"));
        return;
    }
    auto *composer = new MailComposer(anchor());
    composer->setSubject(subject);
    composer->setToRecipients(recipients);
    composer->setMessageBody(body);
    connect(composer, &MailComposer::composeFinished, this,
            [this, composer](int result, const QString &error) { mailComposeController(composer, result, error); });
    composer->open();
}

void FQSystemService::sendMessageTo(const QStringList &recipients, const QString &body)
{
    auto *composer = new MessageComposer(anchor());
    composer->setBody(body);
    if (!recipients.isEmpty())
        composer->setRecipients(recipients);
    connect(composer, &MessageComposer::composeFinished, this,
            [this, composer](int result) { messageComposeViewController(composer, result); });
    composer->open();
}

QString FQSystemService::getCurrentVersion() const
{
    return QCoreApplication::applicationVersion();
}

void FQSystemService::mailComposeController(MailComposer *composer, int result, const QString &error)
{
    Q_UNUSED(error) // the notice says all the user needs
    switch (result) {
    case MailComposer::Cancelled: notice(QStringLiteral("邮件已取消")); break;
    case MailComposer::Saved: notice(QStringLiteral("邮件已保存")); break;
    case MailComposer::Sent: notice(QStringLiteral("邮件发送成功")); break;
    case MailComposer::Failed: notice(QStringLiteral("邮件发送失败")); break;
    default: break;
    }
    if (composer) {
        composer->hide();
        composer->deleteLater();
    }
}

void FQSystemService::messageComposeViewController(MessageComposer *composer, int result)
{
    switch (result) {
    case MessageComposer::Cancelled: notice(QStringLiteral("短消息已取消")); break;
    case MessageComposer::Sent: notice(QStringLiteral("短消息已发送")); break;
    case MessageComposer::Failed: notice(QStringLiteral("短消息发送失败")); break;
    default: break;
    }
    if (composer) {
        composer->hide();
        composer->deleteLater();
    }
}

QWidget *FQSystemService::anchor() const
{
    if (m_anchor)
        return m_anchor();
    // The root screen of the app window.
    Window *window = Window::keyWindow();
    return window && window->rootViewController() ? static_cast<QWidget *>(window->rootViewController())
                                                  : QApplication::activeWindow();
}

void FQSystemService::notice(const QString &text) const
{
    if (m_notice)
        m_notice(text);
    else
        Toast::showText(text, 2s);
}

#include "moc_fqsystemservice.cpp"
