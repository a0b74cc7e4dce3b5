#include "sessionbuswarmup.h"

#include "platform/backgroundwork.h"

#include <QDBusConnection>
#include <QGuiApplication>

namespace SessionBusWarmUp {

bool accessibilityUsesTheBus()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1StringView("xcb") || platform.startsWith(QLatin1StringView("wayland"));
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
