/*
 * Shared behaviour for screens opened with one competition. Each appearance hides the main tab
 * bar, while the static helpers let a caller switch that bar, ask for a screen size or start the
 * walking screen's upload. The helpers search through fallbacks, and the tab bar and upload ones
 * do nothing when the search comes up empty.
 */
#include "matchscreens.h"

#include "home/walking/walkingviewcontroller.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/tabbarcontroller.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "steps/device/utildevice.h"

namespace {

// The delegate's pointer wins; without it the screen is sought as the root of the first tab's
// navigation stack. Returns null when a link of that chain is missing or of another type.
WalkingViewController *walkingScreen(ViewController *from)
{
    if (WalkingViewController *walking = AppDelegate::instance().walkingViewController())
        return walking;
    TabBarController *tabs = from->tabBarController();
    if (!tabs || tabs->viewControllers().isEmpty())
        return nullptr;
    auto *nav = qobject_cast<NavigationController *>(tabs->viewControllers().first());
    if (!nav || nav->viewControllers().isEmpty())
        return nullptr;
    return qobject_cast<WalkingViewController *>(nav->viewControllers().first());
}

} // namespace

MatchViewController::MatchViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
}

MatchViewController::~MatchViewController() = default;

void MatchViewController::setMainTabBarVisible(ViewController *screen, bool visible)
{
    GWTabBarController *tabs = GWTabBarController::mainTabBarController();
    if (!tabs)
        tabs = qobject_cast<GWTabBarController *>(screen->tabBarController());
    if (tabs)
        tabs->setTabBarHidden(!visible);
}

QSize MatchViewController::screenSizeOf(const QWidget *screen)
{
    if (auto *shown = qobject_cast<Window *>(screen->window()))
        return shown->screenSize();
    if (Window *key = Window::keyWindow())
        return key->screenSize();
    return Window::logicalScreenSize();
}

void MatchViewController::checkPendingUpload(ViewController *from)
{
    const QString upData = AppDelegate::instance().upDataString();
    // A null string leaves nothing to compare with, so the upload then goes ahead without the day
    // map being read here.
    if (!upData.isNull() && UtilDevice::sharedUtilDevice().getPedometerDataForServer() == upData)
        return;
    if (WalkingViewController *walking = walkingScreen(from))
        walking->uploadAction();
}

void MatchViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    setMainTabBarVisible(this, false);
}

#include "moc_matchscreens.cpp"
