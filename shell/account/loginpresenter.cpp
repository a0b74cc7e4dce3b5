/*
 * Builds the login screen inside a navigation controller and presents it over a given screen. Both
 * entry functions only queue the work, so the presenter is looked up when the queued block runs,
 * not when the caller asks.
 */
#include "loginpresenter.h"


#include "platform/mainqueue.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/login/loginviewcontroller.h"
#include "shell/tabbar/gwtabbarcontroller.h"

namespace {

NavigationController *loginNavigation(bool isLaunch)
{
    auto *login = new LoginViewController;
    login->setToTabIndex(0);
    login->setIsLaunch(isLaunch);
    return new NavigationController(login, nullptr, NavigationController::Bar::Hidden);
}

void present(ViewController *presenter, bool isLaunch, const std::function<void()> &presented)
{
    NavigationController *nav = presenter ? loginNavigation(isLaunch) : nullptr;
    // Without a presenter nav is null, the call is skipped and the delete below does nothing.
    // After a refusal nav still belongs to this function, which frees it; in both cases a given
    // callback still runs.
    if (!nav || !presenter->presentViewController(nav, true, presented)) {
        delete nav; // a login screen is up already
        if (presented)
            presented();
    }
}

} // namespace

namespace LoginPresenter {

void presentOverTabBar(std::function<void()> presented)
{
    MainQueue::async([presented = std::move(presented)] {
        present(AppDelegate::instance().tabBarController(), false, presented);
    });
}

void presentAsLaunchLogin()
{
    MainQueue::async([] {
        Window *window = AppDelegate::instance().window();
        present(window ? window->rootViewController() : nullptr, true, {});
    });
}

} // namespace LoginPresenter

