#pragma once

#include <QString>
#include <QUrl>

/// The URLs the app is opened with, in this order: the share kit's return, the
/// Misfit cloud's return, the widget's "iOSWidgetApp://action=..." (the app only
/// comes to the front) and the app's own scheme "zrt605768292" (an alert "新消息"
/// with the percent-decoded host). The answer says whether the URL was taken.
namespace OpenUrlRouter {

QString appScheme();
QString widgetPrefix();

/// The full entry (application:openURL:...): every URL brings the app to the front first.
bool openURL(const QString &text);
/// The older entry: only the Misfit cloud is asked.
bool handleOpenURL(const QString &text);

/// The host part of @p text ("scheme://host/..."), percent-decoded as UTF-8; "" when it has none.
QString decodedHost(const QString &text);

} // namespace OpenUrlRouter
