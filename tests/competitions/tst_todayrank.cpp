/*
 * Drives the ranking screen against a local test service and checks what it sends, lists, draws
 * and hands on. A test sets the service's replies, calls open() to show the screen in a window,
 * and then reads models, cells and labels. The screen first asks for the list, and a handled list
 * is followed by a request for the member's own rank, so many tests hold that second reply to see
 * the state in between. init() gives each test a fixed clock, default replies and a signed-in
 * member, and cleanup() releases held replies before the window goes.
 */
#include "competitionsfixture.h"

#include "community/personal/personalnoveltyviewcontroller.h"
#include "competitions/chart/sevendaychartview.h"
#include "competitions/models/todayrankmodel.h"
#include "competitions/ranking/shareweixinviewcontroller.h"
#include "competitions/ranking/todayrankviewcontroller.h"
#include "competitions/rows/todayrankcell.h"
#include "platform/kits/sharekit.h"
#include "support/manualclock.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/shownlabel.h"
#include "platform/ui/toast.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/client/replyvalue.h"
#include "shell/models/userinfo.h"
#include "shell/ui/loadingview.h"
#include "steps/device/utildevice.h"
#include "support/begunrequests.h"
#include "support/grab.h"
#include "support/longnames.h"
#include "support/stackedmarks.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/testservice.h"
#include "support/workprobe.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A reply that arrives properly but carries "code" 0, so it takes the service's refusal path and
// not that of a failed transfer. The accepted replies written out in these tests carry "code" 1.
TestService::Reply refused()
{
    return TestService::Reply::json({{"code", 0}, {"msg", "不行"}});
}

// One ranking entry as the service sends it. The pace is a QJsonValue so that a test can send 5000
// or "5000". There is no "rank" key: a row's rank then comes from its place in the list, unless a
// test inserts one.
QJsonObject entry(int userId, const QJsonValue &pace, int praise = 0, int isPraise = 0)
{
    return {{"user_id", userId}, {"pace", pace},          {"name", u"队员%1"_s.arg(userId)},
            {"icon", "a.png"},  {"group_name", "一组"}, {"praise_count", praise}, {"is_praise", isPraise}};
}

/// A share kit that finds the WeChat app: the share button shows.
class Installed final : public ShareKit
{
public:
    bool isWXAppInstalled() override { return true; }
};

// Stands in for the screen that opened the ranking and counts how often it is told to refresh.
class Opener final : public TodayRankViewControllerDelegate
{
public:
    void refreshTodayRankData() override { ++refreshed; }
    int refreshed = 0;
};

/// Today's ranking against the test service: its requests, rows, header, likes and chart.
class TestTodayRank : public QObject
{
    Q_OBJECT

    static QString token()
    {
        // The mark that ties a request to the running test: function name, slash, data tag, as in
        // "nobodyHasSteps/summary at 0". A test without data rows has a null tag, which
        // fromLatin1() turns into nothing, leaving "likes/". init() stores it as the member's
        // vcode, which requests then carry.
        return QString::fromLatin1(QTest::currentTestFunction()) + u'/' + QString::fromLatin1(QTest::currentDataTag());
    }

    // Requests for one function that belong to the running test. The service object lives through
    // the whole run, so a request from an earlier test could still arrive after clearRequests();
    // comparing its vcode with token() keeps it out of the counts.
    QList<TestService::Request> sent(const QString &func) const
    {
        QList<TestService::Request> ours;
        for (const TestService::Request &r : m_service.requestsFor(func))
            if (r.field(u"vcode"_s) == token())
                ours << r;
        return ours;
    }

    // Shows a new screen and waits until its requests have reached the service. The own-rank
    // request leaves after the list has been handled, so with ownRankFollows the rows are in place
    // on return, though the own rank's reply may not be. Pass false where that request is not
    // expected or is held up, or the wait runs out and fails.
    void open(int type, std::optional<TodayRankSummaryModel> summary, bool ownRankFollows = true)
    {
        const QString func = type == 1 ? u"today_group_rank"_s : u"today_comp_rank"_s;
        // Counts taken beforehand make the waits relative, because a test may open the screen
        // twice, as shareButtonBuildsTheCard() does.
        const qsizetype before = sent(func).size();
        const qsizetype ownBefore = sent(u"today_self_rank"_s).size();
        m_screen = new TodayRankViewController(type, summary, &m_opener);
        m_nav = new NavigationController(m_screen);
        m_window->setRootViewController(m_nav);
        m_window->makeKeyAndVisible();
        // A failing QTRY_COMPARE returns from open() alone. The calling test is marked as failed
        // but runs on with whatever state the screen has.
        QTRY_COMPARE(sent(func).size(), before + 1);
        if (ownRankFollows)
            QTRY_COMPARE(sent(u"today_self_rank"_s).size(), ownBefore + 1);
    }

    // What the home screen hands over: title, 20 participants, the member's rank and steps. The
    // defaults, rank 4 and 3000 steps, equal the default own-rank reply from init(), so a test
    // that must tell the two sources apart has to change one of them.
    static TodayRankSummaryModel summary(const QString &steps = u"3000"_s, const QString &rank = u"4"_s)
    {
        return {u"今日小组排名"_s, u"20"_s, rank, steps};
    }

    QString text(const char *name) const { return m_screen->findChild<QLabel *>(QLatin1String(name))->text(); }
    // The own-rank model is set only once its reply or the ranking's own row arrives.
    QString ownRank() const { return m_screen->myRankModel() ? m_screen->myRankModel()->rank : QString(); }
    // Section 0 holds the member's own row and section 1 the list. The cast is unchecked and
    // reloads hand cells out anew, so fetch the cell again after a reload and do not keep the
    // pointer.
    TodayRankCell *cell(int section, int row) const
    {
        return static_cast<TodayRankCell *>(m_screen->tableView()->cellForRow({section, row}));
    }
    QString toast() const
    {
        Toast *t = Toast::current(m_window.get());
        return t ? t->text() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        setTestConfig(m_service.baseUrl());
    }

    // Runs before each data row, so replies set by one row do not reach the next. A test overrides
    // what it needs before it calls open().
    void init()
    {
        m_env.resetData();
        // The chart is looked up by date, so the day has to stand still: 2026-12-14 is the chart's
        // last column, index 6, and 2026-12-13 is index 5.
        m_clock = std::make_unique<ScopedManualClock>(QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Asia/Shanghai")));
        m_service.clearRequests();
        m_service.setReply(u"today_group_rank"_s, data(QJsonArray{}));
        m_service.setReply(u"today_comp_rank"_s, data(QJsonArray{}));
        m_service.setReply(u"today_self_rank"_s, data(QJsonObject{{"pace", 3000}, {"rank", "4"}, {"praise_count", 2}}));
        // Two days in the ratio 1 to 2. The tallest bar is 40 high, so today's 5000 against 10000
        // gives 40 * 5000 / 10000 = 20, the height expandingMovesTheChartIntoTheRow() expects.
        m_service.setReply(u"every_day_pace"_s, data(QJsonObject{{"2026-12-14", 5000}, {"2026-12-13", 10000}}));
        m_service.setReply(u"rank_praise"_s, TestService::Reply::json({{"code", 1}, {"msg", ""}}));
        auto member = std::make_shared<UserInfo>();
        member->setUserId(kMember);
        // Must be the same token() that sent() compares with; with another vcode the requests
        // would not be counted and open() would time out.
        member->setVcode(token());
        member->setName(u"本人"_s);
        member->setGroupName(u"研发组"_s);
        AppDelegate::instance().setUserInfo(member);
        AppDelegate::instance().setUpDataString(UtilDevice::sharedUtilDevice().getPedometerDataForServer());
        m_window = std::make_unique<Window>();
        m_window->setScreenSize(QSize(320, 568));
        // The opener is a member of the test object and outlives each test, so its count has to be
        // set back by hand.
        m_opener.refreshed = 0;
    }

    // The order matters. Held replies are let go first, so none is left over for the next test.
    // The window goes while the member and the fixed clock are still in place, and these are taken
    // away after it.
    void cleanup()
    {
        m_service.sendDelayedNow();
        m_window.reset();
        AppDelegate::instance().setUserInfo(nullptr);
        AppDelegate::instance().setUpDataString({});
        m_clock.reset();
        // No event loop returns between tests, so objects given to deleteLater() would linger into
        // the next one. Sending the DeferredDelete events by hand destroys them now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void rowsAreBuiltOffTheUiThread_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("group") << 1;
        QTest::newRow("organisation") << 2;
    }

    // A whole organisation's rows are built off the UI thread, under the loading view.
    void rowsAreBuiltOffTheUiThread()
    {
        QFETCH(int, type);
        WorkProbe probe;
        // The hold has to be set before open(), or the row building could be over before the probe
        // stops it.
        probe.hold(TodayRankViewController::kRowsLabel);
        QJsonArray info;
        // Ids 1000 to 2999 with 9000 down to 7001 steps: no entry is the member's and none is at
        // 0, so the finished list has exactly 2000 rows.
        for (int i = 0; i < 2000; ++i)
            info.append(entry(1000 + i, 9000 - i));
        m_service.setReply(type == 1 ? u"today_group_rank"_s : u"today_comp_rank"_s, data(info));
        // The own-rank request waits for the rows, and the rows are held by the probe, so open()
        // must not wait for it.
        open(type, summary(), false);
        QTRY_COMPARE_WITH_TIMEOUT(probe.waiting(), 1, 20000);
        // Gives the UI thread the chance to show rows too early. With the work still held, the
        // list has to be empty and the loading view up.
        QCoreApplication::processEvents();
        QVERIFY(m_screen->todayArray().isEmpty());
        QCOMPARE(m_window->findChildren<LoadingView *>().size(), 1);
        probe.release();
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->todayArray().size(), 2000, 20000);
        QVERIFY(m_window->findChildren<LoadingView *>().isEmpty());
        // The build ran once, away from the UI thread. Checking both counts also catches rows that
        // were built a second time on the UI thread.
        QCOMPARE(probe.offMain(TodayRankViewController::kRowsBuiltLabel), 1);
        QCOMPARE(probe.onMain(TodayRankViewController::kRowsBuiltLabel), 0);
    }

    void decodesEachEntryInOnePass()
    {
        // The pieces join into one array of five items. Member 7 has "0" steps and is dropped; 42
        // is the member, also at 0; 8 is a good row with mixed value types; the text and the entry
        // with a null pace are passed over. That leaves one row.
        const auto info = ReplyValue::parse(R"([{"user_id":"7","pace":"0","name":"甲"},)"
                                            R"({"user_id":42,"pace":0,"rank":"9"},)"
                                            R"({"user_id":8,"pace":1200,"group_name":3,"praise_count":"5","is_praise":true,"x":[1]},)"
                                            R"("not an entry",{"pace":null}])")
                              .value();
        const auto ranking = TodayRankViewController::rankingFromInfo(info, kMember);
        QCOMPARE(ranking.rows.size(), 1);
        QCOMPARE(ranking.rows.first()->userID, u"8"_s);
        // Values are converted, not refused, when their JSON type differs: the number 3 becomes
        // the text "3", the text "5" the count 5, and true becomes 1.
        QCOMPARE(ranking.rows.first()->groupName, u"3"_s);
        QCOMPARE(ranking.rows.first()->praiseCount, 5);
        QCOMPARE(ranking.rows.first()->isPraise, 1);
        // The index is the entry's place in the reply, counted from 0 before rows without steps
        // are dropped. The member stands second, hence 1, although no listed row comes from that
        // entry.
        QCOMPARE(ranking.ownIndex, 1);
        QCOMPARE(ranking.own->rank, u"9"_s);
        // An object where a list is expected gives an empty ranking instead of a failure.
        QVERIFY(TodayRankViewController::rankingFromInfo(ReplyValue::parse(R"({"a":1})").value(), kMember).rows.isEmpty());
    }

    void rankingRowsHeaderAndOwnRow()
    {
        m_service.setReply(u"today_group_rank"_s,
                           data(QJsonArray{entry(7, 9000), entry(kMember, "5000"), entry(8, 4000), entry(9, 0)}));
        // Held, so that the checks up to sendDelayedNow() see the list's figures alone. If it were
        // answered at once, the header could already show rank 4.
        m_service.setReply(u"today_self_rank"_s, data(QJsonObject{{"pace", 3000}, {"rank", "4"}, {"praise_count", 2}}).held());
        open(1, summary());
        QCOMPARE(sent(u"today_self_rank"_s).first().field(u"type"_s), u"1"_s);
        QCOMPARE(sent(u"today_group_rank"_s).first().field(u"user_id"_s), u"42"_s);
        // Four entries, three rows: member 9 has 0 steps and is left out.
        QCOMPARE(m_screen->todayArray().size(), 3);
        QCOMPARE(text("navBarTitle"), u"今日小组排名"_s);
        QCOMPARE(text("matchTimeLabel"), u"无期限"_s);
        QCOMPARE(text("matchCountLabel"), u"20"_s);
        // The list wins over the summary handed in. The entry has no rank, so its second place
        // gives "2" and its pace gives 5000, in place of the summary's 4 and 3000.
        QCOMPARE(text("myRankLabel"), u"2"_s);
        QCOMPARE(text("allStepsLabel"), u"5000"_s);
        QVERIFY(!m_screen->findChild<QLabel *>(u"remindImageView"_s)->isVisible());
        QCOMPARE(m_screen->tableView()->numberOfSections(), 2);
        // The own row becomes the own-rank model once it answers.
        m_service.sendDelayedNow();
        QTRY_COMPARE(ownRank(), u"4"_s);
        // The same object, not an equal copy: the own row at the top and the own-rank model share
        // their state, so a change to one shows in the other.
        QCOMPARE(m_screen->selfModel(), m_screen->myRankModel());
        QCOMPARE(cell(0, 0)->model(), m_screen->myRankModel());
    }

    void sampleRankingsOfStackedMarksAreShownCut_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("func");
        QTest::newRow("group") << 1 << u"today_group_rank"_s;
        QTest::newRow("organisation") << 2 << u"today_comp_rank"_s;
    }
    void sampleRankingsOfStackedMarksAreShownCut()
    {
        // The sample ranking, the member's stored name and group, and the figures the home
        // screen's reply handed on, each as one letter carrying 800,000 marks: the header
        // and every row in sight show them cut.
        QFETCH(int, type);
        QFETCH(QString, func);
        // A copy is changed and then set as the signed-in user, so the object init() created keeps
        // its plain name and group.
        auto member = std::make_shared<UserInfo>(*AppDelegate::instance().userInfo());
        member->setName(StackedMarks::stacked(member->name()));
        member->setGroupName(StackedMarks::stacked(member->groupName()));
        AppDelegate::instance().setUserInfo(member);
        m_service.setReply(func, TestService::Reply::json(StackedMarks::stackedFixture(func + u".json"_s)));
        // The steps and the rank are stacked here as well, although the own rank's reply replaces
        // them in the header. The participant count has no such later source and stays stacked.
        TodayRankSummaryModel figures = summary(StackedMarks::stacked(u"3000"_s), StackedMarks::stacked(u"4"_s));
        figures.matchNums = StackedMarks::stacked(figures.matchNums);
        open(type, figures);
        QTRY_COMPARE(m_screen->todayArray().size(), 3);
        QTRY_COMPARE(ownRank(), u"4"_s);
        QCoreApplication::processEvents();
        // The header's rank and steps are the own rank's, which the sample does not stack.
        QCOMPARE(StackedMarks::shownCutTexts(m_screen->findChild<QLabel *>(u"matchCountLabel"_s)), 1);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(StackedMarks::shownCutTexts(cell(1, row)), 2); // the name and the group
        QVERIFY(StackedMarks::shownCutTexts(cell(0, 0)) >= 1); // the member's own row
        QVERIFY(StackedMarks::shownCutTexts(m_screen) >= 2 + 7);
        grabForEyes(m_window.get(), u"today-rank-stacked-%1"_s.arg(type));
    }

    void nobodyHasSteps_data()
    {
        QTest::addColumn<QString>("summarySteps");
        QTest::addColumn<int>("sections");
        QTest::newRow("summary has steps") << u"3000"_s << 2;
        QTest::newRow("summary at 0") << u"0"_s << 1;
    }

    void nobodyHasSteps()
    {
        QFETCH(QString, summarySteps);
        QFETCH(int, sections);
        // With the own rank refused, what the test sees can come only from the list and the
        // summary.
        m_service.setReply(u"today_self_rank"_s, refused());
        m_service.setReply(u"today_group_rank"_s, data(QJsonArray{entry(7, 0), entry(kMember, 0)}));
        open(1, summary(summarySteps));
        // No entry has steps, so the list falls back to a single placeholder row. It is the own
        // row's very object and carries the steps of the summary.
        QCOMPARE(m_screen->todayArray().size(), 1);
        QCOMPARE(m_screen->todayArray().first(), m_screen->selfModel());
        QCOMPARE(m_screen->selfModel()->match_avg, summarySteps);
        QVERIFY(m_screen->findChild<QLabel *>(u"remindImageView"_s)->isVisible());
        // The header shows 1 here and not the summary's 4.
        QCOMPARE(text("myRankLabel"), u"1"_s);
        // The summary's steps decide whether there is a second section: two with 3000, one with 0.
        QCOMPARE(m_screen->tableView()->numberOfSections(), sections);
        // The member's entry at 0 steps is not listed but is the own row.
        QVERIFY(m_screen->myRankModel());
        QCOMPARE(m_screen->myRankModel()->userID, u"42"_s);
        // Counted from 0 over the whole reply, zero-step entries included: member 7 is at 0 and
        // the member at 1.
        QCOMPARE(m_screen->myRankIndex(), 1);
    }

    void refusedTransportAndBadReplies_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("refused") << 0;
        QTest::newRow("transport failure") << 1;
        QTest::newRow("info an object") << 2;
    }

    void refusedTransportAndBadReplies()
    {
        QFETCH(int, kind);
        const TestService::Reply reply = kind == 0   ? refused()
                                         : kind == 1 ? TestService::Reply::httpError(502)
                                                     : data(QJsonObject{{"a", 1}});
        m_service.setReply(u"today_comp_rank"_s, reply);
        // Does not wait for an own-rank request: the first two kinds must not send one, and the
        // third waits for it below.
        open(2, summary(), false);
        if (kind == 2) {
            // Not a list counts as empty: the placeholder row.
            QTRY_COMPARE(sent(u"today_self_rank"_s).size(), 1);
            // The odd shape is taken as a successful but empty list, so the flow goes on: the own
            // rank is asked for and one placeholder row is shown. A refusal or a failed transfer
            // stops before both.
            QCOMPARE(m_screen->todayArray().size(), 1);
            return;
        }
        if (kind == 1)
            QTRY_COMPARE(toast(), u"网络连接失败，请检查网络稍后重试"_s);
        // The list's reply handled and let go: an own-rank request begun by then has arrived.
        QTRY_COMPARE(begunRequests(), 0);
        QCOMPARE(sent(u"today_self_rank"_s).size(), 0);
        QVERIFY(m_screen->todayArray().isEmpty());
        // After a failure the header keeps the rank that was handed in.
        QCOMPARE(text("myRankLabel"), u"4"_s);
        // The title follows the type, not the summary: summary() carries the group title even
        // here, where type 2 shows the organisation's.
        QCOMPARE(text("navBarTitle"), u"今日机构排名"_s);
    }

    void openedFromTheMessageCentre()
    {
        // The member is left out of the list on purpose. A listed member's entry would fill the
        // header before the own rank is answered, and the "--" could not be seen.
        m_service.setReply(u"today_comp_rank"_s, data(QJsonArray{entry(7, 9000), entry(8, 4000)}));
        m_service.setReply(u"today_self_rank"_s, data(QJsonObject{{"pace", 3000}, {"rank", "4"}, {"praise_count", 2}}).held());
        // Without a summary there are no figures to start with, so the rank, steps and participant
        // count have to show "--" until something better arrives.
        open(2, std::nullopt);
        for (const char *name : {"myRankLabel", "allStepsLabel", "matchCountLabel"})
            QCOMPARE(text(name), u"--"_s);
        QCOMPARE(text("matchNameLabel"), u"今日机构排名"_s);
        m_service.sendDelayedNow();
        QTRY_COMPARE(ownRank(), u"4"_s);
        QCOMPARE(cell(0, 0)->findChild<QLabel *>(u"rankLabel"_s)->text(), u"4"_s);
    }

    void likes()
    {
        // Three cases in one list: another member not yet liked, the member's own row, and a row
        // already liked. Only the first may send a like.
        m_service.setReply(u"today_group_rank"_s,
                           data(QJsonArray{entry(7, 9000, 7), entry(kMember, 5000), entry(8, 4000, 3, 1)}));
        open(1, summary());
        TodayRankCell *own = cell(1, 1);
        auto *ownButton = own->findChild<QPushButton *>(u"goodButton"_s);
        // Made after open(), which has already waited for both opening requests to arrive, so
        // these are out of the way before the two clicks that must start nothing.
        RequestWatch watch;
        ownButton->click();
        cell(1, 2)->findChild<QPushButton *>(u"goodButton"_s)->click();
        QCOMPARE(watch.begun(), 0);

        TodayRankCell *other = cell(1, 0);
        auto *button = other->findChild<QPushButton *>(u"goodButton"_s);
        button->click();
        QTRY_COMPARE(sent(u"rank_praise"_s).size(), 1);
        const auto request = sent(u"rank_praise"_s).first();
        QCOMPARE(request.field(u"p_uid"_s), u"7"_s);
        QCOMPARE(request.field(u"p_type"_s), u"1"_s);
        QVERIFY(request.hasField(u"params"_s));
        // The button is checked after the service has answered, and label and model then both go
        // from 7 to 8.
        QTRY_VERIFY(button->isChecked());
        QCOMPARE(other->findChild<QLabel *>(u"goodLabel"_s)->text(), u"8"_s);
        QCOMPARE(m_screen->todayArray().first()->praiseCount, 8);
        QCOMPARE(m_screen->todayArray().first()->isPraise, 1);

        // A refusal ("code" as a text) leaves the row as it was.
        m_service.setReply(u"rank_praise"_s, TestService::Reply::json({{"code", "0"}, {"msg", ""}}));
        // The row is liked by now, and a liked row sends nothing. Clearing the flag by hand and
        // reloading makes a second request possible, for the refusal to answer.
        m_screen->todayArray().first()->isPraise = 0;
        m_screen->tableView()->reloadData();
        // Fetched again because the reload may have given this row another cell.
        TodayRankCell *again = cell(1, 0);
        again->findChild<QPushButton *>(u"goodButton"_s)->click();
        QTRY_COMPARE(toast(), u"点赞失败！"_s);
        // Still 8 from the accepted like. The refused one must not count up, so 9 here would mean
        // the row changes before the answer is read.
        QCOMPARE(m_screen->todayArray().first()->praiseCount, 8);
    }

    // Every reload hands the table's cells out again, in another order (the own rank's answer,
    // a row opened or closed): a like answered after one lands on the row of the member liked,
    // whichever cell shows it now, and no other row changes.
    void aLikeAnsweredAfterAReloadLandsOnItsRow()
    {
        m_service.setReply(u"today_group_rank"_s,
                           data(QJsonArray{entry(7, 9000, 7), entry(8, 6000, 3), entry(kMember, 5000)}));
        open(1, summary());
        // The own rank's answer reloads the table as well. Waiting for it leaves the reload
        // further down as the one that falls between the like and its answer.
        QTRY_COMPARE(ownRank(), u"4"_s);
        // Held to open that gap: the like has been sent, the table is reloaded, and the answer
        // comes after.
        m_service.setReply(u"rank_praise"_s, TestService::Reply::json({{"code", 1}, {"msg", ""}}).held());
        QCOMPARE(likesShown(7), u"7"_s);
        likeButton(7)->click();
        QTRY_COMPARE(sent(u"rank_praise"_s).size(), 1);
        QCOMPARE(sent(u"rank_praise"_s).first().field(u"p_uid"_s), u"7"_s);
        // Tapped again while the like is on its way: nothing more is sent.
        likeButton(7)->click();
        m_screen->tableView()->reloadData();
        m_service.sendDelayedNow();
        QTRY_COMPARE(likesShown(7), u"8 liked"_s);
        QCOMPARE(likesShown(8), u"3"_s);
        // Checked after the answer, by which time a request from the second tap would have had
        // time to show up as 2. The count of 8 shows the same from the other side, since two likes
        // would give 9.
        QCOMPARE(sent(u"rank_praise"_s).size(), 1);
        QCOMPARE(row(7)->praiseCount, 8);
        QCOMPARE(row(8)->praiseCount, 3);
        QCOMPARE(row(8)->isPraise, 0);
    }

    // Like counts are signed 64-bit counts: anything else is none (one log line per reply), and
    // a like adds one in 64 bits, never past the largest.
    void likeCounts_data()
    {
        QTest::addColumn<QJsonValue>("count");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("liked");
        // The largest signed 64-bit count, 9223372036854775807, sent as a text. The row "past the
        // largest" is exactly one more and no longer reads as a count.
        const QString max = QString::number(std::numeric_limits<qint64>::max());
        QTest::newRow("a few") << QJsonValue(3) << u"3"_s << u"4 liked"_s;
        QTest::newRow("as a text") << QJsonValue(u"12"_s) << u"12"_s << u"13 liked"_s;
        // One more than 2147483647 no longer fits a signed 32-bit integer, so this row fails if
        // the count is narrowed anywhere on its way from the reply to the label.
        QTest::newRow("past a 32-bit count") << QJsonValue(2147483647) << u"2147483647"_s << u"2147483648 liked"_s;
        // Adding one here would overflow, so the number stays as it is while the button still
        // turns to liked.
        QTest::newRow("the largest") << QJsonValue(max) << max << max + u" liked"_s;
        QTest::newRow("past the largest") << QJsonValue(u"9223372036854775808"_s) << u""_s << u"1 liked"_s;
        QTest::newRow("negative") << QJsonValue(-5) << u""_s << u"1 liked"_s;
        QTest::newRow("1e300") << QJsonValue(1e300) << u""_s << u"1 liked"_s;
        // Not rounded to 2 or 3 but read as no count, so the first like makes it 1.
        QTest::newRow("a fraction") << QJsonValue(2.5) << u""_s << u"1 liked"_s;
        QTest::newRow("digits and letters") << QJsonValue(u"12abc"_s) << u""_s << u"1 liked"_s;
        QTest::newRow("a list") << QJsonValue(QJsonArray{1}) << u""_s << u"1 liked"_s;
    }
    void likeCounts()
    {
        QFETCH(QJsonValue, count);
        QFETCH(QString, shown);
        QFETCH(QString, liked);
        // entry() takes its like count as an int, which cannot carry these values, so the key is
        // overwritten with the raw JSON value.
        QJsonObject other = entry(7, 9000);
        other.insert(u"praise_count"_s, count);
        m_service.setReply(u"today_group_rank"_s, data(QJsonArray{other, entry(kMember, 5000)}));
        // Has to come before open(), during which the line is logged. Qt Test also fails the test
        // if an announced message does not appear, so this checks that the warning is written,
        // with a count of one entry.
        if (shown.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"1 entries' likes are no count"_s));
        open(1, summary());
        QTRY_COMPARE(ownRank(), u"4"_s);
        // A value that is no count leaves "0" in the label's text, but the label is hidden, as the
        // next check tests. A readable count is shown as sent.
        QCOMPARE(likesShown(7), shown.isEmpty() ? u"0"_s : shown);
        QVERIFY(cell(1, m_screen->todayArray().indexOf(row(7)))->findChild<QLabel *>(u"goodLabel"_s)->isHidden()
                == shown.isEmpty());
        likeButton(7)->click();
        QTRY_COMPARE(likesShown(7), liked);
    }

    // The own rank moves the member's row to its place: the rows it passes move one place the
    // other way, so the list shows no place twice and skips none; a tie the service sent stays.
    void ranksAfterTheOwnRankMoves_data()
    {
        // A listed item may be a member id with no rank after it, which makes an entry without the
        // "rank" key.
        QTest::addColumn<QStringList>("listed"); // "<member> <rank>", in reply order
        QTest::addColumn<QString>("ownRank");
        QTest::addColumn<QStringList>("shown");
        const QString me = QString::number(kMember);
        // The member goes from 4 to 2, so 8 and 9, which it passes, go from 2 to 3 and from 3 to
        // 4. Members 7 and 10 lie outside the move and keep their ranks.
        QTest::newRow("up two places") << QStringList{u"7 1"_s, u"8 2"_s, u"9 3"_s, me + u" 4"_s, u"10 5"_s}
                                       << u"2"_s
                                       << QStringList{u"7 1"_s, me + u" 2"_s, u"8 3"_s, u"9 4"_s, u"10 5"_s};
        QTest::newRow("from the top") << QStringList{u"7 1"_s, u"8 2"_s, u"9 3"_s, me + u" 4"_s}
                                      << u"1"_s << QStringList{me + u" 1"_s, u"7 2"_s, u"8 3"_s, u"9 4"_s};
        // The other direction: from 2 to 4, so 8 and 9 each move up by one, to 2 and 3, and 10
        // stays at 5.
        QTest::newRow("down two places") << QStringList{u"7 1"_s, me + u" 2"_s, u"8 3"_s, u"9 4"_s, u"10 5"_s}
                                         << u"4"_s
                                         << QStringList{u"7 1"_s, u"8 2"_s, u"9 3"_s, me + u" 4"_s, u"10 5"_s};
        // Members 8 and 9 share rank 2. Both are passed and both go to 3, so their tie survives
        // the move.
        QTest::newRow("a tie passed") << QStringList{u"7 1"_s, u"8 2"_s, u"9 2"_s, me + u" 4"_s}
                                      << u"2"_s << QStringList{u"7 1"_s, me + u" 2"_s, u"8 3"_s, u"9 3"_s};
        // Nothing was sent to shift, so the shown ranks are the places in the new order, 1 to 4.
        QTest::newRow("rows without a rank") << QStringList{u"7"_s, u"8"_s, u"9"_s, me} << u"2"_s
                                             << QStringList{u"7 1"_s, me + u" 2"_s, u"8 3"_s, u"9 4"_s};
    }
    void ranksAfterTheOwnRankMoves()
    {
        QFETCH(QStringList, listed);
        QFETCH(QString, ownRank);
        QFETCH(QStringList, shown);
        QJsonArray list;
        qint64 steps = 20000;
        for (const QString &row : listed) {
            const QStringList parts = row.split(u' ');
            // Steps fall by 1000 an entry, starting at 19000, so the reply is in ranking order
            // with different steps and none at 0, which would drop a row.
            QJsonObject e = entry(parts.first().toInt(), steps -= 1000);
            if (parts.size() > 1)
                e.insert(u"rank"_s, parts.at(1));
            list.append(e);
        }
        m_service.setReply(u"today_group_rank"_s, data(list));
        // 9500 steps are fewer than any listed row has, the lowest being 15000, yet the member is
        // expected as high as first. This shows that the rank in the reply, not the steps, sets
        // the place.
        m_service.setReply(u"today_self_rank"_s, data(QJsonObject{{"pace", 9500}, {"rank", ownRank}}).held());
        open(1, summary());
        m_service.sendDelayedNow();
        // The fetched variable of the same name hides the method, hence "this->".
        QTRY_COMPARE(this->ownRank(), ownRank);
        QStringList ranks;
        for (int at = 0; at < m_screen->todayArray().size(); ++at) {
            const auto &row = *m_screen->todayArray().at(at);
            // Takes the place counted from 0 along with the row, since a row without a rank of its
            // own shows its place plus one.
            ranks << row.userID + u' ' + TodayRankCell::shownRank(row, at);
        }
        QCOMPARE(ranks, shown);
    }

    void expandingMovesTheChartIntoTheRow()
    {
        m_service.setReply(u"today_group_rank"_s, data(QJsonArray{entry(7, 9000), entry(8, 4000)}));
        open(1, summary());
        TableView *table = m_screen->tableView();
        // Emitting the signal stands for a tap on the row and needs no mouse position.
        Q_EMIT table->didSelectRow({1, 0});
        QTRY_COMPARE(sent(u"every_day_pace"_s).size(), 1);
        const auto request = sent(u"every_day_pace"_s).first();
        QCOMPARE(request.field(u"check_id"_s), u"7"_s);
        QCOMPARE(request.field(u"type"_s), u"1"_s);
        // The row grows after the chart's reply has been handled, so the height is waited for and
        // not compared at once.
        QTRY_COMPARE(table->rectForRow({1, 0}).height(), TodayRankCell::kExpandedHeight);
        SevenDayChartView *chart = m_screen->chartView();
        QCOMPARE(chart->parentWidget(), cell(1, 0));
        QVERIFY(chart->isVisible());
        // Today's 5000 steps against the tallest day's 10000: half of the 40 a full bar has.
        QTRY_COMPARE(chart->barRect(6).height(), 20.0);
        // Opening a row in the list must not open the member's own row at the top.
        QVERIFY(!cell(0, 0)->expanding());

        // Another row: the chart follows once its reply has come.
        Q_EMIT table->didSelectRow({1, 1});
        QTRY_COMPARE(sent(u"every_day_pace"_s).size(), 2);
        QTRY_COMPARE(chart->parentWidget(), cell(1, 1));
        // One chart view serves the whole table and one row is open at a time, so the row it left
        // falls back to the plain height of 62.
        QCOMPARE(table->rectForRow({1, 0}).height(), 62);

        // Tapping it again collapses it.
        Q_EMIT table->didSelectRow({1, 1});
        QVERIFY(!m_screen->expandingIndexPath().isValid());
        QCOMPARE(table->rectForRow({1, 1}).height(), 62);
        QVERIFY(!chart->isVisible());
        // Collapsing needs no data, so the count stays at the two requests the openings made.
        QCOMPARE(sent(u"every_day_pace"_s).size(), 2);
    }

    void lookAtEachWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("320") << 320;
        QTest::newRow("375") << 375;
        QTest::newRow("414") << 414;
    }

    void lookAtEachWidth()
    {
        QFETCH(int, width);
        // The narrowest width is paired with a height of 568, the others with 667.
        m_window->setScreenSize(QSize(width, width == 320 ? 568 : 667));
        m_service.setReply(u"today_group_rank"_s,
                           data(QJsonArray{entry(7, 19000, 3), entry(kMember, 5000), entry(8, 4000, 12, 1)}));
        open(1, summary());
        Q_EMIT m_screen->tableView()->didSelectRow({1, 0});
        QTRY_COMPARE(m_screen->chartView()->parentWidget(), cell(1, 0));
        SevenDayChartView *chart = m_screen->chartView();
        // The last column's date stays inside the row.
        QVERIFY(chart->mapTo(cell(1, 0), chart->dateRect(6).bottomRight().toPoint()).x() < cell(1, 0)->width());
        QCOMPARE(m_screen->tableView()->width(), width);
        // The member count stands right after its caption, both inside the header.
        const QWidget *count = m_screen->findChild<QLabel *>(u"matchCountLabel"_s);
        const auto *caption = m_screen->findChild<QLabel *>(u"matchCountCaption"_s);
        QVERIFY(caption && caption->isVisible());
        QCOMPARE(caption->text(), u"参与人数："_s);
        QCOMPARE(caption->y(), count->y());
        // QRect::right() is the last pixel inside, x + width - 1, so one more is the first free
        // pixel. The count has to start there, with no gap and no overlap.
        QCOMPARE(caption->geometry().right() + 1, count->x());
        // The caption's text has to fit its label, or it would be cut even though the two labels
        // stand properly side by side.
        QVERIFY(caption->fontMetrics().horizontalAdvance(caption->text()) <= caption->width());
        QVERIFY(count->geometry().right() < width);
        grabForEyes(m_window.get(), u"today-rank-%1"_s.arg(width));
    }

    // A long name from the service (27 characters) ends in an ellipsis after whole glyphs,
    // short of the steps and the like button, on the member's own row and in the list.
    void longNamesCoverNoFigure_data() { addLongNameRows(); }
    void longNamesCoverNoFigure()
    {
        QFETCH(int, width);
        QFETCH(QString, name);
        m_window->setScreenSize(QSize(width, 568));
        // The long name is put in both sources, the stored member and the reply's entries, so the
        // own row is tested with it whichever source it is drawn from.
        auto member = std::make_shared<UserInfo>(*AppDelegate::instance().userInfo());
        member->setName(name);
        AppDelegate::instance().setUserInfo(member);
        QJsonObject other = entry(7, 123456);
        other.insert(u"name"_s, name);
        QJsonObject own = entry(kMember, 98765);
        own.insert(u"name"_s, name);
        m_service.setReply(u"today_group_rank"_s, data(QJsonArray{other, own}));
        m_service.setReply(u"today_self_rank"_s, data(QJsonObject{{"pace", 98765}, {"rank", "2"}, {"praise_count", 0}}));
        open(1, summary());
        QTRY_COMPARE(ownRank(), u"2"_s);
        // The member's own row at the top, the other member's row and the member's row in the
        // list, as section and row.
        for (const auto &[section, row] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 1}}) {
            TodayRankCell *shown = cell(section, row);
            QVERIFY(shown);
            // Drawing has to come first, because drawnText() is compared below and tells what was
            // painted.
            shown->grab(); // drawn, as on screen
            const auto *nameLabel = shown->findChild<ShownLabel *>(u"competitorLabel"_s);
            const auto *steps = shown->findChild<QLabel *>(u"allSportLabel"_s);
            const auto *like = shown->findChild<QPushButton *>(u"goodButton"_s);
            // The steps are drawn right-aligned: their text starts this far in.
            const int stepsLeft = steps->geometry().right() + 1 - steps->fontMetrics().horizontalAdvance(steps->text());
            const QString where = u"row %1 of section %2: name ends at %3, steps start at %4, the button at %5"_s.arg(row).arg(section)
                                      .arg(nameLabel->geometry().right()).arg(stepsLeft).arg(like->x());
            // Compared with where the digits begin, not with the label's left edge: the steps
            // label may reach under the name as long as its text does not.
            QVERIFY2(nameLabel->geometry().right() < stepsLeft, qPrintable(where));
            QVERIFY2(nameLabel->geometry().right() < like->x(), qPrintable(where));
            QVERIFY2(steps->geometry().right() < like->x(), qPrintable(where));
            QVERIFY2(nameLabel->drawnText().endsWith(QChar(0x2026)), qPrintable(nameLabel->drawnText()));
            // Without its last character, the ellipsis, the drawn text has to be an exact
            // beginning of the name. A glyph cut in the middle or a replaced character would break
            // this.
            QVERIFY(name.startsWith(nameLabel->drawnText().chopped(1)));
            QVERIFY(nameLabel->fontMetrics().horizontalAdvance(nameLabel->drawnText()) <= nameLabel->width());
        }
        grabForEyes(m_window.get(), u"today-rank-long-name-%1"_s.arg(QString::fromLatin1(QTest::currentDataTag())));
    }

    // A name with a line break stays on its one line, clear of the group under it.
    void nameWithALineBreakStaysOnItsLine_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("320") << 320;
        QTest::newRow("414") << 414;
    }
    void nameWithALineBreakStaysOnItsLine()
    {
        QFETCH(int, width);
        m_window->setScreenSize(QSize(width, 568));
        QJsonObject other = entry(7, 123456);
        other.insert(u"name"_s, u"王伟\n李磊"_s);
        m_service.setReply(u"today_group_rank"_s, data(QJsonArray{other, entry(kMember, 98765)}));
        m_service.setReply(u"today_self_rank"_s, data(QJsonObject{{"pace", 98765}, {"rank", "2"}, {"praise_count", 0}}));
        open(1, summary());
        QTRY_COMPARE(ownRank(), u"2"_s);
        TodayRankCell *shown = cell(1, 0);
        QVERIFY(shown);
        shown->grab(); // drawn, as on screen
        const auto *nameLabel = shown->findChild<ShownLabel *>(u"competitorLabel"_s);
        const auto *group = shown->findChild<QLabel *>(u"departmentLabel"_s);
        // The line break is drawn as a space, so both parts of the name can be read on the one
        // line.
        QCOMPARE(nameLabel->drawnText(), u"王伟 李磊"_s);
        QVERIFY2(nameLabel->geometry().bottom() < group->geometry().top(),
                 qPrintable(u"name to %1, group from %2"_s.arg(nameLabel->geometry().bottom()).arg(group->geometry().top())));
    }

    void olderChartReplyIsNotShown()
    {
        m_service.setReply(u"today_group_rank"_s, data(QJsonArray{entry(7, 9000), entry(8, 4000)}));
        open(1, summary());
        // Queued replies are used up in order: the first tap gets the held one and the second tap
        // the ready one, so the older answer arrives last.
        m_service.enqueueReply(u"every_day_pace"_s, data(QJsonObject{{"2026-12-14", 100}}).held());
        m_service.enqueueReply(u"every_day_pace"_s, data(QJsonObject{{"2026-12-14", 100}, {"2026-12-13", 400}}));
        Q_EMIT m_screen->tableView()->didSelectRow({1, 0});
        // The first request must take the held reply: the second leaves once it has arrived.
        QTRY_COMPARE(sent(u"every_day_pace"_s).size(), 1);
        Q_EMIT m_screen->tableView()->didSelectRow({1, 1});
        // Column 5 tells the replies apart. The newer one has 400 steps there, its tallest day, so
        // the bar is 40 high; the older reply has no entry for that day.
        QTRY_COMPARE(m_screen->chartView()->barRect(5).height(), 40.0);
        m_service.sendDelayedNow();
        // Waits until the late answer has been worked through. Checked any earlier, the bar would
        // still be 40 simply because the old reply had not been handled yet.
        QVERIFY(m_service.waitForAnswersAndTheirWork());
        QCOMPARE(m_screen->chartView()->barRect(5).height(), 40.0);
        QCOMPARE(m_screen->chartView()->parentWidget(), cell(1, 1));
    }

    void photoOpensThePageAndLeavingTellsTheOpener()
    {
        m_service.setReply(u"today_group_rank"_s, data(QJsonArray{entry(7, 9000), entry(8, 4000)}));
        open(1, summary());
        // Calls the handler that a tap on a row's photo leads to, with the second row's model, so
        // the page has to be that of member 8.
        m_screen->finishPhotoBtnClickWithModel(m_screen->todayArray().at(1));
        auto *page = qobject_cast<PersonalNoveltyViewController *>(m_nav->topViewController());
        QVERIFY(page);
        QCOMPARE(page->userID(), 8);
        // Leaving for the page tells the opener once, so that it can fetch its figures again.
        QCOMPARE(m_opener.refreshed, 1);
    }

    void shareButtonBuildsTheCard()
    {
        m_service.setReply(u"today_group_rank"_s, data(QJsonArray{entry(7, 9000), entry(kMember, 5000)}));
        open(1, summary());
        QVERIFY(m_screen->findChild<QPushButton *>(u"shareWXBtn"_s)->isHidden());
        // Takes the first screen out of the window before a second one is opened. The kit is set
        // in between because the button's state depends on whether WeChat is found when the screen
        // is built.
        m_window->setRootViewController(nullptr);
        Installed kit;
        ShareKit::setInstance(&kit);
        open(1, summary());
        QTRY_COMPARE(ownRank(), u"4"_s);
        auto *share = m_screen->findChild<QPushButton *>(u"shareWXBtn"_s);
        QVERIFY(!share->isHidden());
        share->click();
        // The kit is a local object, so the shared pointer to it has to be cleared before the test
        // ends.
        ShareKit::setInstance(nullptr);
        auto *card = qobject_cast<ShareWeiXinViewController *>(m_nav->topViewController());
        QVERIFY(card);
        const ShareModel &model = card->shareModel();
        QCOMPARE(model.rank, u"4"_s);
        // The list says 5000 and the own-rank reply 3000. The card has to use the later answer, as
        // the own row does.
        QCOMPARE(model.steps, u"3000"_s); // the own row's
        QCOMPARE(model.allPeople, u"20"_s);
        QCOMPARE(model.company, u"研发组"_s);
        QCOMPARE(model.name, u"本人"_s);
    }

    void theMemberHasOneFigure_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("listed");
        // The home screen's figure (3000) and the list are older than the own rank's: an upload
        // of the app's landed between the list and the own rank, and passed the member of 5000.
        QTest::newRow("group, listed") << 1 << true;
        QTest::newRow("organisation, listed") << 2 << true;
        QTest::newRow("group, not listed") << 1 << false;
        QTest::newRow("organisation, not listed") << 2 << false;
    }

    // After the own rank's reply, the header, the own row, the list and the share card have to
    // agree on the member's steps and rank, whatever older figures they started from.
    void theMemberHasOneFigure()
    {
        QFETCH(int, type);
        QFETCH(bool, listed);
        Installed kit;
        ShareKit::setInstance(&kit);
        // A failing check returns from the test at once, so the reset is tied to the scope. The
        // guard is declared after the kit and therefore runs before the kit is destroyed.
        const auto restoreKit = qScopeGuard([] { ShareKit::setInstance(nullptr); });
        QJsonArray list{entry(7, 9000), entry(8, 6000), entry(9, 5000), entry(10, 4000)};
        if (listed)
            list.insert(3, entry(kMember, 4613));
        m_service.setReply(type == 1 ? u"today_group_rank"_s : u"today_comp_rank"_s, data(list));
        m_service.setReply(u"today_self_rank"_s,
                           data(QJsonObject{{"pace", 5200}, {"rank", "3"}, {"praise_count", 0}}).held());
        open(type, summary());
        // Until the own rank is answered, the newest known figure is shown: the list's 4613 if the
        // member is in it, otherwise the summary's 3000.
        const QString before = listed ? u"4613"_s : u"3000"_s;
        QCOMPARE(text("allStepsLabel"), before);
        QCOMPARE(cell(0, 0)->findChild<QLabel *>(u"allSportLabel"_s)->text(), before);
        m_service.sendDelayedNow();
        QTRY_COMPARE(m_screen->myRankModel() ? m_screen->myRankModel()->match_avg : QString(), u"5200"_s);
        // Four places when listed: header, own row, list row and card. An unlisted member has no
        // list row, which leaves three.
        QCOMPARE(memberFigures(), QStringList(listed ? 4 : 3, u"3 5200"_s));
        // The list stays in order of steps around the member's row.
        QStringList order;
        for (const auto &row : m_screen->todayArray())
            order << row->match_avg;
        // The member's row climbs from fourth to third with 5200 steps and passes the 5000. An
        // unlisted member is not added to the list, even though a rank is now known.
        QCOMPARE(order, listed ? (QStringList{u"9000"_s, u"6000"_s, u"5200"_s, u"5000"_s, u"4000"_s})
                               : (QStringList{u"9000"_s, u"6000"_s, u"5000"_s, u"4000"_s}));
    }

    // The own rank's figures are read as counts: anything else shows as "--" in the member's
    // places (with one log line), never as a text in a figure's place, and a huge text costs
    // nothing to show.
    void ownRankFiguresOutOfRange_data()
    {
        QTest::addColumn<QJsonValue>("pace");
        QTest::addColumn<QJsonValue>("rank");
        QTest::addColumn<QString>("shownSteps");
        QTest::addColumn<QString>("shownRank");
        const QString huge(15'000'000, u'9');
        // 480000 is the largest step count accepted; 480001 further down is the first refused.
        QTest::newRow("a day's most steps") << QJsonValue(480000) << QJsonValue(u"1"_s) << u"480000"_s << u"1"_s;
        QTest::newRow("steps as a text") << QJsonValue(u"4695"_s) << QJsonValue(2) << u"4695"_s << u"2"_s;
        QTest::newRow("15,000,000 digits") << QJsonValue(huge) << QJsonValue(u"2"_s) << u"--"_s << u"--"_s;
        QTest::newRow("10^15") << QJsonValue(1e15) << QJsonValue(1e15) << u"--"_s << u"--"_s;
        // The rank "2" is readable in itself, but steps that cannot be used take the rank with
        // them, so both show "--". The same holds for the fraction.
        QTest::newRow("past a day's most") << QJsonValue(480001) << QJsonValue(u"2"_s) << u"--"_s << u"--"_s;
        QTest::newRow("negative") << QJsonValue(-5) << QJsonValue(u"-5"_s) << u"--"_s << u"--"_s;
        QTest::newRow("texts") << QJsonValue(u"abc"_s) << QJsonValue(u"第2"_s) << u"--"_s << u"--"_s;
        QTest::newRow("a fraction") << QJsonValue(12.5) << QJsonValue(u"2"_s) << u"--"_s << u"--"_s;
        // It does not work the other way round: an unusable rank is dropped alone and the good
        // steps stay.
        QTest::newRow("rank 0 and a sign") << QJsonValue(4695) << QJsonValue(u"+0"_s) << u"4695"_s << u"--"_s;
    }
    void ownRankFiguresOutOfRange()
    {
        QFETCH(QJsonValue, pace);
        QFETCH(QJsonValue, rank);
        QFETCH(QString, shownSteps);
        QFETCH(QString, shownRank);
        Installed kit;
        ShareKit::setInstance(&kit);
        const auto restoreKit = qScopeGuard([] { ShareKit::setInstance(nullptr); });
        m_service.setReply(u"today_group_rank"_s, data(QJsonArray{entry(7, 9000), entry(kMember, 4613), entry(8, 4000)}));
        m_service.setReply(u"today_self_rank"_s, data(QJsonObject{{"pace", pace}, {"rank", rank}, {"praise_count", 0}}).held());
        open(1, summary());
        const bool logged = shownSteps == u"--"_s || shownRank == u"--"_s;
        // Announced before the held reply is released, since the warning is written while that
        // reply is read. Rows with two good figures announce nothing.
        if (logged)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"own rank"_s));
        m_service.sendDelayedNow();
        // The expected figures may be "--", so the test waits for a state instead of a value: once
        // the reply is taken in, the own row and the own-rank model are the same object.
        QTRY_VERIFY(m_screen->selfModel() && m_screen->selfModel() == m_screen->myRankModel());
        QCOMPARE(m_screen->myRankModel()->match_avg, shownSteps);
        QCOMPARE(memberFigures(), QStringList(4, shownRank + u' ' + shownSteps));
    }

private:
    /// The list's row of member @p userId.
    std::shared_ptr<TodayRankModel> row(int userId) const
    {
        // Looks the member up by id because an own-rank answer can change the order. Gives null
        // when the member is not listed, so callers that read through the result must ask for a
        // listed one.
        for (const auto &row : m_screen->todayArray())
            if (row->userID == QString::number(userId))
                return row;
        return nullptr;
    }
    /// The cell that shows member @p userId's row now, brought into sight.
    TodayRankCell *cellOf(int userId) const
    {
        // The index is looked up by the shared pointer itself, and a missing member would give -1.
        // Scrolling comes before cell(), so that the row has a cell to return.
        const int at = int(m_screen->todayArray().indexOf(row(userId)));
        m_screen->tableView()->scrollToRow({1, at}, TableView::ScrollPosition::Middle);
        return cell(1, at);
    }
    QPushButton *likeButton(int userId) const { return cellOf(userId)->findChild<QPushButton *>(u"goodButton"_s); }
    /// The like count the member's row shows, and " liked" when its like button is selected.
    QString likesShown(int userId) const
    {
        // One text for both facts, as in "8 liked", so that a single wait covers the count and the
        // button.
        TodayRankCell *shown = cellOf(userId);
        return shown->findChild<QLabel *>(u"goodLabel"_s)->text()
               + (shown->findChild<QPushButton *>(u"goodButton"_s)->isChecked() ? u" liked"_s : QString());
    }

    /// The member's rank and steps in the header, the own row, the member's row in the list
    /// (when listed) and the share card, each as "<rank> <steps>".
    QStringList memberFigures()
    {
        const auto shown = [](const TodayRankCell *row) {
            return row->findChild<QLabel *>(u"rankLabel"_s)->text() + u' ' + row->findChild<QLabel *>(u"allSportLabel"_s)->text();
        };
        // Lets pending updates reach the labels before they are read.
        QCoreApplication::processEvents();
        QStringList figures{text("myRankLabel") + u' ' + text("allStepsLabel"), shown(cell(0, 0))};
        for (int row = 0; row < m_screen->todayArray().size(); ++row) {
            if (m_screen->todayArray().at(row)->userID == QString::number(kMember)) {
                m_screen->tableView()->scrollToRow({1, row}, TableView::ScrollPosition::Middle);
                figures << shown(cell(1, row));
            }
        }
        // The card is read by really opening it, which puts it on top of the ranking. It is popped
        // again afterwards, so the ranking is on top when the caller goes on.
        m_screen->findChild<QPushButton *>(u"shareWXBtn"_s)->click();
        auto *card = qobject_cast<ShareWeiXinViewController *>(m_nav->topViewController());
        // A missing card still adds an entry, so the comparison fails with readable text and not
        // through a null pointer.
        figures << (card ? card->shareModel().rank + u' ' + card->shareModel().steps : u"no card"_s);
        if (card)
            m_nav->popViewController(false);
        return figures;
    }

private:
    // Declared first, so it is set up before the other members and destroyed after them.
    TestEnv m_env;
    TestService m_service;
    std::unique_ptr<ScopedManualClock> m_clock;
    // Created in init() and dropped in cleanup(), so no view stays in it from one test to the
    // next.
    std::unique_ptr<Window> m_window;
    Opener m_opener;
    // This pointer and the next are set by open() and not cleared by cleanup(), so they are valid
    // only after open() in the same test. A second open() replaces both.
    TodayRankViewController *m_screen = nullptr;
    NavigationController *m_nav = nullptr;
};

} // namespace

// The moc output is included below because the class with Q_OBJECT is defined in a source file and
// not in a header.
KORVANE_TEST_MAIN(TestTodayRank)
#include "tst_todayrank.moc"
