// The competitions' two long replies: a ranking of 10,000 entries from its text to
// its models (each initialiser) and the member's own row, and a competition list of
// 200 from its text to the tab's first painted frame. The tab's cache file write is
// measured apart (bench_replypaths follows a reply's whole path). Then the ranking screens:
// one pushed with its 50-entry reply to the first frame with header and rows, today's ranking of 10,000 entries from its text to
// the kept rows, and the share card rendered into its picture (375 × 667, scale 2).
#include "bench/qtbenchmain.h"
#include "competitions/list/competitionsviewcontroller.h"
#include "competitions/models/rankinfo.h"
#include "competitions/models/todayrankmodel.h"
#include "competitions/ranking/rankingscreens.h"
#include "competitions/ranking/shareweixinviewcontroller.h"
#include "competitions/ranking/todayrankviewcontroller.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "platform/backgroundwork.h"
#include "platform/documents.h"
#include "shell/client/nullreplace.h"

#include "support/testenv.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// A fixed moment rather than the clock, so every run builds the same text. matchListReply puts
// each start one day before it and each end 1 to 30 days after it, so all its matches are running
// at this time.
constexpr qint64 kNow = 1765674000;

// Writes the reply as text, so that parsing is part of what the callers can measure. Values fall
// as the index rises, so the list comes already in ranking order. With 0 entries the result is
// still valid JSON with an empty list.
QByteArray rankingReply(int entries)
{
    QByteArray text = R"({"rule":0,"msg":"","info":{"me":{"rank":"12","value":"85.5","pace":9000,"rate":"85.5",)"
                      R"("icon":"avatar/12.png","name":"会员12"},"list":[)";
    for (int i = 0; i < entries; ++i) {
        // The comma goes before every entry but the first. A comma after the last one would make
        // the text invalid JSON.
        if (i)
            text += ',';
        // One arg() call fills every place that carries the same number, so %1 sets the id, the
        // name and the picture together. For i = 41 the entry has user_id 42, g_id 2, value 29959
        // and rate "99.459".
        text += QStringLiteral(R"({"user_id":%1,"g_id":%2,"name":"会员%1","group_name":"第%2组","icon":"avatar/%1.png",)"
                               R"("value":%3,"rate":"%4"})")
                    .arg(i + 1)
                    .arg(i % 40 + 1)
                    .arg(30000 - i)
                    .arg(99.5 - i * 0.001)
                    .toUtf8();
    }
    // Closes the list, then "info", then the reply. The two builders below end with one brace less
    // because their "info" is itself the array.
    return text + "]}}";
}

// Varies the entries by remainders, so that one list mixes types, pictures and matches with and
// without a title or map.
QByteArray matchListReply(int entries)
{
    QByteArray text = R"({"rule":0,"msg":"","info":[)";
    for (int i = 0; i < entries; ++i) {
        if (i)
            text += ',';
        // arg() fills the lowest number still left, so the calls below must stay in the order of
        // the markers, and %10 and %11 are read as two-digit markers. For i = 31 this gives
        // picture match/3.png, an empty title, 131 persons, match_type 1, rank 32, an end two days
        // after kNow, and type 3.
        text += QStringLiteral(R"({"mid":%1,"name":"竞赛%1","icon":"match/%2.png","title":"%3","persons":%4,)"
                               R"("match_type":%5,"rank":%6,"end_time":%7,"start_time":%8,"has_map":%9,"way":%10,)"
                               R"("type":%11,"organize":0,"info":"每天步行一万步","show_at":0,"pace_all":8000,)"
                               R"("pace_day":20000,"scope":1,"status":3})")
                    .arg(i)
                    .arg(i % 4)
                    .arg(i % 2 ? QString() : u"第二季"_qs)
                    .arg(100 + i)
                    .arg(i % 3)
                    .arg(i + 1)
                    .arg(kNow + 86400 * (i % 30 + 1))
                    .arg(kNow - 86400)
                    .arg(i % 2)
                    .arg(i % 2)
                    .arg(i % 4)
                    .toUtf8();
    }
    return text + "]}";
}

// The shared body of the two ranking benchmarks. Only the function that turns an entry into a
// RankInfo differs, so a difference between their figures comes from the initialiser.
template<typename Read>
void rankingToModels(benchmark::State &state, Read read)
{
    // Built before the loop, so writing the text is not timed.
    const QByteArray text = rankingReply(int(state.range(0)));
    for (auto _ : state) {
        // The parse result is dereferenced without a check, so rankingReply must keep giving valid
        // JSON. The parsed reply and the models live inside the loop body, which means freeing
        // them is timed too.
        const ReplyValue reply = *ReplyValue::parse(text);
        const ReplyValue info = objectForKeyNotNull(reply, "info"_L1);
        MeInfoModel me;
        me.initWithDic(objectForKeyNotNull(info, "me"_L1));
        const ReplyValue list = objectForKeyNotNull(info, "list"_L1);
        std::vector<std::shared_ptr<RankInfo>> entries;
        // Takes the vector's memory in one step, so regrowing it does not blur the cost of the
        // entries. Each model still has an allocation of its own.
        entries.reserve(std::size_t(list.size()));
        for (const ReplyValue &element : list)
            entries.push_back(std::make_shared<RankInfo>(read(element)));
        // Nothing reads the models afterwards. Handing the results over keeps the compiler from
        // dropping the work as unused.
        benchmark::DoNotOptimize(entries.data());
        benchmark::DoNotOptimize(me.rank());
    }
    state.counters["entries"] = double(state.range(0));
}

void rankingWithDict(benchmark::State &state)
{
    rankingToModels(state, [](const ReplyValue &e) { return RankInfo::initWithDict(e); });
}
BENCHMARK(rankingWithDict)->Arg(10000)->Unit(benchmark::kMillisecond);

void rankingWithNewDict(benchmark::State &state)
{
    rankingToModels(state, [](const ReplyValue &e) { return RankInfo::initWithNewDict(e); });
}
BENCHMARK(rankingWithNewDict)->Arg(10000)->Unit(benchmark::kMillisecond);

// From the reply's text to the tab's first frame with its visible cards (pictures
// are the placeholder: no image is at hand).
void matchListFirstFrame(benchmark::State &state)
{
    TestEnv env;
    const QByteArray text = matchListReply(int(state.range(0)));
    // Holds the tab of the latest pass. It keeps one tab alive after the loop, where the cell
    // count is read.
    std::unique_ptr<CompetitionsViewController> last;
    for (auto _ : state) {
        auto tab = std::make_unique<CompetitionsViewController>();
        // grab() paints the widget at its current size, so these 375 × 618 points decide how much
        // of the list is painted.
        tab->resize(375, 667 - 49);
        tab->loadViewIfNeeded();
        const ReplyValue reply = *ReplyValue::parse(text);
        // The fixed time is passed in place of the current one, so the choice of matches does not
        // depend on the day of the run.
        tab->showMatchList(CompetitionsViewController::shownMatches(objectForKeyNotNull(reply, "info"_L1), double(kNow)));
        // grab() renders the widget into a pixmap without the tab being shown in a window.
        const QPixmap frame = tab->grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        // Moving the new tab in destroys the one from the pass before, and the pause keeps that
        // out of the figure. On the first pass there is none to destroy.
        state.PauseTiming();
        last = std::move(tab);
        state.ResumeTiming();
    }
    state.counters["cells"] = last->tableView()->cellCount();
}
// The cell count is reported at both lengths, which shows whether it grows with the list.
BENCHMARK(matchListFirstFrame)->Arg(200)->Arg(43674)->Unit(benchmark::kMillisecond);

// The tab's cache: the reply's own "info" text written atomically.
void matchListCacheWrite(benchmark::State &state)
{
    TestEnv env;
    // Parsing and picking out "info" happen once, ahead of the loop. A pass is therefore only the
    // turning into JSON text and the write.
    const ReplyValue reply = *ReplyValue::parse(matchListReply(int(state.range(0))));
    const ReplyValue info = objectForKeyNotNull(reply, "info"_L1);
    for (auto _ : state)
        benchmark::DoNotOptimize(Documents::write(CompetitionsViewController::cacheFileName(), info.toJson()));
}
BENCHMARK(matchListCacheWrite)->Arg(200)->Arg(43674)->Unit(benchmark::kMillisecond);

QByteArray todayReply(int entries)
{
    QByteArray text = R"({"rule":0,"msg":"","info":[)";
    for (int i = 0; i < entries; ++i) {
        if (i)
            text += ',';
        // Every tenth entry has a pace of 0, while rank simply counts on. For i = 8 the pace is
        // 29992 with rank "9"; for i = 9 it is 0 with rank "10", 9 praises and is_praise 1.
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
    // Parsed once outside the loop, so the figure covers building and painting the screen but not
    // reading the text.
    const ReplyValue reply = *ReplyValue::parse(rankingReply(int(state.range(0))));
    MatchInfo match;
    match.setMatchName(u"春季健步走"_s);
    const auto shared = std::make_shared<const MatchInfo>(match);
    for (auto _ : state) {
        Window window;
        window.setScreenSize(QSize(375, 667));
        // The navigation controller starts with a plain controller, so the ranking screen arrives
        // by a push and not as the root.
        auto *nav = new NavigationController(new ViewController);
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        auto *screen = new PersonGoalViewController;
        screen->setMatch(shared);
        nav->pushViewController(screen, false);
        // The rows are built on a worker and handed over by a queued call.
        screen->showRankingReply(reply);
        // The order matters: the worker must have finished before its queued call is sure to be in
        // the queue, and sendPostedEvents then delivers it on this thread. With either step left
        // out, the frame could be grabbed before the rows are there.
        BackgroundWork::waitForDone();
        QCoreApplication::sendPostedEvents();
        const QPixmap frame = window.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        state.PauseTiming();
        window.setRootViewController(nullptr);
        // No event loop runs here, so objects given to deleteLater() would pile up from pass to
        // pass. This delivers their deletion at once, after the window has let go of its root and
        // while the timer is paused.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(rankingScreenFirstFrame)->Arg(50)->Unit(benchmark::kMillisecond);

void todayRankingToRows(benchmark::State &state)
{
    const QByteArray text = todayReply(int(state.range(0)));
    for (auto _ : state) {
        // Parsing is inside the loop, so the figure runs from the raw text to the finished rows.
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
    // The card, its texts and its window are set up once. The loop then renders the same card
    // again and again, which leaves the setup out of the figure.
    auto *card = new ShareWeiXinViewController;
    card->setShareModel({u"会员12"_s, u"3"_s, u"12345"_s, u"第1组"_s, QString(), u"200"_s});
    window.setRootViewController(new NavigationController(card));
    window.makeKeyAndVisible();
    for (auto _ : state) {
        const QImage picture = ShareWeiXinViewController::getNormalImage(card, QSize(375, 667), 2.0);
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(shareCardPicture)->Unit(benchmark::kMillisecond);

} // namespace

// The BENCHMARK lines have registered their functions before main starts, so only the run itself
// is left to hand over.
int main(int argc, char **argv)
{
    return qtbench::runWidgetBenchmarks(argc, argv);
}
