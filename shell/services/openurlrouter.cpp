#include "openurlrouter.h"

#include "apphost.h"

#include "platform/kits/sharekit.h"
#include "platform/ui/outsidetext.h"
#include "steps/cloud/misfitmanager.h"

#include <QRegularExpression>

namespace OpenUrlRouter {

namespace {

// Longer texts are no URL of ours.
constexpr int kMaxUrlLength = 8192;

// The scheme of @p text ("" for no URL). Taken from the text: QUrl refuses some
// URLs that are ours (a widget action or a percent-encoded Chinese host).
QString schemeOf(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    if (text.size() > kMaxUrlLength)
        return {};
    const auto match = scheme.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

QString appScheme()
{
    return QStringLiteral("zrt605768292");
}

QString widgetPrefix()
{
    return QStringLiteral("iOSWidgetApp://action=");
}

bool openURL(const QString &text)
{
    const QString scheme = schemeOf(text);
    if (scheme.isEmpty())
        return false;
    const QUrl url(text, QUrl::TolerantMode);
    AppHost::instance().bringToFront();
    if (ShareKit::instance().handleOpenURL(url))
        return true;
    MisfitManager &misfit = MisfitManager::sharedMisfitManager();
    if (misfit.canHandleOpenUrl(url))
        return misfit.handleMisfitUrl(url);
    if (text.contains(widgetPrefix())) {
        // "GotoHomePage" and "GotoOtherPage" both only bring the app to the front.
        return false;
    }
    if (scheme.compare(appScheme(), Qt::CaseInsensitive) == 0) {
        AppHost::instance().showAlert(QStringLiteral("新消息"), OutsideText::shortened(decodedHost(text)),
                                      QStringLiteral("知道了"), {});
        return true;
    }
    return false;
}

bool handleOpenURL(const QString &text)
{
    if (schemeOf(text).isEmpty())
        return false;
    const QUrl url(text, QUrl::TolerantMode);
    MisfitManager &misfit = MisfitManager::sharedMisfitManager();
    return misfit.canHandleOpenUrl(url) && misfit.handleMisfitUrl(url);
}

QString decodedHost(const QString &text)
{
    // Taken from the text itself: QUrl would refuse or IDNA-convert a host that is
    // percent-encoded Chinese.
    const qsizetype start = text.indexOf(QLatin1String("://"));
    if (start < 0)
        return {};
    QString authority = text.mid(start + 3);
    const qsizetype end = authority.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    if (end >= 0)
        authority.truncate(end);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        authority.remove(0, at + 1);
    static const QRegularExpression port(QStringLiteral(":\\d*$"));
    authority.remove(port);
    return QUrl::fromPercentEncoding(authority.toUtf8());
}

} // namespace OpenUrlRouter
