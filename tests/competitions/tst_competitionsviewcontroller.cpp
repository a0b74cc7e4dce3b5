/*
 * Drives the competitions tab inside a complete shell window, with a test service answering its
 * requests and a manual clock that moves only when a test advances it. A test normally sets the
 * "match_list" reply and any cache file first, then shows the tab, because the first appearance
 * starts both the request and the cache read. Results arrive asynchronously, so checks wait for
 * rows, requests or background work before comparing. The service lives as long as the test
 * object, while clock, window and shell are rebuilt around each test, and requests are told apart
 * by a login token derived from the test's name.
 */
#include "competitionsfixture.h"

#include "competitions/list/competitionscell.h"
#include "competitions/list/competitionsviewcontroller.h"
#include "competitions/ranking/matchscreens.h"
#include "competitions/ranking/ranklistviewcontroller.h"
#include "platform/documents.h"
#include "platform/kits/analyticskit.h"
#include "support/manualclock.h"
#include "platform/notificationcenter.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/toast.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/cache/zrtcacheuntil.h"
#include "shell/models/userinfo.h"
#include "shell/ui/loadingview.h"
#include "steps/device/utildevice.h"
#include "shell/tabbar/gwtabbar.h"
#include "support/fingerdrag.h"
#include "support/fingertap.h"
#include "support/begunrequests.h"
#include "support/grab.h"
#include "support/servicefigures.h"
#include "support/shellfixture.h"
#include "support/stackedmarks.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/workprobe.h"
#include "support/testservice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The defaults describe a competition that is under way: started an hour ago, ending in a day,
// with status 3. startOffset is in seconds from kNow, so 1 starts one second after it and -60 a
// minute before. No "show_at" is set; tests about showing times insert it themselves.
QJsonObject competition(int id, int startOffset = -3600, int status = 3, int type = 0, int way = 0)
{
    return {{"mid", id},         {"name", QStringLiteral("竞赛%1").arg(id)},
            {"start_time", int(kNow + startOffset)},
            {"end_time", int(kNow + 86400)},
            {"status", status},  {"type", type},
            {"way", way},        {"persons", 20},
            {"rank", 3}};
}

// Wraps the list as an accepted reply, marked by "rule" 0. The refused replies in the tests below
// carry "code" and "msg" without a "rule".
TestService::Reply listReply(const QJsonArray &info)
{
    return TestService::Reply::json({{"rule", 0}, {"msg", ""}, {"info", info}});
}

} // namespace

/// The competitions tab against the test service, on a clock that stands still.
class TestCompetitionsViewController : public QObject
{
    Q_OBJECT

    void signIn(int userId = 42)
    {
        // The vcode has to be testToken(), since requests() counts only requests carrying it; with
        // another code showTab() would wait in vain.
        auto member = std::make_shared<UserInfo>();
        member->setUserId(userId);
        member->setVcode(testToken());
        AppDelegate::instance().setUserInfo(member);
    }

    /// Each test's own login token: requests a former test left on the way are not counted.
    static QString testToken()
    {
        // A row of a data-driven test gives for example "routing/standard". Without data the tag
        // is null, which fromLatin1 turns into an empty string, so the token ends in the slash.
        return QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('/')
            + QString::fromLatin1(QTest::currentDataTag());
    }

    // Returns a snapshot of the requests arrived so far, in the service's order, so a waiting
    // check must call it again on each try, as QTRY_COMPARE does.
    QList<TestService::Request> requests(const QString &func = QStringLiteral("match_list")) const
    {
        QList<TestService::Request> ours;
        for (const TestService::Request &r : m_service.requestsFor(func))
            if (r.field(QStringLiteral("vcode")) == testToken())
                ours << r;
        return ours;
    }

    /// Shows the tab (its first appearance loads) and waits for @p requests "match_list" requests.
    void showTab(int count = 1)
    {
        m_shell->tabs->setSelectedIndex(1);
        QTRY_COMPARE(requests().size(), count);
    }

    CompetitionsViewController *tab() const { return m_shell->competitions; }
    // Counts what the table view reports, not the controller's list, so a wait on it also proves
    // that the table was told of the change.
    int rows() const { return tab()->tableView()->numberOfRows(0); }

    /// Leaves the tab and comes back, @p seconds later.
    void reappearAfter(double seconds)
    {
        // The clock moves while another tab is selected, so the new time is in force when the tab
        // appears again. Repeated calls add up: two calls with 1 second leave the clock at kNow +
        // 2.4.
        m_shell->tabs->setSelectedIndex(0);
        m_clock->clock().advanceSeconds(seconds);
        m_shell->tabs->setSelectedIndex(1);
    }

    /// The cache file once the writes queued so far have landed.
    QByteArray cacheFile() const
    {
        // Without this wait a read could come before the queued write and see the former contents.
        // A file that cannot be read counts as empty bytes.
        BackgroundWork::waitForDone();
        return Documents::read(CompetitionsViewController::cacheFileName()).value_or("");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The service is started before its base URL is handed to the configuration, and one
        // instance then serves all tests of the class.
        QVERIFY(m_service.start());
        setTestConfig(m_service.baseUrl());
    }

    void init()
    {
        // Releases replies that a former test held back, before the data is reset and the requests
        // are cleared, so they do not linger into this test.
        m_service.sendDelayedNow();
        m_env.resetData();
        // The extra 400 ms put the clock at kNow + 0.4. Update times can thus be checked for their
        // fraction, and "show_at" limits are met between two whole seconds.
        m_clock = std::make_unique<ScopedManualClock>(QDateTime::fromMSecsSinceEpoch(kNow * 1000 + 400));
        m_service.clearRequests();
        // Replaces whatever reply the former test left on the shared service; a test that sets
        // none gets an accepted, empty list.
        m_service.setReply(QStringLiteral("match_list"), listReply({}));
        AnalyticsKit::instance().clear();
        signIn();
        // With this text equal to the pedometer data, no step upload counts as pending, so showing
        // the tabs does not add one. pendingUploadAsksTheHomeScreen() relies on changing exactly
        // this.
        AppDelegate::instance().setUpDataString(UtilDevice::sharedUtilDevice().getPedometerDataForServer());
        m_window = std::make_unique<Window>();
        m_window->setScreenSize(QSize(320, 568));
        // Built last, once member, clock, replies and screen size are in place, because the
        // shell's screens may use them from the start.
        m_shell = std::make_unique<ShellFixture>(*m_window);
    }

    // Takes down in the reverse order of init(): the shell goes before the window it was built on,
    // and the clock stays until both are gone.
    void cleanup()
    {
        m_shell.reset();
        m_window.reset();
        AppDelegate::instance().setUserInfo(nullptr);
        AppDelegate::instance().setUpDataString({});
        m_clock.reset();
        // Objects given to deleteLater() are normally destroyed on return to the event loop.
        // Sending the deferred deletions here destroys them now and not in the middle of the next
        // test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void firstLaunchLoadsShowsAndCaches()
    {
        const QJsonArray info{competition(1), competition(2)};
        m_service.setReply(QStringLiteral("match_list"), listReply(info));
        showTab();
        const TestService::Request request = requests().first();
        QCOMPARE(request.field(QStringLiteral("user_id")), QStringLiteral("42"));
        QCOMPARE(request.field(QStringLiteral("vcode")), testToken());
        QCOMPARE(request.field(QStringLiteral("params")), QString(""));
        QVERIFY(!request.field(QStringLiteral("version")).isNull());
        QTRY_COMPARE(rows(), 2);
        QVERIFY(tab()->tableView()->isVisible());
        QVERIFY(tab()->tableView()->cellForRow({0, 1})->isVisible());
        QVERIFY(tab()->remindView()->isHidden());
        // The file must hold the reply's "info" unchanged, field for field, not a form rebuilt
        // from the parsed competitions.
        QCOMPARE(QJsonDocument::fromJson(cacheFile()).array(), info);
        // The clock has not moved since init(), so the time of the update is exactly the start
        // time with its 400 ms.
        QCOMPARE(tab()->updateTime(), kNow + 0.4);
        // Rows are the width over 2.6; cards are built only for the rows in sight.
        QCOMPARE(tab()->tableView()->rectForRow({0, 0}).height(), int(320 / 2.6));
        // Other events may be recorded while the shell starts, so the event is looked for anywhere
        // among the calls, not at a fixed place.
        QVERIFY(std::any_of(AnalyticsKit::instance().calls().cbegin(), AnalyticsKit::instance().calls().cend(),
                            [](const AnalyticsKit::Call &c) { return c.name == u"ID_GO_COME_MAIN_COMPETITION"_qs; }));
        grabForEyes(m_window.get(), QStringLiteral("competitions-320"));
        m_window->setScreenSize(QSize(414, 736));
        // The height must follow a resize of a table already shown: 414 / 2.6 is 159.2, cut to
        // 159, where the width of 320 gave 123.
        QCOMPARE(tab()->tableView()->rectForRow({0, 0}).height(), int(414 / 2.6));
        grabForEyes(m_window.get(), QStringLiteral("competitions-414"));
    }

    // The reply's rows are built off the UI thread, which goes on meanwhile, and its cache
    // is written on the writing thread from the reply's own "info".
    void rowsAndCacheAreMadeOffTheUiThread()
    {
        // The hold is set before the tab is shown; set later, the work could already have run past
        // it.
        WorkProbe probe;
        probe.hold(CompetitionsViewController::kRowsLabel);
        QJsonArray info;
        for (int id = 1; id <= 300; ++id)
            info.append(competition(id));
        m_service.setReply(QStringLiteral("match_list"), listReply(info));
        showTab();
        QTRY_COMPARE_WITH_TIMEOUT(probe.waiting(), 1, 20000);
        // Events are handled while the row work is still held. That this returns shows the UI
        // thread is not blocked, and the count of 0 that no rows got in early.
        QCoreApplication::processEvents();
        QCOMPARE(rows(), 0);
        probe.release();
        QTRY_COMPARE_WITH_TIMEOUT(rows(), 300, 20000);
        // One run off the main thread and none on it: the pair shows both where the work ran and
        // that it ran once.
        QCOMPARE(probe.offMain(CompetitionsViewController::kRowsLabel), 1);
        QCOMPARE(probe.onMain(CompetitionsViewController::kRowsLabel), 0);
        QCOMPARE(probe.offMain(CompetitionsViewController::kRowsBuiltLabel), 1);
        QCOMPARE(probe.onMain(CompetitionsViewController::kRowsBuiltLabel), 0);
        // cacheFile() waits for the queued writes, so it has to come before the write counts below
        // are compared.
        QCOMPARE(QJsonDocument::fromJson(cacheFile()).array(), info);
        QCOMPARE(probe.offMain(BackgroundWork::kWriteLabel), 1);
        QCOMPARE(probe.onMain(BackgroundWork::kWriteLabel), 0);
    }

    // A big cache is read and built off the UI thread at the tab's first showing, under the
    // loading view; its rows then take touches while the reply is awaited, and the reply's
    // list replaces them.
    void theCacheIsRestoredOffTheUiThread()
    {
        WorkProbe probe;
        probe.hold(CompetitionsViewController::kCacheLabel);
        QJsonArray cached;
        for (int id = 1; id <= 300; ++id)
            cached.append(competition(id));
        Documents::write(CompetitionsViewController::cacheFileName(), QJsonDocument(cached).toJson());
        // The held reply keeps the request open while the cache is restored. The row count then
        // tells the lists apart: 300 rows are the cache, 1 row is the reply.
        m_service.setReply(QStringLiteral("match_list"), listReply({competition(1000)}).held());
        showTab();
        QTRY_COMPARE_WITH_TIMEOUT(probe.waiting(), 1, 20000);
        QCoreApplication::processEvents();
        QCOMPARE(rows(), 0);
        // The cache read and the request are both under way here, yet a single loading view stands
        // for the two.
        QCOMPARE(m_window->findChildren<LoadingView *>().size(), 1);
        probe.release();
        QTRY_COMPARE_WITH_TIMEOUT(rows(), 300, 20000);
        QVERIFY(m_window->findChildren<LoadingView *>().isEmpty()); // while the reply is still awaited
        // Releases the held reply; from here on the reply's single competition has to take the
        // place of the 300 cached ones.
        m_service.sendDelayedNow();
        QTRY_COMPARE_WITH_TIMEOUT(rows(), 1, 20000);
        QVERIFY(m_window->findChildren<LoadingView *>().isEmpty());
        QCOMPARE(probe.offMain(CompetitionsViewController::kCacheBuiltLabel), 1);
        QCOMPARE(probe.onMain(CompetitionsViewController::kCacheBuiltLabel), 0);
    }

    // A reply's list shown before the cache is read is the newer word: the cache is dropped.
    // The reply also holds a competition not shown yet, which the file it rewrites keeps as
    // sent: a read let go after the reply, of either file, would show two rows.
    void aListShownBeforeTheCacheIsReadStays()
    {
        WorkProbe probe;
        probe.hold(CompetitionsViewController::kCacheLabel);
        Documents::write(CompetitionsViewController::cacheFileName(),
                         QJsonDocument(QJsonArray{competition(7), competition(8)}).toJson());
        QJsonObject upcoming = competition(9);
        upcoming.insert(QStringLiteral("show_at"), int(kNow + 86400));
        m_service.setReply(QStringLiteral("match_list"), listReply({competition(1), upcoming}));
        showTab();
        // The cache read is still held at this point, so this row can come only from the reply:
        // showing a reply does not wait for the cache.
        QTRY_COMPARE_WITH_TIMEOUT(rows(), 1, 20000);
        // Order matters: let the read go, wait until the background work is done, then deliver
        // what it posted to the UI thread. Checking earlier would pass even if the cache were
        // about to replace the list.
        probe.release();
        BackgroundWork::waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(rows(), 1);
        QCOMPARE(tab()->competitions()->front()->matchID(), 1);
        QVERIFY(m_window->findChildren<LoadingView *>().isEmpty());
    }

    void sampleTitlesOfStackedMarksAreShownCut_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("320") << 320;
        QTest::newRow("375") << 375;
    }
    void sampleTitlesOfStackedMarksAreShownCut()
    {
        // The sample list with each human text one letter carrying 800,000 marks: every
        // card in sight shows its texts cut.
        QFETCH(int, width);
        // Replaces the 320x568 set in init(), before the tab is shown, so the cards are laid out
        // at the tested width from the start.
        m_window->setScreenSize(QSize(width, width == 320 ? 568 : 667));
        QJsonArray info;
        for (const QJsonValue &value : StackedMarks::stackedFixture(QStringLiteral("match_list.json"))["info"].toArray()) {
            QJsonObject entry = value.toObject();
            // Running now, shown since a week.
            entry["start_time"] = int(kNow - 604800);
            entry["show_at"] = int(kNow - 604800);
            // 1,209,600 seconds are 14 days. Tying all three times to kNow keeps the entries
            // running under the standing clock, whatever dates the sample file holds.
            entry["end_time"] = int(kNow + 1209600);
            info.append(entry);
        }
        // The wait for rows and the loop below count on three entries, so a changed sample file is
        // noticed here first.
        QCOMPARE(info.size(), 3);
        m_service.setReply(QStringLiteral("match_list"), listReply(info));
        showTab();
        QTRY_COMPARE(rows(), 3);
        QCoreApplication::processEvents();
        for (int row = 0; row < 3; ++row) {
            // Cards exist only for rows in sight, so a row further down may give null or a hidden
            // card and is passed over.
            QWidget *card = tab()->tableView()->cellForRow({0, row});
            if (card && card->isVisible())
                QVERIFY2(StackedMarks::shownCutTexts(card) >= 1, qPrintable(QString::number(row)));
        }
        // The loop skips cards out of sight and would pass with none at all; this total makes sure
        // that cut texts really are on show.
        QVERIFY(StackedMarks::shownCutTexts(tab()) >= 2);
        grabForEyes(m_window.get(), QStringLiteral("competitions-stacked-%1").arg(width));
    }

    void lastCardClearsTheTabBar_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("320x568") << QSize(320, 568);
        QTest::newRow("375x667") << QSize(375, 667);
        QTest::newRow("414x736") << QSize(414, 736);
    }
    void lastCardClearsTheTabBar()
    {
        // Scrolled to the end, the last card's time, members and trophy show above the tab bar.
        QFETCH(QSize, screen);
        m_window->setScreenSize(screen);
        QJsonArray info;
        // Eight rows are longer than each of the screens: at 320 wide they take 8 * 123 = 984
        // against a height of 568, at 414 wide 8 * 159 = 1272 against 736. The list therefore has
        // to be scrolled to reach the last card.
        for (int id = 1; id <= 8; ++id)
            info.append(competition(id));
        m_service.setReply(QStringLiteral("match_list"), listReply(info));
        showTab();
        QTRY_COMPARE(rows(), 8);
        TableView *table = tab()->tableView();
        // The home screen's first question stands over every tab until it is answered.
        if (auto *consent = m_window->findChild<AlertView *>()) {
            // The question is answered by its button as a user would do it, because while it
            // stands it would take the drag meant for the table.
            for (auto *button : consent->findChildren<QPushButton *>())
                if (button->text() == QStringLiteral("接受"))
                    FINGER_TAP(button);
        }
        // Looks the alert up anew on each try, and accepts both an alert that is gone and one that
        // is merely hidden.
        QTRY_VERIFY(!m_window->findChild<AlertView *>() || !m_window->findChild<AlertView *>()->isVisible());
        pullUp(table, m_window.get());
        QVERIFY(!table->isDragging());
        // Computed from the screen height and then compared with the bar's real position, so the
        // card check below rests on where the bar actually stands.
        const int barTop = screen.height() - GWTabBar::kHeight;
        QCOMPARE(m_shell->tabs->tabBar()->mapTo(m_window.get(), QPoint(0, 0)).y(), barTop);
        // Rows count from 0, so 7 is the last of the eight.
        const QWidget *last = table->cellForRow({0, 7});
        QVERIFY(last && last->isVisible());
        // Brought into window coordinates, the same ones barTop is given in.
        const QRect onScreen(last->mapTo(m_window.get(), QPoint(0, 0)), last->size());
        // QRect::bottom() is the last row of pixels inside the rectangle, top + height - 1. A card
        // ending directly above the bar has bottom barTop - 1 and passes; one pixel lower fails.
        QVERIFY2(onScreen.bottom() < barTop, qPrintable(QString::number(onScreen.bottom())));
        QVERIFY(onScreen.top() >= table->mapTo(m_window.get(), QPoint(0, 0)).y());
        grabForEyes(m_window.get(), QStringLiteral("competitions-end-%1").arg(screen.width()));
    }

    void showFromTimeFiltersTheListButNotTheCache()
    {
        // The clock stands at kNow + 0.4. The entry due at kNow + 1 is already listed and the one
        // due at kNow + 2 is not, which pins the limit between 0.6 and 1.6 seconds ahead.
        QJsonObject soon = competition(1);
        soon.insert("show_at", int(kNow + 1));
        QJsonObject later = competition(2);
        later.insert("show_at", int(kNow + 2));
        m_service.setReply(QStringLiteral("match_list"), listReply({soon, later}));
        showTab();
        QTRY_COMPARE(rows(), 1);
        QCOMPARE(tab()->competitions()->front()->matchID(), 1);
        QCOMPARE(QJsonDocument::fromJson(cacheFile()).array().size(), 2);

        // The next launch restores both, unfiltered, until its first reply.
        m_service.setReply(QStringLiteral("match_list"), TestService::Reply::json({{"code", 0}, {"msg", "no"}}));
        // A second window with its own shell plays the next launch. It finds the cache file
        // written above, and the refused reply keeps any new list from replacing what it restores.
        Window next;
        const ShellFixture shell(next);
        shell.tabs->setSelectedIndex(1);
        QTRY_COMPARE(shell.competitions->tableView()->numberOfRows(0), 2);
    }

    void reloadsOnlyAfterAnHour()
    {
        m_service.setReply(QStringLiteral("match_list"), listReply({competition(1)}));
        showTab();
        QTRY_COMPARE(rows(), 1);
        // 59 minutes are 3540 seconds, still within the hour. The later two minutes add to them,
        // 3660 seconds since the load, and bring the second request.
        reappearAfter(59 * 60);
        // Whatever the showing began has been answered and let go: a reload would be among it.
        QTRY_COMPARE(begunRequests(), 0);
        QCOMPARE(requests().size(), 1);
        reappearAfter(2 * 60);
        QTRY_COMPARE(requests().size(), 2);
    }

    void failuresLeaveTheListAndRetryOnTheNextAppearance()
    {
        // The cached competition has the id 7, which none of the replies below contains, so it
        // shows that the list on screen is still the restored one.
        Documents::write(CompetitionsViewController::cacheFileName(), QJsonDocument(QJsonArray{competition(7)}).toJson());
        m_service.setReply(QStringLiteral("match_list"), TestService::Reply::httpError(502));
        showTab();
        QTRY_VERIFY(Toast::current(m_window.get()));
        QCOMPARE(Toast::current(m_window.get())->text(), QStringLiteral("网络连接失败，请检查网络稍后重试"));
        QTRY_COMPARE(rows(), 1);
        // A failed load leaves the update time at 0, which is why the next appearance, just one
        // second later, asks again without waiting for the hour.
        QCOMPARE(tab()->updateTime(), 0.0);
        QTRY_VERIFY(m_window->findChildren<LoadingView *>().isEmpty());
        // A refused reply and one whose "info" is no list change nothing either.
        m_service.setReply(QStringLiteral("match_list"), TestService::Reply::json({{"code", 0}, {"msg", "no"}}));
        reappearAfter(1);
        QTRY_COMPARE(requests().size(), 2);
        QTRY_COMPARE(begunRequests(), 0); // the reply handled
        QCOMPARE(tab()->updateTime(), 0.0);
        // This reply is accepted through its "rule" 0, but "info" is an object. Such a reply moves
        // the update time and still leaves the list as it was.
        m_service.setReply(QStringLiteral("match_list"),
                           TestService::Reply::json({{"rule", 0}, {"info", QJsonObject{{"mid", 1}}}}));
        reappearAfter(1);
        // The clock started at kNow + 0.4 and has been advanced twice by one second.
        QTRY_COMPARE(tab()->updateTime(), kNow + 2.4);
        QCOMPARE(rows(), 1);
        QCOMPARE(tab()->competitions()->front()->matchID(), 7);
        // A malformed "info" is not taken for an empty list, which would have brought up the
        // reminder.
        QVERIFY(tab()->remindView()->isHidden());
    }

    void badCacheFilesRestoreNothing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("corrupt") << QByteArray("[{\"mid\": 1,");
        QTest::newRow("not a list") << QByteArray(R"({"mid": 1})");
        QTest::newRow("elements not objects") << QByteArray(R"([1, "x", null])");
    }

    void badCacheFilesRestoreNothing()
    {
        QFETCH(QByteArray, file);
        Documents::write(CompetitionsViewController::cacheFileName(), file);
        // The refused reply brings no list, so any rows counted below can come only from the cache
        // file.
        m_service.setReply(QStringLiteral("match_list"), TestService::Reply::json({{"code", 0}, {"msg", "no"}}));
        showTab();
        // Elements that are not objects are competitions with nothing set: never a crash.
        const int expected = file.startsWith("[1") ? 3 : 0;
        // The read has to be over before the rows are counted; otherwise the expected 0 would be
        // met simply because nothing had been restored yet.
        BackgroundWork::waitForDone();
        QTRY_VERIFY(m_window->findChildren<LoadingView *>().isEmpty());
        QCOMPARE(rows(), expected);
    }

    void pullDownStopsTheLoadingView()
    {
        // While the reply is held the request stays open, which keeps the loading view up long
        // enough to be counted.
        m_service.setReply(QStringLiteral("match_list"), listReply({competition(1)}).held());
        showTab();
        QCOMPARE(m_window->findChildren<LoadingView *>().size(), 1);
        QTRY_COMPARE(requests().size(), 1);
        // Set for the requests still to come; the one already waiting is answered by the release
        // on the next line.
        m_service.setReply(QStringLiteral("match_list"), listReply({competition(1)}));
        m_service.sendDelayedNow();
        QTRY_VERIFY(m_window->findChildren<LoadingView *>().isEmpty());
        // Calls the pull-down handler directly instead of dragging. The refresh state is set at
        // once, while the request reaches the service only later.
        tab()->headerRereshing();
        QVERIFY(tab()->isRefresh());
        QCOMPARE(requests().size(), 1); // not yet arrived
        QTRY_COMPARE(requests().size(), 2);
        QVERIFY(m_window->findChildren<LoadingView *>().isEmpty());
        // 3601 seconds exceed the hour, so this appearance reloads by itself. After the pull-down
        // even such a load goes without the loading view.
        reappearAfter(3601);
        QTRY_COMPARE(requests().size(), 3);
        QVERIFY(m_window->findChildren<LoadingView *>().isEmpty());
    }

    void loginEmptiesTheListAndLoads()
    {
        m_service.setReply(QStringLiteral("match_list"), listReply({competition(1), competition(2)}));
        showTab();
        QTRY_COMPARE(rows(), 2);
        // Another member signs in: the login empties the cache, the tab its list.
        ZRTcacheUntil::removeCashsData();
        // Reply and member are changed before the notification is posted, because posting it
        // starts the load, which must carry user 43 and get the empty list.
        m_service.setReply(QStringLiteral("match_list"), listReply({}));
        signIn(43);
        NotificationCenter::defaultCenter().post(QStringLiteral("notification_login_success"));
        // Checked without waiting: the list is dropped while the notification is being delivered,
        // before any reply for the new member can arrive.
        QVERIFY(!tab()->competitions());
        QCOMPARE(rows(), 0);
        QTRY_COMPARE(requests().size(), 2);
        QCOMPARE(requests().last().field(QStringLiteral("user_id")),
                 QStringLiteral("43"));
        // The empty list accepted for the new member brings up the reminder and, as checked below,
        // leaves no cache file behind.
        QTRY_VERIFY(!tab()->remindView()->isHidden());
        QCOMPARE(rows(), 0);
        QVERIFY(!Documents::exists(CompetitionsViewController::cacheFileName()));
    }

    void logoutLeavesNothingForTheNextLaunch()
    {
        m_service.setReply(QStringLiteral("match_list"), listReply({competition(1)}));
        showTab();
        // Waits until the file exists, so that the clearing below has something to remove and no
        // late write can bring it back.
        QTRY_VERIFY(Documents::exists(CompetitionsViewController::cacheFileName()));
        QVERIFY(ZRTcacheUntil::shareCaheUntil().clearUserHistoryData());
        AppDelegate::instance().setUserInfo(nullptr);
        Window next;
        const ShellFixture shell(next);
        shell.tabs->setSelectedIndex(1);
        QCOMPARE(shell.competitions->tableView()->numberOfRows(0), 0);
        // Nobody signed in: no request.
        QCOMPARE(requests().size(), 1);
    }

    // An empty screen means that the tap opens nothing, an empty event that none is expected. The
    // start is tested on both sides of the clock's kNow + 0.4: offset 1 is still to come, offset 0
    // has begun.
    void routing_data()
    {
        QTest::addColumn<int>("startOffset");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("event");
        QTest::newRow("starts next second") << 1 << 3 << 1 << 0 << "CompetitionsNoBeginViewController" << "";
        // Started, and of a type and way that would open the personal goal screen, so the status
        // alone decides here.
        QTest::newRow("status not 3") << -60 << 2 << 2 << 0 << "CompetitionsNoBeginViewController" << "";
        // For type 0 the way does not matter, which the otherwise unused value 5 shows.
        QTest::newRow("standard") << -60 << 3 << 0 << 5 << "RankViewController" << "";
        QTest::newRow("national, starts this second")
            << 0 << 3 << 1 << 0 << "RankListViewController" << "ID_GO_NEW_NATIONAL_MATCH_OPEN";
        QTest::newRow("person attainment")
            << -60 << 3 << 2 << 0 << "PersonGoalViewController" << "ID_GO_NEW_PERSON_STANDARD_MATCH_OPEN";
        QTest::newRow("person mileage")
            << -60 << 3 << 2 << 1 << "PersonMileageViewController" << "ID_GO_NEW_PERSON_MILEAGE_MATCH_OPEN";
        QTest::newRow("team attainment")
            << -60 << 3 << 3 << 0 << "TeamGoalViewController" << "ID_GO_NEW_TEAM_STANDARD_MATCH_OPEN";
        QTest::newRow("team mileage")
            << -60 << 3 << 3 << 1 << "TeamMileageViewController" << "ID_GO_NEW_TEAM_MILEAGE_MATCH_OPEN";
        QTest::newRow("person, way 2") << -60 << 3 << 2 << 2 << "" << "";
        QTest::newRow("kind 4") << -60 << 3 << 4 << 0 << "" << "";
    }

    void routing()
    {
        QFETCH(int, startOffset);
        QFETCH(int, status);
        QFETCH(int, type);
        QFETCH(int, way);
        QFETCH(QString, screen);
        QFETCH(QString, event);
        m_service.setReply(QStringLiteral("match_list"),
                           listReply({competition(9, startOffset, status, type, way)}));
        showTab();
        QTRY_COMPARE(rows(), 1);
        auto *nav = tab()->navigationController();
        bool eventBeforePush = false;
        // Looks at the recorded events at the moment the navigation stack changes, which shows
        // whether the event was already recorded when the screen was pushed.
        connect(nav, &NavigationController::viewControllersChanged, this, [&] {
            for (const AnalyticsKit::Call &call : AnalyticsKit::instance().calls())
                eventBeforePush = eventBeforePush || call.name == event;
        });
        // Drops the events recorded while the tab was shown, so that those seen from here on come
        // from the tap.
        AnalyticsKit::instance().clear();
        QTest::mouseClick(tab()->tableView()->cellForRow({0, 0}), Qt::LeftButton);
        QVERIFY(!tab()->tableView()->indexPathForSelectedRow().isValid());
        if (screen.isEmpty()) {
            QCOMPARE(nav->viewControllers().size(), 1);
            QVERIFY(AnalyticsKit::instance().calls().isEmpty());
            return;
        }
        QCOMPARE(nav->viewControllers().size(), 2);
        ViewController *opened = nav->viewControllers().last();
        QCOMPARE(opened->objectName(), screen);
        auto *hub = qobject_cast<RankListViewController *>(opened);
        // The ranking hub is cast to its own class to reach its match; the other screens are
        // reached through MatchViewController.
        const MatchInfoPtr match = hub ? hub->match() : qobject_cast<MatchViewController *>(opened)->match();
        QCOMPARE(match->matchID(), 9);
        // Checked before the pop below, which changes the stack again at a time when the event has
        // long been recorded.
        QVERIFY(!eventBeforePush);
        const QList<AnalyticsKit::Call> calls = AnalyticsKit::instance().calls();
        // Both sides are booleans: with an event expected it must be the last call, and without
        // one the last call, if there is any, must not have an empty name.
        QCOMPARE(calls.size() > 0 && calls.last().name == event, !event.isEmpty());
        // The opened screen hides the tab bar; the tab shows it again when it comes back.
        QVERIFY(m_shell->tabs->isTabBarHidden());
        nav->popViewController(false);
        QVERIFY(!m_shell->tabs->isTabBarHidden());
    }

    void pendingUploadAsksTheHomeScreen()
    {
        // A step waits in the store (an empty day map is never sent), and upDataString
        // matches the day map: nothing is sent.
        const QString now = Clock::current()->now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        serviceHoldsNothing();
        UtilDevice::sharedUtilDevice().addStepPeriodWithStartTime(now, now, 1, QStringLiteral("ZRT-1"));
        // Taken again after the step was added, since the text set in init() does not contain it
        // and would make the upload look pending.
        AppDelegate::instance().setUpDataString(UtilDevice::sharedUtilDevice().getPedometerDataForServer());
        showTab();
        // Every request the showing began has been answered and let go.
        QTRY_COMPARE(begunRequests(), 0);
        QCOMPARE(requests(QStringLiteral("upload_pace")).size(), 0);
        // Without the accepted text (a new launch) the home screen is asked to upload.
        AppDelegate::instance().setUpDataString({});
        // Two seconds are far below the hour after which the list reloads, so the upload does not
        // depend on a new "match_list" request.
        reappearAfter(2);
        QTRY_COMPARE(requests(QStringLiteral("upload_pace")).size(), 1);
    }

private:
    // Members are destroyed in reverse order, so the shell goes before its window, and both before
    // the clock, the service and the environment, even where cleanup() has not reset them.
    TestEnv m_env;
    TestService m_service;
    std::unique_ptr<ScopedManualClock> m_clock;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<ShellFixture> m_shell;
};

// The class with Q_OBJECT is defined in this source file, not in a header, so the generated moc
// code has to be included at its end.
KORVANE_TEST_MAIN(TestCompetitionsViewController)
#include "tst_competitionsviewcontroller.moc"
