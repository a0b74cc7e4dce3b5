// Every list of the app on its whole path, as a member waits on it: the screen opened in a
// phone window, its request answered on loopback by a service on a thread of its own with
// the largest reply under the client's cap (the dev service's reply with its list made of
// copies of its first row), the bytes taken off the socket by the app's own client, the
// reply parsed and its rows built where the app builds them, the first frame that shows the
// rows painted in the window, then the caches written. And the competitions tab's first
// showing with the largest cache file its reader takes.
// The clock starts at the reply's first byte (the cache's reading at the opening): frameMs is
// the time from it to that frame, uiGapMs the longest the UI thread went without turning its
// event loop in that time. replyMB: the reply (or the cache file). Run it under a display for
// a window of the desktop's (xvfb-run), or offscreen.
#include "bench/qtbenchmain.h"
#include "bench/replypath.h"
#include "bench/smoke.h"
#include "community/detail/topicdetailviewcontroller.h"
#include "community/feed/communityviewcontroller.h"
#include "community/message/messageviewcontroller.h"
#include "community/personal/personalnoveltyviewcontroller.h"
#include "community/quiz/questionview.h"
#include "competitions/list/competitionsviewcontroller.h"
#include "competitions/ranking/rankingscreens.h"
#include "competitions/ranking/todayrankviewcontroller.h"
#include "me/faq/faqfile.h"
#include "me/faq/questionviewcontroller.h"
#include "me/points/prizelistviewcontroller.h"
#include "me/points/scorehistoryviewcontroller.h"
#include "me/points/scoreprizingviewcontroller.h"
#include "platform/documents.h"
#include "platform/web/reachability.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/tableview.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/client/httpclient.h"
#include "shell/client/nullreplace.h"
#include "shell/client/replyvalue.h"
#include "shell/models/userinfo.h"
#include "shell/ui/fqbaseviewcontroller.h"
#include "support/devfixture.h"
#include "support/testconfig.h"
#include "support/testenv.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 kReplyCap = HTTPClient::kMaxReplyBytes;
// The FAQ file's reader stops at 4 MiB; the competitions cache's reads 16 MiB.
constexpr qint64 kFaqCap = 4 * 1024 * 1024;
constexpr qint64 kCompetitionsCacheCap = 16 * 1024 * 1024;
constexpr int kSmokeCopies = 20;

/// The dev service's reply @p file with as many copies of its first row as stay within
/// @p cap bytes (a few in the smoke run).
QByteArray largestUnder(const QString &file, qint64 cap)
{
    if (benchsmoke::enabled())
        return DevFixture::withCopiesOfFirstRow(file, kSmokeCopies);
    const qint64 one = DevFixture::withCopiesOfFirstRow(file, 1).size();
    const qint64 row = DevFixture::withCopiesOfFirstRow(file, 2).size() - one;
    int copies = int(1 + (cap - one) / std::max<qint64>(1, row));
    QByteArray bytes = DevFixture::withCopiesOfFirstRow(file, copies);
    while (bytes.size() > cap && copies > 1)
        bytes = DevFixture::withCopiesOfFirstRow(file, --copies);
    return bytes;
}

/// A "day_answer" reply whose options fill the cap: seven are shown.
QByteArray quizReply(qint64 cap)
{
    QByteArray text = R"({"rule":0,"msg":"","info":{"question":"今天走了多少步?","id":1,"options":[)";
    const QByteArray end = "]}}";
    const qint64 limit = benchsmoke::enabled() ? text.size() + 400 : cap;
    for (int i = 0;; ++i) {
        const QByteArray option = (i ? ",\"" : "\"") + QByteArray::number(1000000 + i) + "步\"";
        if (text.size() + option.size() + end.size() > limit)
            break;
        text += option;
    }
    return text + end;
}

/// A FAQ file of sections of questions that fills @p cap.
QByteArray faqFile(qint64 cap)
{
    QJsonArray info;
    qint64 size = 0;
    const qint64 target = benchsmoke::enabled() ? 40000 : cap - 64;
    for (int s = 0;; ++s) {
        QJsonArray content;
        for (int q = 0; q < 100; ++q)
            content.append(QJsonObject{{"subTitle", u"第%1节的问题%2：怎样计步？"_s.arg(s).arg(q)},
                                       {"desc", u"手机或手环计步，每天上传一次。"_s}});
        const QJsonObject section{{"title", u"第%1节"_s.arg(s)}, {"content", content}};
        const qint64 bytes = QJsonDocument(section).toJson(QJsonDocument::Compact).size() + 1;
        if (size + bytes > target)
            break;
        size += bytes;
        info.append(section);
    }
    return QJsonDocument(QJsonObject{{"info", info}}).toJson(QJsonDocument::Compact);
}

MatchInfoPtr competition()
{
    MatchInfo m;
    m.setMatchID(77);
    m.setMatchName(u"春季健步走"_s);
    m.setMatchType(2);
    m.setScope(1);
    m.setStartTime(1765674000);
    m.setEndTime(1766278800);
    return std::make_shared<const MatchInfo>(m);
}

enum class List {
    Feed,
    Comments,
    PersonalPage,
    MessagesSystem,
    MessagesComments,
    MessagesLikes,
    Competitions,
    CompetitionsCache,
    TodayGroup,
    TodayOrganisation,
    CompetitionScopes,
    NationalHub,
    PointsHistory,
    Prizes,
    PrizeWinners,
    Quiz,
    Faq,
};

const char *listName(List list)
{
    static const char *const names[] = {"feed", "comments", "personal page", "messages: system", "messages: comments",
                                        "messages: likes", "competitions", "competitions cache", "today's group ranking",
                                        "today's organisation ranking", "a competition's scopes", "national hub",
                                        "points history", "prizes", "prize winners", "quiz", "FAQ"};
    return names[int(list)];
}

/// The reply the list's request is answered with: the service's key and its bytes.
std::pair<QString, QByteArray> replyOf(List list)
{
    switch (list) {
    case List::Feed:
    case List::PersonalPage: return {u"feed_list"_s, largestUnder(u"feed_list-0.json"_s, kReplyCap)};
    case List::Comments: return {u"feed_comment_list"_s, largestUnder(u"feed_comment_list-301.json"_s, kReplyCap)};
    case List::MessagesSystem: return {u"message1"_s, largestUnder(u"message1-0.json"_s, kReplyCap)};
    case List::MessagesComments: return {u"message2"_s, largestUnder(u"message2-0.json"_s, kReplyCap)};
    case List::MessagesLikes: return {u"message3"_s, largestUnder(u"message3-0.json"_s, kReplyCap)};
    case List::Competitions: return {u"match_list"_s, largestUnder(u"match_list.json"_s, kReplyCap)};
    case List::CompetitionsCache: {
        // The file holds a reply's "info" as sent.
        const QByteArray reply = largestUnder(u"match_list.json"_s, kCompetitionsCacheCap);
        return {QString(), objectForKeyNotNull(*ReplyValue::parse(reply), "info"_L1).toJson()};
    }
    case List::TodayGroup: return {u"today_group_rank"_s, largestUnder(u"today_group_rank.json"_s, kReplyCap)};
    case List::TodayOrganisation: return {u"today_comp_rank"_s, largestUnder(u"today_comp_rank.json"_s, kReplyCap)};
    case List::CompetitionScopes: return {u"match_rank0"_s, largestUnder(u"match_rank0.json"_s, kReplyCap)};
    case List::NationalHub: return {u"match_rank_new1"_s, largestUnder(u"match_rank_new1.json"_s, kReplyCap)};
    case List::PointsHistory: return {u"score_record"_s, largestUnder(u"score_record-0.json"_s, kReplyCap)};
    case List::Prizes: return {u"lottery_list"_s, largestUnder(u"lottery_list.json"_s, kReplyCap)};
    case List::PrizeWinners: return {u"lottery_record"_s, largestUnder(u"lottery_record-0.json"_s, kReplyCap)};
    case List::Quiz: return {u"day_answer"_s, quizReply(kReplyCap)};
    case List::Faq: return {FaqFile::path(), faqFile(kFaqCap)};
    }
    return {};
}

/// Shows the list's screen in @p nav (or over @p window) and gives what says its rows are in.
std::function<bool()> openList(List list, Window &window, NavigationController *nav)
{
    const auto push = [nav](ViewController *screen) { nav->pushViewController(screen, false); };
    switch (list) {
    case List::Feed: {
        auto *s = new CommunityViewController;
        push(s);
        return [s] { return !s->posts().isEmpty(); };
    }
    case List::PersonalPage: {
        auto *s = new PersonalNoveltyViewController;
        s->setUserID(7);
        push(s);
        return [s] { return !s->posts().isEmpty(); };
    }
    case List::Comments: {
        auto *s = new TopicDetailViewController;
        s->setFid(301);
        push(s);
        return [s] { return !s->comments().isEmpty(); };
    }
    case List::MessagesSystem:
    case List::MessagesComments:
    case List::MessagesLikes: {
        auto *s = new MessageViewController;
        push(s);
        if (list == List::MessagesComments)
            s->switchTo(MessageViewController::Comments);
        if (list == List::MessagesLikes)
            s->switchTo(MessageViewController::Praise);
        return [s, list] {
            return list == List::MessagesSystem     ? !s->systemArray().isEmpty()
                   : list == List::MessagesComments ? !s->commentArray().isEmpty()
                                                    : !s->goodAtArray().isEmpty();
        };
    }
    case List::Competitions:
    case List::CompetitionsCache: {
        auto *s = new CompetitionsViewController;
        push(s);
        return [s] { return s->competitions() && !s->competitions()->empty(); };
    }
    case List::TodayGroup:
    case List::TodayOrganisation: {
        auto *s = new TodayRankViewController(list == List::TodayGroup ? 1 : 2);
        push(s);
        return [s] { return s->todayArray().size() > 1; };
    }
    case List::CompetitionScopes:
    case List::NationalHub: {
        RankingScreen *s = nullptr;
        if (list == List::NationalHub) {
            auto *hub = new NewRankViewController;
            hub->setTypeID(u"5"_s);
            hub->setFromCountryMatch(true);
            s = hub;
        } else {
            s = new RankViewController;
        }
        s->setMatch(competition());
        push(s);
        return [s] { return !s->rankArray().isEmpty(); };
    }
    case List::PointsHistory: {
        auto *s = new ScoreHistoryViewController;
        push(s);
        return [s] { return !s->dataArray().isEmpty(); };
    }
    case List::Prizes: {
        auto *s = new ScorePrizingViewController;
        push(s);
        return [s] { return !s->sections().isEmpty(); };
    }
    case List::PrizeWinners: {
        auto prize = std::make_shared<ScorePrizeModel>();
        prize->competion_id = u"77"_s;
        auto *s = new PrizeListViewController;
        s->setPrizeModel(prize);
        push(s);
        return [s] { return !s->dataArr().isEmpty(); };
    }
    case List::Quiz: {
        auto *quiz = new QuestionView;
        window.addOverlay(quiz);
        quiz->start();
        const QPointer<TableView> table = quiz->findChild<TableView *>(u"tableView"_s);
        return [table] { return table && table->numberOfRows(0) > 0; };
    }
    case List::Faq: {
        auto *s = new QuestionViewController;
        push(s);
        return [s] { return s->tableView() && s->tableView()->numberOfSections() > 0; };
    }
    }
    return [] { return false; };
}

void listPath(benchmark::State &state, List list)
{
    TestEnv env;
    ReplyService service;
    setTestConfig(service.baseUrl());
    FakeReachability online;
    Reachability::setInstance(&online);
    auto member = std::make_shared<UserInfo>();
    member->setUserId(42);
    member->setVcode(u"tok"_s);
    member->setName(u"张三"_s);
    AppDelegate::instance().setUserInfo(member);

    const auto [key, bytes] = replyOf(list);
    const bool fromCache = list == List::CompetitionsCache;
    if (!fromCache)
        service.set(key, bytes);

    Window window;
    window.setScreenSize(QSize(375, 667));
    auto *nav = new NavigationController(new FQBaseViewController);
    nav->setNavigationBarHidden(true);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();

    PathFigures worst;
    for (auto _ : state) {
        state.PauseTiming();
        // Each opening starts from the same files: a competitions reply's cache of the last
        // opening would be read at the next.
        Documents::remove(CompetitionsViewController::cacheFileName());
        if (fromCache)
            Documents::write(CompetitionsViewController::cacheFileName(), bytes);
        service.forgetFirstByte();
        state.ResumeTiming();
        std::function<bool()> shown;
        std::function<qint64()> firstByte;
        if (!fromCache)
            firstByte = [&service] { return service.firstByteAt(); };
        const PathFigures figures = replyToFirstFrame(
            &window, [&] { shown = openList(list, window, nav); }, [&shown] { return shown(); }, firstByte);
        state.PauseTiming();
        if (!figures.reached) {
            state.SkipWithError("the rows were not shown");
            break;
        }
        state.SetIterationTime(figures.firstFrameMs / 1e3);
        worst.firstFrameMs = std::max(worst.firstFrameMs, figures.firstFrameMs);
        worst.uiGapMs = std::max(worst.uiGapMs, figures.uiGapMs);
        worst.cacheWrittenMs = std::max(worst.cacheWrittenMs, figures.cacheWrittenMs);
        nav->popToRootViewController(false);
        for (QWidget *overlay : window.findChildren<QuestionView *>())
            Window::removeOverlay(overlay);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["replyMB"] = double(bytes.size()) / 1e6;
    state.counters["uiGapMs"] = worst.uiGapMs;
    state.counters["frameMs"] = worst.firstFrameMs;
    state.counters["cacheMs"] = worst.cacheWrittenMs;
    std::fprintf(stderr, "%s: longest UI gap %.0f ms, first frame %.0f ms, reply %.1f MB\n", listName(list),
                 worst.uiGapMs, worst.firstFrameMs, double(bytes.size()) / 1e6);
    window.setRootViewController(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppDelegate::instance().setUserInfo(nullptr);
    Reachability::setInstance(nullptr);
}

#define LIST_PATH(list)                                                                                                \
    BENCHMARK_CAPTURE(listPath, list, List::list)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(          \
        benchsmoke::enabled() ? 1 : 3)

LIST_PATH(Feed);
LIST_PATH(Comments);
LIST_PATH(PersonalPage);
LIST_PATH(MessagesSystem);
LIST_PATH(MessagesComments);
LIST_PATH(MessagesLikes);
LIST_PATH(Competitions);
LIST_PATH(CompetitionsCache);
LIST_PATH(TodayGroup);
LIST_PATH(TodayOrganisation);
LIST_PATH(CompetitionScopes);
LIST_PATH(NationalHub);
LIST_PATH(PointsHistory);
LIST_PATH(Prizes);
LIST_PATH(PrizeWinners);
LIST_PATH(Quiz);
LIST_PATH(Faq);

} // namespace

int main(int argc, char **argv)
{
    return qtbench::runWidgetBenchmarks(argc, argv);
}
