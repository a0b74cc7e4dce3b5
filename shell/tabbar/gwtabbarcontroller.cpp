/*
 * Keeps the image bar and the shown screen in step. A touch on the bar arrives in
 * tabBarDidSelectTabAtIndex(), which changes the screen or pops its stack; selectedIndexChanged
 * then brings the bar's selection up to date. The tabs are built from the list of screens, by
 * index, whenever the two counts differ.
 */
#include "gwtabbarcontroller.h"

#include "platform/notificationcenter.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"

GWTabBarController::GWTabBarController(QWidget *parent)
    : TabBarController(parent)
{
    setObjectName(QStringLiteral("tabBarController"));
    m_tabBar = new GWTabBar;
    m_tabBar->setDelegate(this);
    setTabBarWidget(m_tabBar, GWTabBar::kHeight);
    connect(this, &TabBarController::selectedIndexChanged, this, [this](int index) {
        // New screens get new tabs; otherwise the bar follows the choice.
        const auto tabs = m_tabBar->tabs();
        if (tabs.size() != viewControllers().size())
            loadTabs();
        else if (index >= 0 && index < tabs.size())
            m_tabBar->setSelectedTab(tabs.at(index), true);
    });
}

GWTabBarController::~GWTabBarController() = default;

void GWTabBarController::loadTabs()
{
    QList<GWTab *> tabs;
    const auto vcs = viewControllers();
    for (qsizetype i = 0; i < vcs.size(); ++i) {
        auto *tab = new GWTab;
        tab->setObjectName(QStringLiteral("tab%1").arg(i));
        tab->initWithIconImageName(QStringLiteral("tab_%1.png").arg(i));
        if (i == kCommunityTab)
            connect(tab, &GWTab::doubleTapped, this, &GWTabBarController::doubleTap);
        tabs.append(tab);
    }
    // The tabs go in before the selection, because setTabs() drops a selection that belongs to the
    // old ones.
    m_tabBar->setTabs(tabs);
    const int index = selectedIndex();
    if (index >= 0 && index < tabs.size())
        m_tabBar->setSelectedTab(tabs.at(index), false);
}

// Null when there is no key window, the navigation stack is empty, or the screen found is of
// another class.
GWTabBarController *GWTabBarController::mainTabBarController()
{
    Window *window = Window::keyWindow();
    ViewController *root = window ? window->rootViewController() : nullptr;
    if (auto *nav = qobject_cast<NavigationController *>(root)) {
        const auto stack = nav->viewControllers();
        root = stack.isEmpty() ? nullptr : stack.first();
    }
    return qobject_cast<GWTabBarController *>(root);
}

void GWTabBarController::doubleTap()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("notification_refresh_forum"));
}

void GWTabBarController::tabBarDidSelectTabAtIndex(GWTabBar *tabBar, int index)
{
    Q_UNUSED(tabBar)
    const auto vcs = viewControllers();
    if (index < 0 || index >= vcs.size())
        return;
    ViewController *vc = vcs.at(index);
    auto *nav = qobject_cast<NavigationController *>(vc);
    // Only a navigation stack can be popped; another kind of screen is simply selected again. In a
    // double tap on the community tab, the second touch pops the stack before the refresh is
    // posted.
    if (vc == selectedViewController() && nav)
        nav->popToRootViewController(true);
    else
        setSelectedViewController(vc);
    // Reached for a repeated choice as well, not just for a change of tab.
    if (m_delegate)
        m_delegate->tabbarController(this, index);
}

#include "moc_gwtabbarcontroller.cpp"
