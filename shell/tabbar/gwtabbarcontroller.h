#pragma once

#include "gwtabbar.h"
#include "platform/ui/tabbarcontroller.h"
#include "platform/ui/weakdelegate.h"

class GWTabBarController;

/// Told of every chosen tab, after the choice took effect (the app delegate's tab gate).
class GWTabBarControllerDelegate
{
public:
    virtual ~GWTabBarControllerDelegate() = default;
    virtual void tabbarController(GWTabBarController *controller, int didSelectTabAtIndex) = 0;
};

/// The app's main screen: four navigation stacks under a bar of image tabs
/// ("tab_0.png" to "tab_3.png"). Choosing the shown tab again pops it to its
/// root; a double tap on the community tab asks the feed to refresh.
class GWTabBarController final : public TabBarController, private GWTabBarDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GWTabBarController)
public:
    static constexpr int kCommunityTab = 2;

    explicit GWTabBarController(QWidget *parent = nullptr);
    ~GWTabBarController() override;

    GWTabBar *tabBar() const { return m_tabBar; }
    void setDelegate(GWTabBarControllerDelegate *delegate) { m_delegate = delegate; }
    GWTabBarControllerDelegate *delegate() const { return m_delegate.get(); }

    /// The tab bar controller of the key window: its root, or the root of its root navigation stack.
    static GWTabBarController *mainTabBarController();

    /// Posts "notification_refresh_forum".
    void doubleTap();

private:
    void tabBarDidSelectTabAtIndex(GWTabBar *tabBar, int index) override;
    void loadTabs();

    GWTabBar *m_tabBar = nullptr;
    WeakDelegate<GWTabBarControllerDelegate> m_delegate;
};
