/*
 * Reads the app's identity back from the Qt application object at each call, so a result is only
 * as good as what was set there beforehand.
 */
#include "bundleextensions.h"

#include <QCoreApplication>
#include <QGuiApplication>

QString appName()
{
    return QCoreApplication::applicationName();
}

QString appDisplayName()
{
    return QGuiApplication::applicationDisplayName();
}

QString appVersion()
{
    return QCoreApplication::applicationVersion();
}

QString appBuild()
{
    const QCoreApplication *app = QCoreApplication::instance();
    const QString build = app ? app->property("buildNumber").toString() : QString();
    return build.isEmpty() ? appVersion() : build;
}

QString appVersionString()
{
    return QStringLiteral("%1.%2").arg(appVersion(), appBuild());
}
