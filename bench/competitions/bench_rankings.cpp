// The ranking screens' three costs: a ranking screen pushed and its 50-entry reply shown
// to the first painted frame with header and rows; today's ranking of 10,000 entries from
// its text to the kept rows; the share card rendered into its picture (375 × 667, scale 2).
#include "competitions/models/todayrankmodel.h"
#include "competitions/ranking/rankingscreens.h"
#include "competitions/ranking/shareweixinviewcontroller.h"
#include "competitions/ranking/todayrankviewcontroller.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "shell/client/nullreplace.h"

#include "support/testenv.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The pictures' addresses are left empty here. The rate falls by 0.01 a place, so 50 entries run
// from 99.5 down to 99.01.
QByteArray rankingReply(int entries)
{
    QByteArray text = R"({"rule":0,"msg":"","info":{"me":{"rank":"12","value":"85.5","icon":"","name":"会员12"},"list":[)";
    for (int i = 0; i < entries; ++i) {
        if (i)
            text += ',';
        // Groups repeat after 40 entries: i = 39 is in group 40 and i = 40 is back in group 1,
        // with user_id 41, value 29960 and rate "99.1".
        text += QStringLiteral(R"({"user_id":%1,"name":"会员%1","group_name":"第%2组","icon":"","value":%3,"rate":"%4"})")
                    .arg(i + 1)
                    .arg(i % 40 + 1)
                    .arg(30000 - i)
                    .arg(99.5 - i * 0.01)
                    .toUtf8();
    }
    return text + "]}}";
}

// Like rankingReply, but "info" is the array itself, so the text ends with one brace less.
QByteArray todayReply(int entries)
{
    QByteArray text = R"({"rule":0,"msg":"","info":[)";
    for (int i = 0; i < entries; ++i) {
        if (i)
            text += ',';
        // A pace of 0 comes at every tenth entry and leaves the rank untouched. For i = 19 the
        // entry has pace 0, group 20, 6 praises, is_praise 1 and rank "20".
        text += QStringLiteral(R"({"user_id":%1,"name":"会员%1","pace":%2,"icon":"avatar/%1.png","group_name":"第%3组",)"
                               R"("praise_count":%4,"is_praise":%5,"rank":"%6"})")
                    .arg(i + 1)
                    .arg(i % 10 == 9 ? 0 : 30000 - i)
                    .arg(i % 40 + 1)
                    .arg(i % 13)
                    .arg(i % 2)
                    .arg(i + 1)
                    .toUtf8();
    }
    return text + "]}";
}

void rankingScreenFirstFrame(benchmark::State &state)
{
    TestEnv env;
    // The reply is parsed before the loop and shared by all passes, so no pass pays for parsing.
    const ReplyValue reply = *ReplyValue::parse(rankingReply(int(state.range(0))));
    MatchInfo match;
    match.setMatchName(u"春季健步走"_s);
    const auto shared = std::make_shared<const MatchInfo>(match);
    for (auto _ : state) {
        // Each pass builds a window and navigation stack of its own, so no pass finds a screen
        // left by the one before. Their construction is part of the figure.
        Window window;
        window.setScreenSize(QSize(375, 667));
        auto *nav = new NavigationController(new ViewController);
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        auto *screen = new PersonGoalViewController;
        screen->setMatch(shared);
        nav->pushViewController(screen, false);
        screen->showRankingReply(reply);
        const QPixmap frame = window.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        // Taking the screen down is not part of a first frame, so it happens while the timer is
        // paused. The root goes first, then the deletions that were put off are delivered, as no
        // event loop runs to do it.
        state.PauseTiming();
        window.setRootViewController(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(rankingScreenFirstFrame)->Arg(50)->Unit(benchmark::kMillisecond);

void todayRankingToRows(benchmark::State &state)
{
    // The text is made once; each pass then parses it afresh and builds the rows from it.
    const QByteArray text = todayReply(int(state.range(0)));
    for (auto _ : state) {
        const ReplyValue reply = *ReplyValue::parse(text);
        const auto ranking = TodayRankViewController::rankingFromInfo(objectForKeyNotNull(reply, "info"_L1), 5000);
        benchmark::DoNotOptimize(ranking.rows.size());
    }
    state.counters["entries"] = double(state.range(0));
}
BENCHMARK(todayRankingToRows)->Arg(10000)->Unit(benchmark::kMillisecond);

void shareCardPicture(benchmark::State &state)
{
    TestEnv env;
    Window window;
    window.setScreenSize(QSize(375, 667));
    // Everything up to the loop is setup that all passes share, so only the rendering into the
    // picture is timed.
    auto *card = new ShareWeiXinViewController;
    card->setShareModel({u"会员12"_s, u"3"_s, u"12345"_s, u"第1组"_s, QString(), u"200"_s});
    window.setRootViewController(new NavigationController(card));
    window.makeKeyAndVisible();
    for (auto _ : state) {
        const QImage picture = ShareWeiXinViewController::getNormalImage(card, QSize(375, 667), 2.0);
        // constBits() gives the pixels' address without making a copy, so the check against
        // dropped work adds no cost of its own.
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(shareCardPicture)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this variable when the application object is built, so it must be set before that.
    // A platform chosen by the caller is kept; without one, no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must exist before a benchmark makes its first widget, and outlive the run. Qt takes its own
    // options out of argc and argv first, and the benchmark library reads what remains.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
