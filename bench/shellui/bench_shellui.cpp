// The cost of the four-tab shell: building the window with its tab roots and
// painting its first frame, as the start-up does.
#include "community/feed/communityviewcontroller.h"
#include "competitions/list/competitionsviewcontroller.h"
#include "home/walking/walkingviewcontroller.h"
#include "me/tab/meviewcontroller.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "support/testenv.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

namespace {
void buildAndPaintShell(benchmark::State &state)
{
    TestEnv env;
    for (auto _ : state) {
        Window window;
        QList<ViewController *> navs;
        for (ViewController *root : QList<ViewController *>{new WalkingViewController, new CompetitionsViewController,
                                                             new CommunityViewController, new MeViewController}) {
            auto *nav = new NavigationController(root);
            nav->setNavigationBarHidden(true);
            navs << nav;
        }
        auto *tabs = new GWTabBarController;
        tabs->setViewControllers(navs);
        auto *rootNav = new NavigationController(tabs);
        rootNav->setNavigationBarHidden(true);
        window.setRootViewController(rootNav);
        window.makeKeyAndVisible();
        const QPixmap frame = window.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
    }
}
BENCHMARK(buildAndPaintShell)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
