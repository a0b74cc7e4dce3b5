/*
 * Decides from the Qt platform name and the environment whether connecting to the session bus
 * early is worthwhile, and makes that connection on the thread it returns.
 */
#include "sessionbuswarmup.h"

#include "platform/backgroundwork.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QGuiApplication>

namespace SessionBusWarmUp {

bool accessibilityUsesTheBus()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1StringView("xcb") || platform.startsWith(QLatin1StringView("wayland"));
}

bool busIsThere()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An XDG_RUNTIME_DIR of /run/user/1000 is checked for /run/user/1000/bus. An unset one counts
    // as no bus.
    return !runtime.isEmpty() && QFileInfo(runtime + QLatin1StringView("/bus")).exists();
}

bool worthBeginning()
{
    return accessibilityUsesTheBus() && busIsThere();
}

std::jthread begin()
{
    Q_ASSERT(qGuiApp);
    return std::jthread([] {
        BackgroundWork::probeHere(SessionBusWarmUp::kLabel);
        (void)QDBusConnection::sessionBus().isConnected();
    });
}

} // namespace SessionBusWarmUp
