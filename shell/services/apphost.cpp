/*
 * Acts on the running app through the key window and the lifecycle state. Callers go through
 * instance(), which returns the host given to setInstance() or, without one, a built-in host, so
 * the virtual methods can be replaced as a set.
 */
#include "apphost.h"

#include "community/message/messageviewcontroller.h"
#include "platform/applifecycle.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"

namespace {
AppHost *s_host = nullptr;
} // namespace

AppHost::~AppHost() = default;

bool AppHost::isApplicationActive() const
{
    return AppLifecycle::instance().state() == AppLifecycle::State::Active;
}

void AppHost::showAlert(const QString &title, const QString &message, const QString &button,
                        std::function<void()> onClick)
{
    auto *alert = new AlertView(title, message, button, {}, [onClick](AlertView *, int) {
        if (onClick)
            onClick();
    });
    // When showOn() reports failure the alert is freed here, and onClick never runs.
    if (!alert->showOn())
        delete alert;
}

void AppHost::openMessageCenter(int jumpType)
{
    // The app delegate's navigation controller is the key window's bar-less root.
    Window *window = Window::keyWindow();
    // The cast gives null for a root of another type, so no message screen is created without a
    // controller to take it.
    auto *navigation = window ? qobject_cast<NavigationController *>(window->rootViewController()) : nullptr;
    if (!navigation)
        return;
    auto *messages = new MessageViewController;
    messages->setJumpType(jumpType);
    navigation->pushViewController(messages, true);
}

void AppHost::bringToFront()
{
    if (Window *window = Window::keyWindow()) {
        window->showNormal();
        window->raise();
        window->activateWindow();
    }
}

AppHost &AppHost::instance()
{
    static AppHost app;
    // After setInstance(nullptr) callers get the built-in host again.
    return s_host ? *s_host : app;
}

void AppHost::setInstance(AppHost *host)
{
    s_host = host;
}
