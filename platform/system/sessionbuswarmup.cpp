#include "sessionbuswarmup.h"

#include "platform/backgroundwork.h"

#include <QDBusConnection>
#include <QGuiApplication>

bool SessionBusWarmUp::accessibilityUsesTheBus()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1StringView("xcb") || platform.startsWith(QLatin1StringView("wayland"));
}

SessionBusWarmUp::SessionBusWarmUp()
{
    Q_ASSERT(qGuiApp);
    m_thread = std::thread([] {
        BackgroundWork::probeHere(QLatin1StringView("session bus"));
        (void)QDBusConnection::sessionBus().isConnected();
    });
}

SessionBusWarmUp::~SessionBusWarmUp()
{
    wait();
}

void SessionBusWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}
