#pragma once

#include "community/feed/communityviewcontroller.h"
#include "competitions/list/competitionsviewcontroller.h"
#include "home/walking/walkingviewcontroller.h"
#include "me/tab/meviewcontroller.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "shell/tabbar/gwtabbarcontroller.h"

/// The window's shell as the launch builds it: the four tab roots, each in a
/// bar-less stack, under the tab bar, inside the window's bar-less root stack.
/// Header-only: it is for programs that link the app library.
struct ShellFixture {
    explicit ShellFixture(Window &window)
        : walking(new WalkingViewController)
        , competitions(new CompetitionsViewController)
        , community(new CommunityViewController)
        , me(new MeViewController)
        , tabs(new GWTabBarController)
    {
        QList<ViewController *> navs;
        for (ViewController *root : QList<ViewController *>{walking, competitions, community, me}) {
            auto *nav = new NavigationController(root);
            nav->setNavigationBarHidden(true);
            navs << nav;
        }
        tabs->setViewControllers(navs);
        auto *rootNav = new NavigationController(tabs);
        rootNav->setNavigationBarHidden(true);
        window.setRootViewController(rootNav);
        window.makeKeyAndVisible();
    }

    WalkingViewController *walking;
    CompetitionsViewController *competitions;
    CommunityViewController *community;
    MeViewController *me;
    GWTabBarController *tabs;
};
