// The cost of the Me tab and of help: the Me tab chosen in the tab bar to its first painted
// frame, with its appearance work done (the silent update check handed to the client), also
// for a member whose name, company and group are each one letter carrying 800,000 combining
// marks (laid out whole, they froze the tab for seconds), and
// a FAQ file of 20 sections of 15 questions from its arrival (parsed off the main thread,
// as the list does) to the list's first painted frame.
#include "bench/qtbenchmain.h"
#include "me/faq/faqfile.h"
#include "me/faq/questionviewcontroller.h"
#include "me/tab/meviewcontroller.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "support/shellfixture.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testservice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>

namespace {

QByteArray faqFile()
{
    QJsonArray info;
    for (int s = 0; s < 20; ++s) {
        QJsonArray content;
        for (int q = 0; q < 15; ++q)
            content.append(QJsonObject{{"subTitle", QStringLiteral("为什么我的步数没有增加？第%1问").arg(q)},
                                       {"desc", QStringLiteral("请确认手机计步已开启，或已绑定的设备电量充足并靠近手机。").repeated(4)}});
        info.append(QJsonObject{{"title", QStringLiteral("第%1部分").arg(s)}, {"content", content}});
    }
    return QJsonDocument(QJsonObject{{"info", info}}).toJson(QJsonDocument::Compact);
}

/// Points the client at @p service once it listens; false (and the benchmark skipped) when it cannot.
bool startService(TestService &service, benchmark::State &state)
{
    if (!service.start()) {
        state.SkipWithError("no test service");
        return false;
    }
    setTestConfig(service.baseUrl());
    return true;
}

void signIn(bool stacked)
{
    auto member = std::make_shared<UserInfo>();
    member->setUserId(42);
    member->setVcode(QStringLiteral("tok"));
    member->setName(QStringLiteral("张三"));
    member->setScore(120);
    if (stacked) {
        const QString marks(800000, QChar(0x0301));
        member->setName(QStringLiteral("张") + marks);
        member->setCompanyName(QStringLiteral("示") + marks);
        member->setGroupName(QStringLiteral("研") + marks);
    }
    AppDelegate::instance().setUserInfo(member);
}

void meTabChosenToFirstFrame(benchmark::State &state)
{
    const bool stacked = state.range(0) != 0;
    TestEnv env;
    TestService service;
    if (!startService(service, state))
        return;
    service.setReply(QStringLiteral("check"), TestService::Reply::json({{"rule", 0}, {"info", QJsonObject{{"version", "1.0"}}}}));
    signIn(stacked);
    Window window;
    window.setScreenSize(QSize(375, 667));
    ShellFixture shell(window);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        shell.tabs->setSelectedIndex(3);
        const QPixmap frame = window.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        state.PauseTiming();
        shell.tabs->setSelectedIndex(0);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["checks"] = double(service.requestsFor(QStringLiteral("check")).size());
    AppDelegate::instance().setUserInfo(nullptr);
}
BENCHMARK(meTabChosenToFirstFrame)->ArgName("stackedMarks")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void faqArrivalToFirstFrame(benchmark::State &state)
{
    TestEnv env;
    TestService service;
    if (!startService(service, state))
        return;
    service.setPathReply(FaqFile::path(), TestService::Reply::text(R"({"info":[]})", "application/json"));
    Window window;
    window.setScreenSize(QSize(375, 667));
    const QByteArray file = faqFile();
    for (auto _ : state) {
        state.PauseTiming();
        auto *list = new QuestionViewController;
        auto *root = new NavigationController(list);
        root->setNavigationBarHidden(true);
        window.setRootViewController(root);
        window.makeKeyAndVisible();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the last round's screen
        // The list was on screen, under its loading view, before the file came.
        benchmark::DoNotOptimize(window.grab().cacheKey());
        state.ResumeTiming();
        list->showQuestions(QtConcurrent::run([&file] { return FaqFile::parse(file); }).result());
        const QPixmap frame = window.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
    }
    state.counters["questions"] = 20 * 15;
}
BENCHMARK(faqArrivalToFirstFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qtbench::runWidgetBenchmarks(argc, argv);
}
