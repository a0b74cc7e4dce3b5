/*
 * Drives the points history, the winners list, the prize rules page and the plate through their
 * own code, with replies queued in a test service and time set by a manual clock. The list tests
 * share one order: queue the reply, open the screen or start a refresh, wait for the numbered
 * request and for loading to end, then read rows, cursor and the "next" field the request carried.
 * Holding a background job or a reply lets a test look at the state in between. The plate tests
 * need neither service nor window, only a host widget and, where it runs, the clock.
 */
#include "competitions/views/roundedimageview.h"
#include "me/points/cursorlistviewcontroller.h"
#include "me/points/prizelistviewcontroller.h"
#include "shell/kit/fqmorebutton.h"
#include "me/points/prizeplateview.h"
#include "me/points/prizeruleviewcontroller.h"
#include "platform/config.h"
#include "me/points/scorehistoryviewcontroller.h"
#include "support/manualclock.h"
#include "platform/notificationcenter.h"
#include "support/fingerdrag.h"
#include "support/fingertap.h"
#include "platform/ui/outsidetext.h"
#include "platform/ui/drawntext.h"
#include "shell/ui/loadingview.h"
#include "support/stackedmarks.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/workprobe.h"

#include "pointsfixture.h"
#include "shell/util/util.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QtMath>

using namespace std::chrono_literals;

namespace {

// Builds a "score_record" reply whose cursor is given apart from its rows, so a test can pair an
// empty page with a new cursor. Odd ids cost 10 points and even ids earn 20: {9, 8} gives -10 and
// +20. The "desc" carries the id, which lets a test tell one built row from another.
QByteArray historyPage(const QString &next, const QList<int> &ids)
{
    QJsonArray list;
    for (int id : ids)
        list.append(QJsonObject{{"id", id}, {"record_time", 1797206700}, {"score", id % 2 ? -10 : 20},
                                {"desc", QStringLiteral("记录%1").arg(id)}, {"award", ""}});
    return QJsonDocument(QJsonObject{{"rule", 0}, {"info", QJsonObject{{"next", next}, {"list", list}}}})
        .toJson(QJsonDocument::Compact);
}

// Builds a "lottery_record" reply. Here "info" is the list itself and no cursor is sent, so the
// screen takes its next cursor from the last row: ids {31, 30, 28} lead to "28".
QByteArray winnersPage(const QList<int> &ids)
{
    QJsonArray list;
    for (int id : ids)
        list.append(QJsonObject{{"id", id}, {"name", QStringLiteral("人%1").arg(id)}, {"date_at", 1797206700},
                                {"icon", "u.png"}, {"prizeName", "杯"}});
    return QJsonDocument(QJsonObject{{"rule", 0}, {"info", list}}).toJson(QJsonDocument::Compact);
}

// The prize the winners screen is opened for. Its competition id "12" is what winnersPaging
// expects back as the request's "mid", and its name is what the header shows; tests that need
// another name change it on the returned object before handing it over.
ScorePrizeRef firstPrize()
{
    auto p = std::make_shared<ScorePrizeModel>();
    p->competion_id = QStringLiteral("12");
    p->matchName = QStringLiteral("秋季万步行");
    return p;
}

} // namespace

/// The points history and the winners list: their rows, their cursors and their pulls;
/// and the lucky plate's run in virtual time.
class TestPointsLists : public QObject
{
    Q_OBJECT
private:
    // Built with the test object, so it is in place before the first slot runs and stays for all
    // of them.
    TestEnv m_env;

    // Queues the first page before opening the screen, since opening is what sends the request.
    // Returns the same screen, typed, or null when no request came, so callers check the result
    // before reading rows from it.
    template<typename Screen>
    Screen *openList(PointsFixture &f, const QString &func, const QByteArray &first, Screen *screen)
    {
        f.reply(func, first);
        f.open(screen);
        if (!f.waitFor(func))
            return nullptr;
        // Lets events already posted run, so that callers find the first page's rows in the table.
        QCoreApplication::processEvents();
        return screen;
    }

    /// Waits until @p count requests for @p func have come and the list has applied the last.
    static bool waitForPage(PointsFixture &f, CursorListViewController *screen, const QString &func, int count)
    {
        // The count is the total since the fixture began, with the first page as number 1, so the
        // first refresh waits for 2. The request is awaited before loading() is read: in the other
        // order a list that has not yet started would pass as finished.
        return f.waitFor(func, count) && TestWait::until([screen] { return !screen->loading(); });
    }

private Q_SLOTS:
    // Runs after each test function and each data row, when that test's local fixture is already
    // gone. The signed-in member sits in an application-wide object and would otherwise still be
    // there for the next test.
    void cleanup()
    {
        AppDelegate::instance().setUserInfo(nullptr);
        // Deferred deletes normally wait for an event loop to take them up; sending them here ends
        // those objects before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each row spoils at most one figure, score or time, and leaves the other valid. That is why
    // historyRows can expect a count of exactly 1 in the warning.
    void historyRows_data()
    {
        QTest::addColumn<QJsonValue>("score");
        QTest::addColumn<QString>("award");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QJsonValue>("time");
        QTest::addColumn<QString>("timeShown");
        // 08:05 on 14 December 2026 in Shanghai. The test's clock stands at 09:00 the same day, so
        // the row shows hours and minutes rather than a date.
        const QJsonValue today(1797206700);
        QTest::newRow("spent -100") << QJsonValue(-100) << QString() << "-100" << "#20c1d7" << today << "08:05";
        QTest::newRow("earned 30 with a prize") << QJsonValue(30) << "水杯" << "+30" << "#f35a5a" << today << "08:05";
        // Numbers sent as text count like plain ones, sign included: "5" shows as "+5" and "-5"
        // keeps its minus and the colour of spent points.
        QTest::newRow("earned as text") << QJsonValue("5") << QString() << "+5" << "#f35a5a" << today << "08:05";
        QTest::newRow("spent as text") << QJsonValue("-5") << QString() << "-5" << "#20c1d7" << today << "08:05";
        QTest::newRow("time as text") << QJsonValue(7) << QString() << "+7" << "#f35a5a" << QJsonValue("1797206700") << "08:05";
        // Figures that are no points or no time show the empty form, never the reply's text.
        QTest::newRow("empty score") << QJsonValue("") << QString() << "--" << "#f35a5a" << today << "08:05";
        // A refused score takes the colour of earned points, as the colour column states for each
        // "--" score.
        QTest::newRow("letters") << QJsonValue("abc") << QString() << "--" << "#f35a5a" << today << "08:05";
        QTest::newRow("digits then letters") << QJsonValue("12abc") << QString() << "--" << "#f35a5a" << today << "08:05";
        QTest::newRow("huge number") << QJsonValue(1e300) << QString() << "--" << "#f35a5a" << today << "08:05";
        // 2147483648 is one more than the largest 32-bit int, 2147483647, so it must be refused
        // rather than wrap to a negative score.
        QTest::newRow("past int") << QJsonValue("2147483648") << QString() << "--" << "#f35a5a" << today << "08:05";
        // A fraction is refused whole, not rounded to 2 or 3.
        QTest::newRow("fraction") << QJsonValue(2.5) << QString() << "--" << "#f35a5a" << today << "08:05";
        QTest::newRow("list") << QJsonValue(QJsonArray{5}) << QString() << "--" << "#f35a5a" << today << "08:05";
        QTest::newRow("time of letters") << QJsonValue(30) << QString() << "+30" << "#f35a5a" << QJsonValue("abc") << "--";
        QTest::newRow("negative time") << QJsonValue(30) << QString() << "+30" << "#f35a5a" << QJsonValue(-5) << "--";
        // 10^15 seconds is some thirty million years, far past the last four-digit year, so a date
        // made from it would not fit the label's forms.
        QTest::newRow("time past year 9999") << QJsonValue(30) << QString() << "+30" << "#f35a5a" << QJsonValue(1e15) << "--";
    }
    // Opens the history on a single-row page and checks the row's texts, its colours and its
    // height against the same text measurement the screen uses.
    void historyRows()
    {
        QFETCH(QJsonValue, score);
        QFETCH(QString, award);
        QFETCH(QString, shown);
        QFETCH(QString, colour);
        QFETCH(QJsonValue, time);
        QFETCH(QString, timeShown);
        // An expected message that never comes fails the test, so this also proves that the
        // refusal is logged. It has to be set before the reply is read, and only for the rows that
        // hold a bad figure.
        if (shown == QStringLiteral("--") || timeShown == QStringLiteral("--"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^score_record reply: 1 figure\\(s\\) refused")));
        PointsFixture f;
        QVERIFY(f.start(10, QSize(320, 568)));
        // Fixes "now" before the row is built, since the form of the time depends on the current
        // day: 08:05 is 55 minutes ago here.
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Asia/Shanghai")));
        const QByteArray page = QJsonDocument(QJsonObject{
            {"rule", 0},
            {"info", QJsonObject{{"next", "-1"},
                                 {"list", QJsonArray{QJsonObject{{"id", 1}, {"record_time", time}, {"score", score},
                                                                 {"desc", "步数奖励"}, {"award", award}}}}}}}).toJson();
        auto *screen = openList(f, QStringLiteral("score_record"), page, new ScoreHistoryViewController);
        QVERIFY(screen);
        auto *cell = qobject_cast<ScoreHistoryTableViewCell *>(screen->tableView()->cellForRow({0, 0}));
        QVERIFY(cell);
        auto *scoreLabel = cell->findChild<QLabel *>(QStringLiteral("scoreLabel"));
        QCOMPARE(scoreLabel->text(), shown);
        QVERIFY(scoreLabel->styleSheet().contains(colour));
        // The type label follows the score's colour, so both are checked against the same value.
        QVERIFY(cell->findChild<QLabel *>(QStringLiteral("typeLabel"))->styleSheet().contains(colour));
        QCOMPARE(cell->findChild<QLabel *>(QStringLiteral("timeLabel"))->text(), timeShown);
        auto *awardLabel = cell->findChild<QLabel *>(QStringLiteral("awardLabel"));
        QCOMPARE(awardLabel->text(), award.isEmpty() ? QString() : QStringLiteral("抽中:%1").arg(award));
        // The description wraps at the screen width less 170, which is 150 at 320. The award text
        // is measured at the same 150.
        const int descHeight = qCeil(Util::getHeightWithText(QStringLiteral("步数奖励"), 12, 320 - 170));
        // Height is the description plus 28, and the award's height only when there is an award.
        // The measured heights are rounded up one by one, so rounding their sum instead could
        // differ by a pixel.
        const int expected = descHeight + 28
                             + (award.isEmpty() ? 0 : qCeil(Util::getHeightWithText(awardLabel->text(), 12, 150)));
        QCOMPARE(screen->tableView()->rectForRow({0, 0}).height(), expected);
    }

    // Every text of a row, a one-line entry's (its time too) or a prize's, is drawn inside
    // the row above its separator, each line within its label, at each width and time form.
    void historyRowTextsStayAboveTheSeparator_data()
    {
        // Three widths by four forms make twelve rows. Seen from 14 December 2026, the times fall
        // on the same day, on 30 November 2026 and on 9 October 2025, one for each form of the
        // time label.
        QTest::addColumn<int>("width");
        QTest::addColumn<qint64>("recordTime");
        QTest::addColumn<QString>("award");
        for (int width : {320, 375, 414}) {
            QTest::addRow("%d today", width) << width << qint64(1797206700) << QString();   // HH:mm
            QTest::addRow("%d this year", width) << width << qint64(1796000000) << QString(); // MM-dd
            QTest::addRow("%d last year", width) << width << qint64(1760000000) << QString(); // yyyy-MM-dd
            QTest::addRow("%d with a prize", width) << width << qint64(1797206700) << u"水杯"_qs;
        }
    }
    void historyRowTextsStayAboveTheSeparator()
    {
        QFETCH(int, width);
        QFETCH(qint64, recordTime);
        QFETCH(QString, award);
        PointsFixture f;
        QVERIFY(f.start(10, QSize(width, 667)));
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Asia/Shanghai")));
        const QByteArray page = QJsonDocument(QJsonObject{
            {"rule", 0},
            {"info", QJsonObject{{"next", "-1"},
                                 {"list", QJsonArray{QJsonObject{{"id", 1}, {"record_time", recordTime}, {"score", 20},
                                                                 {"desc", "步数奖励"}, {"award", award}}}}}}}).toJson();
        auto *screen = openList(f, QStringLiteral("score_record"), page, new ScoreHistoryViewController);
        QVERIFY(screen);
        auto *cell = qobject_cast<ScoreHistoryTableViewCell *>(screen->tableView()->cellForRow({0, 0}));
        QVERIFY(cell);
        const int separator = cell->findChild<QWidget *>(QStringLiteral("bottomImageView"))->y();
        // The separator is the row's last pixel line. Fixing that first lets the loop below use
        // its position as the lower limit for every text.
        QCOMPARE(separator, cell->height() - 1);
        // Goes through all labels of the cell, so a label added later is checked too; empty ones
        // are skipped, since they draw nothing that could cross the separator.
        for (QLabel *label : cell->findChildren<QLabel *>()) {
            if (label->text().isEmpty())
                continue;
            const QString name = label->objectName();
            // bottom() is the label's last pixel line, y + height - 1, so a strict "less than"
            // keeps the label off the separator itself.
            QVERIFY2(label->y() >= 0 && label->geometry().bottom() < separator, qPrintable(name));
            // A label can lie inside the row and still cut its own text, so the height the text
            // needs at the label's width is compared with the height the label has.
            const DrawnText::Layout drawn = DrawnText::layout(label->text(), label->font(), label->width());
            QVERIFY2(drawn.height <= label->height(),
                     qPrintable(u"%1: %2 drawn in %3"_qs.arg(name).arg(drawn.height).arg(label->height())));
        }
        // Makes a name from the data row's tag: "320 today" becomes points-history-320-today, so
        // the pictures of the twelve rows do not share a name.
        grabForEyes(&f.window, u"points-history-%1"_qs.arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
    }

    // The history's records are built off the UI thread, which goes on meanwhile.
    void historyRecordsAreBuiltOffTheUiThread()
    {
        WorkProbe probe;
        // The hold must be set before the screen opens, or the job could run through before the
        // test looks at the list.
        probe.hold(CursorListViewController::kRowsLabel);
        PointsFixture f;
        QVERIFY(f.start(10));
        QList<int> ids;
        for (int id = 500; id > 0; --id)
            ids << id;
        f.reply(QStringLiteral("score_record"), historyPage("-1", ids));
        auto *screen = new ScoreHistoryViewController;
        f.open(screen);
        // One job now waits at the hold: the reply has arrived and its rows are not built yet.
        QTRY_COMPARE_WITH_TIMEOUT(probe.waiting(), 1, 20000);
        // With the job still held the UI thread handles its events, and the list must stay empty
        // and loading. If the rows were built on this thread, the test could not go on to this
        // point.
        QCoreApplication::processEvents();
        QVERIFY(screen->dataArray().isEmpty());
        QVERIFY(screen->loading());
        probe.release();
        QTRY_COMPARE_WITH_TIMEOUT(screen->dataArray().size(), 500, 20000);
        // The ids run from 500 down to 1, so the last row being 1 shows that the order survived
        // the trip through the background job.
        QCOMPARE(screen->dataArray().constLast().desc, QStringLiteral("记录1"));
        // Both labels are counted on each side: one pass off the main thread and none on it, so a
        // second build on the UI thread would show up as well.
        QCOMPARE(probe.offMain(CursorListViewController::kRowsLabel), 1);
        QCOMPARE(probe.onMain(CursorListViewController::kRowsLabel), 0);
        QCOMPARE(probe.offMain(ScoreHistoryViewController::kRowsBuiltLabel), 1);
        QCOMPARE(probe.onMain(ScoreHistoryViewController::kRowsBuiltLabel), 0);
    }

    // 返回 stays in reach while a long list builds: leaving takes the screen's loading view
    // along, and the rows built for the screen gone are dropped.
    void backWhileTheListBuilds()
    {
        WorkProbe probe;
        probe.hold(CursorListViewController::kRowsLabel);
        PointsFixture f;
        QVERIFY(f.start(10, QSize(320, 568)));
        QList<int> ids;
        for (int id = 2000; id > 0; --id)
            ids << id;
        f.reply(QStringLiteral("score_record"), historyPage("-1", ids));
        // A QPointer turns null when its object is deleted, which is how the test later sees that
        // the screen is really gone.
        QPointer<ScoreHistoryViewController> screen = new ScoreHistoryViewController;
        f.openStack({screen});
        // The screen beneath the history, which a tap on the back button has to bring to the top
        // again.
        ViewController *below = f.nav->viewControllers().first();
        QTRY_COMPARE_WITH_TIMEOUT(probe.waiting(), 1, 20000);
        // Exactly one loading view, counted before leaving, so that the empty list after the tap
        // means it was taken away and not that it never came.
        QCOMPARE(LoadingView::onWindow(&f.window).size(), 1);
        grabForEyes(&f.window, QStringLiteral("points-history-loading-320"));
        FINGER_TAP(screen->findChild<QPushButton *>(QStringLiteral("backButton")));
        QCOMPARE(f.top(), below);
        QVERIFY(LoadingView::onWindow(&f.window).isEmpty());
        // The screen must be destroyed before the held job is released, otherwise the job would
        // still find its screen and the case under test would not arise.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!screen);
        probe.release();
        // Waits for the job to end, then runs whatever it posted to the UI thread, so a late
        // delivery to the deleted screen would happen before the checks below.
        BackgroundWork::waitForDone();
        QCoreApplication::processEvents();
        // The same label counts 1 in the test above, where the screen lives. Here it stays 0, so
        // the release after the screen's end never leads to that step.
        QCOMPARE(probe.offMain(ScoreHistoryViewController::kRowsBuiltLabel), 0);
        QVERIFY(LoadingView::onWindow(&f.window).isEmpty());
    }

    // Follows the cursor through six requests, which the counts given to waitForPage number. The
    // "next" fields sent are 0, 0, 0, 2, 3 and 0: refreshes from the top send "0", the others send
    // the cursor of the page before.
    void historyPaging()
    {
        PointsFixture f;
        QVERIFY(f.start(10, QSize(414, 736)));
        auto *screen = openList(f, QStringLiteral("score_record"), historyPage("2", {9, 8}), new ScoreHistoryViewController);
        QVERIFY(screen);
        QCOMPARE(screen->dataArray().size(), 2);
        QCOMPARE(screen->nextID(), QStringLiteral("2"));
        grabForEyes(&f.window, QStringLiteral("points-history-414"));

        // An empty first page keeps the rows and the cursor at "0".
        f.reply(QStringLiteral("score_record"), historyPage("9", {}));
        screen->headerRefresh();
        QVERIFY(waitForPage(f, screen, QStringLiteral("score_record"), 2));
        QCOMPARE(f.service.requestsFor(QStringLiteral("score_record")).last().field(QStringLiteral("next")), QStringLiteral("0"));
        QCOMPARE(screen->dataArray().size(), 2);
        // The empty page carried "9" as its cursor, and the list must not take it over: asking
        // from there would skip rows.
        QCOMPARE(screen->nextID(), QStringLiteral("0"));

        // Loads a full first page again, which moves the cursor from "0" back to "2" so that the
        // pull-up has a page to ask for.
        f.reply(QStringLiteral("score_record"), historyPage("2", {9, 8}));
        screen->headerRefresh();
        QVERIFY(waitForPage(f, screen, QStringLiteral("score_record"), 3));
        f.reply(QStringLiteral("score_record"), historyPage("3", {7}));
        pullUp(screen->tableView(), &f.window);
        QVERIFY(waitForPage(f, screen, QStringLiteral("score_record"), 4));
        QCOMPARE(f.service.requestsFor(QStringLiteral("score_record")).last().field(QStringLiteral("next")), QStringLiteral("2"));
        // The two rows of the first page plus the one from cursor "2": a pull-up appends and does
        // not replace.
        QCOMPARE(screen->dataArray().size(), 3);
        QVERIFY(!f.loading());
        // The load-more row is ready for the next page, which its tap brings.
        QCOMPARE(screen->moreButton()->text(), QStringLiteral("加载更多"));
        QVERIFY(screen->moreButton()->isEnabled());
        f.reply(QStringLiteral("score_record"), historyPage("-1", {6}));
        FINGER_TAP(screen->moreButton());
        QVERIFY(waitForPage(f, screen, QStringLiteral("score_record"), 5));
        QCOMPARE(f.service.requestsFor(QStringLiteral("score_record")).last().field(QStringLiteral("next")), QStringLiteral("3"));
        QCOMPARE(screen->dataArray().size(), 4);

        // After "-1" a pull-up sends nothing; a pull-down loads the first page again.
        pullUp(screen->tableView(), &f.window);
        // Lets outstanding answers finish before counting, so a request sent by mistake has its
        // chance to appear in the total, which must still be 5.
        QVERIFY(f.service.waitForAnswers());
        QCOMPARE(f.service.requestsFor(QStringLiteral("score_record")).size(), 5);
        QVERIFY(!screen->loading());
        f.reply(QStringLiteral("score_record"), historyPage("2", {20}));
        pullDown(screen->tableView(), &f.window);
        QVERIFY(waitForPage(f, screen, QStringLiteral("score_record"), 6));
        QCOMPARE(f.service.requestsFor(QStringLiteral("score_record")).last().field(QStringLiteral("next")), QStringLiteral("0"));
        // The four rows are replaced by the single new one, and the cursor "-1" no longer blocks
        // loading.
        QCOMPARE(screen->dataArray().size(), 1);
    }

    // Sends two overlapping requests and lets the older one answer last. Without the drop its rows
    // 7 and 6 would make five rows, and its cursor "3" would replace "2".
    void staleReplyDropped()
    {
        PointsFixture f;
        QVERIFY(f.start(10));
        auto *screen = openList(f, QStringLiteral("score_record"), historyPage("2", {9, 8}), new ScoreHistoryViewController);
        QVERIFY(screen);
        // A slow pull-up overtaken by a pull-down: only the pull-down's page shows.
        f.service.enqueueReply(QStringLiteral("score_record"),
                               TestService::Reply::text(historyPage("3", {7, 6}), "application/json").held());
        screen->footerRefresh();
        // Waits for the request alone. waitForPage would also wait for loading() to end, which
        // cannot happen while this reply is held.
        QVERIFY(TestWait::until([&] { return f.service.requestsFor(QStringLiteral("score_record")).size() == 2; }));
        f.reply(QStringLiteral("score_record"), historyPage("2", {19, 18, 17}));
        screen->headerRefresh();
        // Loading ends with the newer page even though the older reply is still out, so loading()
        // follows the latest request only.
        QVERIFY(waitForPage(f, screen, QStringLiteral("score_record"), 3));
        f.service.sendDelayedNow();
        QVERIFY(f.service.waitForAnswersAndTheirWork()); // the overtaken page has come, and its rows built
        QCOMPARE(screen->dataArray().size(), 3);
        QCOMPARE(screen->dataArray().first().scoreID, QStringLiteral("19"));
        QCOMPARE(screen->nextID(), QStringLiteral("2"));
        QVERIFY(!screen->loading());
    }

    // Pages the winners by row id, unlike the history with its cursor from the reply, and checks
    // the table's geometry once the rows are in. The rows grow from 3 to 5, drop to 2 and end at
    // 0.
    void winnersPaging()
    {
        PointsFixture f;
        QVERIFY(f.start(10, QSize(320, 568)));
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Asia/Shanghai")));
        auto *screen = new PrizeListViewController;
        // The prize is set before the screen opens, because the first request already needs its
        // competition id.
        screen->setPrizeModel(firstPrize());
        QVERIFY(openList(f, QStringLiteral("lottery_record"), winnersPage({31, 30, 28}), screen));
        const auto first = f.service.requestsFor(QStringLiteral("lottery_record")).first();
        QCOMPARE(first.field(QStringLiteral("mid")), QStringLiteral("12"));
        QCOMPARE(first.field(QStringLiteral("next")), QStringLiteral("0"));
        QCOMPARE(screen->nextID(), QStringLiteral("28"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("textLabel"))->text(), QStringLiteral("秋季万步行"));
        auto *cell = screen->tableView()->cellForRow({0, 0});
        QCOMPARE(cell->findChild<QLabel *>(QStringLiteral("timeLabel"))->text(), QStringLiteral("08:05"));
        // The header's band stays 12 points inside both edges; the avatars are round.
        const QWidget *band = screen->findChild<QWidget *>(QStringLiteral("bgView"));
        const QPoint bandLeft = band->mapTo(screen, QPoint(0, 0));
        QCOMPARE(bandLeft.x(), 12);
        // At 320 points wide the band therefore measures 296.
        QCOMPARE(bandLeft.x() + band->width(), screen->width() - 12);
        QCOMPARE(screen->width(), 320);
        const auto *photo = qobject_cast<const RoundedImageView *>(cell->findChild<QLabel *>(QStringLiteral("photoImageView")));
        QVERIFY(photo);
        QCOMPARE(photo->size(), QSize(30, 30));
        // Half of the 30-point side, which turns the rounded square into a circle.
        QCOMPARE(photo->cornerRadius(), 15.0);
        grabForEyes(&f.window, QStringLiteral("winners-320"));

        // An empty pull-up leaves rows and cursor; the next one asks after the same row.
        f.reply(QStringLiteral("lottery_record"), winnersPage({}));
        pullUp(screen->tableView(), &f.window);
        QVERIFY(waitForPage(f, screen, QStringLiteral("lottery_record"), 2));
        QCOMPARE(f.service.requestsFor(QStringLiteral("lottery_record")).last().field(QStringLiteral("next")), QStringLiteral("28"));
        QCOMPARE(screen->dataArr().size(), 3);
        QCOMPARE(screen->nextID(), QStringLiteral("28"));
        f.reply(QStringLiteral("lottery_record"), winnersPage({27, 25}));
        pullUp(screen->tableView(), &f.window);
        QVERIFY(waitForPage(f, screen, QStringLiteral("lottery_record"), 3));
        QCOMPARE(f.service.requestsFor(QStringLiteral("lottery_record")).last().field(QStringLiteral("next")), QStringLiteral("28"));
        QCOMPARE(screen->dataArr().size(), 5);
        // The cursor moves on to the last row of the page just added: 28 becomes 25.
        QCOMPARE(screen->nextID(), QStringLiteral("25"));
        // Header, rows and footer fill the table: both pulls have ended and the list rests at
        // its top, the band whole under the title bar; the pull-up is no row of its own.
        QVERIFY(!screen->tableView()->isDragging());
        QCOMPARE(screen->tableView()->numberOfRows(0), 5);
        QCOMPARE(screen->tableView()->contentOffset(), 0.0);
        QCOMPARE(screen->tableView()->contentInset(), 0.0);
        // With few rows the footer takes up the slack, so the content is as long as the table and
        // nothing is left to scroll.
        QCOMPARE(screen->tableView()->contentLength(), qreal(screen->tableView()->height()));
        QCOMPARE(band->mapTo(screen, QPoint(0, 0)).y(), 64 + 8);
        // 568 less twice 64 leaves 440, and five rows of 53 take 265, so the footer gets 175.
        QCOMPARE(screen->tableView()->rectForFooter(0).height(), 568 - 64 - 64 - 53 * 5);
        grabForEyes(&f.window, QStringLiteral("winners-320-second-page"));

        // A pull-down replaces every row; an empty first page empties the list.
        f.reply(QStringLiteral("lottery_record"), winnersPage({40, 39}));
        screen->headerRefresh();
        QVERIFY(waitForPage(f, screen, QStringLiteral("lottery_record"), 4));
        QCOMPARE(screen->dataArr().size(), 2);
        // Two rows leave 440 - 106 = 334. The footer must be worked out again when the number of
        // rows changes, or the shorter list would no longer fill the table.
        QCOMPARE(screen->tableView()->rectForFooter(0).height(), 334);
        f.reply(QStringLiteral("lottery_record"), winnersPage({}));
        screen->headerRefresh();
        QVERIFY(waitForPage(f, screen, QStringLiteral("lottery_record"), 5));
        // Differs from the history, which keeps its rows when the first page comes back empty.
        QCOMPARE(screen->dataArr().size(), 0);
    }

    void outsideTextsAreCutInThePointsRows()
    {
        // One letter carrying 100,000 combining marks froze each screen for seconds a layout, and
        // the rows measured it whole: the lines after it made them taller than what they show.
        const QString stacked = QStringLiteral("e") + QString(100000, QChar(0x0301)) + QStringLiteral("\nline").repeated(40);
        // What must remain of the long text: the letter, as many marks as the limit allows and an
        // ellipsis. None of the forty lines after it is left.
        const QString shown = QStringLiteral("e") + QString(OutsideText::kMaxMarksPerCharacter, QChar(0x0301)) + QChar(0x2026);
        PointsFixture f;
        QVERIFY(f.start(10, QSize(320, 568)));
        const QByteArray history = QJsonDocument(QJsonObject{
            {"rule", 0},
            {"info", QJsonObject{{"next", "-1"},
                                 {"list", QJsonArray{QJsonObject{{"id", 1}, {"record_time", 1797206700}, {"score", stacked},
                                                                 {"desc", stacked}, {"award", stacked}}}}}}}).toJson();
        auto *screen = openList(f, QStringLiteral("score_record"), history, new ScoreHistoryViewController);
        QVERIFY(screen);
        QWidget *row = screen->tableView()->cellForRow({0, 0});
        QVERIFY(row);
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("typeLabel"))->text(), shown);
        // The prefix comes on top of the cut text, so it does not use up any of the allowance.
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("awardLabel"))->text(), QStringLiteral("抽中:") + shown);
        // The same text as a score is no number, so it falls to the empty form instead of being
        // cut and shown.
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("scoreLabel"))->text(), QStringLiteral("--"));
        // A model that holds the short text from the start. Equal heights show that the row is
        // measured from the cut text; measured from the full one it would be forty lines taller.
        ScoreHistoryModel honest;
        honest.desc = shown;
        honest.award = shown;
        QCOMPARE(screen->tableView()->rectForRow({0, 0}).height(), ScoreHistoryTableViewCell::getCellHeightWithModel(honest, 320));
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("typeLabel"))->height(), qCeil(Util::getHeightWithText(shown, 12, 320 - 170)));

        // The winners screen gets the long text by two ways, the prize handed to it and the reply,
        // and both must be cut.
        auto prize = firstPrize();
        prize->matchName = stacked;
        auto *winners = new PrizeListViewController;
        winners->setPrizeModel(prize);
        const QByteArray page = QJsonDocument(QJsonObject{
            {"rule", 0},
            {"info", QJsonArray{QJsonObject{{"id", 3}, {"name", stacked}, {"date_at", 1797206700}, {"prizeName", stacked}}}}})
                                    .toJson();
        QVERIFY(openList(f, QStringLiteral("lottery_record"), page, winners));
        QCOMPARE(winners->findChild<QLabel *>(QStringLiteral("textLabel"))->text(), shown);
        row = winners->tableView()->cellForRow({0, 0});
        QVERIFY(row);
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("nameLabel"))->text(), shown);
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("prizeLabel"))->text(), shown);
    }

    void sampleListsOfStackedMarksAreShownCut()
    {
        // The sample points history and winners with each human text one letter carrying
        // 800,000 marks; the rows in sight show every one cut.
        PointsFixture f;
        QVERIFY(f.start(10, QSize(320, 568)));
        const QJsonObject history = StackedMarks::stackedFixture(QStringLiteral("score_record-0.json"));
        auto *screen = openList(f, QStringLiteral("score_record"), QJsonDocument(history).toJson(QJsonDocument::Compact),
                                new ScoreHistoryViewController);
        QVERIFY(screen);
        // The history counts its load-more row among the table's rows; the winners list below has
        // no such row and reports just 3.
        QCOMPARE(screen->tableView()->numberOfRows(0), 3 + 1); // and the row that loads more
        // Each row's description; the second row's prize too.
        QCOMPARE(StackedMarks::shownCutTexts(screen->tableView()->cellForRow({0, 0})), 1);
        QCOMPARE(StackedMarks::shownCutTexts(screen->tableView()->cellForRow({0, 1})), 2);
        QCOMPARE(StackedMarks::shownCutTexts(screen->tableView()->cellForRow({0, 2})), 1);
        grabForEyes(&f.window, QStringLiteral("points-history-stacked"));

        auto prize = firstPrize();
        prize->matchName = StackedMarks::stacked(prize->matchName);
        auto *winners = new PrizeListViewController;
        winners->setPrizeModel(prize);
        const QJsonObject page = StackedMarks::stackedFixture(QStringLiteral("lottery_record-0.json"));
        QVERIFY(openList(f, QStringLiteral("lottery_record"), QJsonDocument(page).toJson(QJsonDocument::Compact), winners));
        QCOMPARE(winners->tableView()->numberOfRows(0), 3);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(StackedMarks::shownCutTexts(winners->tableView()->cellForRow({0, r})), 2); // name and prize
        // Counted over the whole screen this gives 7, so a further uncounted cut text outside the
        // rows would fail here too.
        QCOMPARE(StackedMarks::shownCutTexts(winners), 1 + 3 * 2); // and the competition's name above
        grabForEyes(&f.window, QStringLiteral("winners-stacked"));
    }

    // The footer is 568 - 64 - 64 - 53 for each row, held at 0: 8 rows leave 440 - 424 = 16, while
    // 9 rows would give -37 and so show 0. The two sides of that step are what the middle rows
    // test.
    void footerHeight_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("footer");
        QTest::newRow("568, 2 rows") << 568 << 2 << 334;
        QTest::newRow("568, 8 rows") << 568 << 8 << 16;
        QTest::newRow("568, 9 rows") << 568 << 9 << 0;
        QTest::newRow("568, 40 rows: never below 0") << 568 << 40 << 0;
    }
    // Calls the static calculation directly, with no screen or window, so the limit can be tried
    // with row counts the paging test never reaches.
    void footerHeight()
    {
        QFETCH(int, height);
        QFETCH(int, rows);
        QFETCH(int, footer);
        QCOMPARE(PrizeListViewController::footerHeight(height, rows), footer);
    }

    // A winner's time shows as a day or a time only when the reply gives Unix seconds in
    // range; anything else is "--", never the first of January 1970.
    void winnerTimes_data()
    {
        QTest::addColumn<QByteArray>("dateAt");
        QTest::addColumn<QString>("shown");
        const QTimeZone sh("Asia/Shanghai");
        // Writes 08:05 Shanghai time on the given day as Unix seconds in plain digits, ready to be
        // placed in the JSON text of the reply.
        const auto at = [&sh](QDate day) {
            return QByteArray::number(QDateTime(day, QTime(8, 5), sh).toSecsSinceEpoch());
        };
        QTest::newRow("today") << at(QDate(2026, 12, 14)) << "08:05";
        QTest::newRow("an earlier day") << at(QDate(2026, 3, 1)) << "03-01";
        // Day and month only, even for another year; the history's rows use a form with the year
        // for that case.
        QTest::newRow("an earlier year") << at(QDate(2024, 3, 1)) << "03-01";
        QTest::newRow("as a text") << "\"" + at(QDate(2026, 3, 1)) + "\"" << "03-01";
        QTest::newRow("negative") << QByteArray("-5") << "--";
        QTest::newRow("10^15") << QByteArray("1000000000000000") << "--";
        QTest::newRow("1e300") << QByteArray("1e300") << "--";
        QTest::newRow("abc") << QByteArray(R"("abc")") << "--";
        QTest::newRow("12abc") << QByteArray(R"("12abc")") << "--";
        QTest::newRow("a date's text") << QByteArray(R"("2026-03-01")") << "--";
        // 10 << 20 is 10,485,760 digits. Every character is a digit, so only the size of the value
        // can rule it out.
        QTest::newRow("a 10 MB text") << "\"" + QByteArray(10 << 20, '1') + "\"" << "--";
        QTest::newRow("a list") << QByteArray("[1]") << "--";
        // Empty bytes stand for a reply without the key, which winnerTimes turns into an empty
        // object.
        QTest::newRow("missing") << QByteArray() << "--";
    }
    // Tests cell and model alone, without service or screen. The clock is set before the cell is
    // filled, because "today" is decided at that moment.
    void winnerTimes()
    {
        QFETCH(QByteArray, dateAt);
        QFETCH(QString, shown);
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Asia/Shanghai")));
        PrizeListTableViewCell cell;
        PrizeListModel model;
        // The parse result is dereferenced at once, so each data row must form valid JSON; a value
        // that is wrong for a time still has to be a proper number, text or list.
        model.setValuesForKeysWithDictionary(
            *ReplyValue::parse(dateAt.isEmpty() ? QByteArray("{}") : "{\"date_at\":" + dateAt + "}"));
        cell.updateUIWithModel(model, 320);
        QCOMPARE(cell.findChild<QLabel *>(QStringLiteral("timeLabel"))->text(), shown);
    }

    // The second column is the number of page loads expected; 0 also means that the loading view
    // has to go without any page reporting back.
    void rulesPageLoadsTheSetting_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("loads");
        QTest::newRow("https article") << "https://rules.example.invalid/a.html" << 1;
        QTest::newRow("not a web address: nothing, no notice") << "file:///etc/passwd" << 0;
    }
    void rulesPageLoadsTheSetting()
    {
        QFETCH(QString, address);
        QFETCH(int, loads);
        PointsFixture f;
        QVERIFY(f.start(10, QSize(320, 480)));
        // Set before the screen is created, so that the address is there whenever the screen reads
        // it.
        Config::instance().setValue(QStringLiteral("service/prizeRuleUrl"), address);
        f.open(new PrizeRuleViewController);
        // The page is asked for behind the loading view, which stays until the page has loaded.
        if (loads) {
            QTRY_COMPARE(f.engine.loaded.size(), loads);
            QCOMPARE(f.engine.loaded.first(), QUrl(address));
            // Taken inside the engine's load call, this shows that the loading view was already up
            // when the page was asked for.
            QCOMPARE(f.engine.loadingViewsAtLoad, QList<qsizetype>{1});
            QCOMPARE(LoadingView::onWindow().size(), 1);
            // The recording page never finishes by itself, so the test reports the end of loading
            // in its place; until then the loading view has to stay.
            Q_EMIT f.engine.last->loadFinished(true);
        }
        QTRY_VERIFY(LoadingView::onWindow().isEmpty());
        // Checked again at the end, so a second load after the first one finished would be
        // noticed.
        QCOMPARE(f.engine.loaded.size(), loads);
        QCOMPARE(f.toast(), QString());
        QVERIFY(f.top()->findChild<WebView *>()->isVisible());
    }

    // A run has 30 steps: 24 quick ones of 100 ms up to 2.4 s, then 6 slow ones in the 4.8 s up to
    // 7.2 s, 800 ms each on average. Advancing the manual clock takes the place of waiting, so the
    // checks fall on exact moments.
    void plateRunsInVirtualTime()
    {
        ScopedManualClock clock;
        QWidget host;
        PrizePlateView *plate = PrizePlateView::showPrizePlateInView(&host, {});
        QTest::mouseClick(plate->button(), Qt::LeftButton);
        // The button is off for the whole run, so a second tap cannot start another one over it;
        // it comes back only with step 30.
        QVERIFY(!plate->button()->isEnabled());
        clock->advance(100ms);
        QCOMPARE(plate->step(), 1);
        QCOMPARE(plate->highlighted(), 1);
        clock->advance(2300ms); // 2.4 s: step 24
        QCOMPARE(plate->step(), 24);
        // 3.1 s in all, 100 ms short of the first slow step, so the plate must still be at 24.
        // This is what shows that the pace has changed.
        clock->advance(700ms);
        QCOMPARE(plate->step(), 24);
        clock->advance(100ms); // 3.2 s: the first slow step
        QCOMPARE(plate->step(), 25);
        clock->advance(4000ms); // 7.2 s
        QCOMPARE(plate->step(), 30);
        QCOMPARE(plate->highlighted(), 6); // the seventh cell
        QVERIFY(plate->cell(6)->styleSheet().contains(QStringLiteral("orange")));
        // The neighbour has its plain colour back, so the highlight moves along and does not leave
        // a trail.
        QVERIFY(plate->cell(5)->styleSheet().contains(QStringLiteral("green")));
        QVERIFY(plate->button()->isEnabled());
        // Well past the end, so a timer still running after the last step would push the count
        // above 30.
        clock->advance(5000ms);
        QCOMPARE(plate->step(), 30);
    }

    // Stops a run through the notification, by name only; the sender needs no pointer to the
    // plate.
    void plateStoppedByDeleteTimer()
    {
        ScopedManualClock clock;
        QWidget host;
        PrizePlateView *plate = PrizePlateView::showPrizePlateInView(&host, {});
        plate->prizeStart();
        clock->advance(1000ms);
        // One second of quick steps at 100 ms each, so the run is plainly under way before it is
        // stopped.
        QCOMPARE(plate->step(), 10);
        NotificationCenter::defaultCenter().post(QStringLiteral("deleteTimer"));
        clock->advance(10s);
        QCOMPARE(plate->step(), 10);
        // The button is enabled at a run's proper end, as the test above shows. A stopped run
        // never gets there, so it stays off.
        QVERIFY(!plate->button()->isEnabled());
    }

    // The ids are texts but have to be ordered as numbers: 12, 7, 3. Compared as text, "12" would
    // come last and "7" first, which is why the sample mixes one and two digits.
    void plateSortsByPrizeIdLargestFirst()
    {
        QWidget host;
        QList<ScorePrizeRef> models;
        for (const char *id : {"3", "12", "7"}) {
            auto p = std::make_shared<ScorePrizeModel>();
            p->prize_id = QLatin1String(id);
            models << p;
        }
        PrizePlateView *plate = PrizePlateView::showPrizePlateInView(&host, models);
        QCOMPARE(plate->models()[0]->prize_id, QStringLiteral("12"));
        QCOMPARE(plate->models()[2]->prize_id, QStringLiteral("3"));
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its generated moc code is included at the
// end, after the full declaration.
KORVANE_TEST_MAIN(TestPointsLists)
#include "tst_pointslists.moc"
