// Opening the profile editor with the full region lists: from the push to the
// first frame drawn (target: at most 30 ms), also for a member whose name, nickname,
// organisation and group are each one letter carrying 800,000 combining marks.
#include "bench/qtbenchmain.h"
#include "bench/smoke.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "shell/account/personinfoviewcontroller.h"
#include "shell/app/appdelegate.h"
#include "shell/kit/arealist.h"
#include "shell/kit/pickerwheels.h"
#include "shell/models/userinfo.h"
#include "support/testconfig.h"
#include "support/testenv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QPixmap>
#include <QPointer>

#include <benchmark/benchmark.h>

namespace {

// The setting for both benchmarks: a shown window whose navigation controller has a plain screen
// at the bottom. push() puts the editor on top and pop() takes it off, so they must be called in
// pairs to start each pass from the same stack.
struct Stage {
    Window window;
    NavigationController *nav = nullptr;

    explicit Stage(bool stacked = false)
    {
        auto member = std::make_shared<UserInfo>();
        member->setUserId(42);
        member->setVcode(QStringLiteral("tok"));
        member->setNickName(QStringLiteral("小步"));
        member->setSex(1);
        member->setHeight(172);
        member->setWeight(65);
        member->setBirthDay(QStringLiteral("1990-01-01"));
        member->setLocationId(440300);
        if (stacked) {
            // Each of the four texts becomes 800,001 UTF-16 units, about 1.6 MB, yet reads as a
            // single accented letter. The nickname set above is replaced.
            const QString marks(800000, QChar(0x0301));
            member->setName(QStringLiteral("演") + marks);
            member->setNickName(QStringLiteral("小") + marks);
            member->setCompanyName(QStringLiteral("示") + marks);
            member->setGroupName(QStringLiteral("研") + marks);
        }
        AppDelegate::instance().setUserInfo(member);
        nav = new NavigationController(new ViewController);
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        // Handles the events of the window's own showing now, so that they don't fall into the
        // first timed push.
        QCoreApplication::processEvents();
    }

    PersonInfoViewController *push()
    {
        auto *editor = new PersonInfoViewController;
        nav->pushViewController(editor, false);
        benchmark::DoNotOptimize(window.grab()); // the first frame, drawn synchronously
        return editor;
    }

    // Deferred deletions are sent by name because processEvents(), called outside a running event
    // loop, leaves them queued; without this, popped editors could pile up from pass to pass.
    void pop()
    {
        nav->popViewController(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

// Only push() is timed, with its grab; the clock is stopped while the editor is taken down.
// Argument 0 opens the ordinary member, 1 the one with the stacked marks.
void BM_PushProfileEditorToFirstFrame(benchmark::State &state)
{
    Stage stage(state.range(0) != 0);
    for (auto _ : state) {
        stage.push();
        state.PauseTiming();
        stage.pop();
        state.ResumeTiming();
    }
    state.counters["cities"] = double(AreaList::load().allCities.size());
}
BENCHMARK(BM_PushProfileEditorToFirstFrame)->ArgName("stackedMarks")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(benchsmoke::minTime(2.0));

// Times the step from an editor already drawn to the frame after changeAddress(). Pushing and
// popping the editor are both kept off the clock.
void BM_OpenAddressPicker(benchmark::State &state)
{
    Stage stage;
    for (auto _ : state) {
        state.PauseTiming();
        QPointer<PersonInfoViewController> editor = stage.push();
        state.ResumeTiming();
        editor->changeAddress(true);
        benchmark::DoNotOptimize(stage.window.grab());
        state.PauseTiming();
        stage.pop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAddressPicker)->Unit(benchmark::kMillisecond)->MinTime(benchsmoke::minTime(2.0));

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication is made, as the platform plugin is chosen in its
    // constructor. A platform named by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The second family supplies the Chinese glyphs that the first lacks.
    QApplication::setFont(QFont(QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")}));
    TestEnv env;
    setTestConfig(QStringLiteral("http://127.0.0.1:9"));
    return qtbench::runBenchmarks(argc, argv);
}
