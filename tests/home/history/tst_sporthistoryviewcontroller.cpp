/*
 * Drives the real history screen over the home screen, with replies from a test service and a
 * clock set to a fixed moment. init builds the state for each test, from service to window, and
 * cleanup takes it down from shell to clock. A test scripts replies, opens the screen with
 * openAndLoad, clicks or swipes, and then holds three things against each other: the requests the
 * service saw, the values and labels drawn, and the cache files on disk. Loading and writing
 * happen in the background, so checks either poll or first wait for the queued work.
 */
#include "home/history/historybarchart.h"
#include "home/history/sporthistoryhandle.h"
#include "home/history/sporthistoryviewcontroller.h"
#include "home/walking/walkingdaypage.h"
#include "platform/documents.h"
#include "platform/kits/analyticskit.h"
#include "platform/web/webaccess.h"
#include "platform/clock.h"
#include "support/manualclock.h"
#include "platform/web/reachability.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/pagerview.h"
#include "platform/ui/toast.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/client/apiclient.h"
#include "shell/cache/zrtcacheuntil.h"
#include "shell/models/userinfo.h"
#include "shell/ui/loadingview.h"
#include "steps/device/utildevice.h"
#include "support/grab.h"
#include "support/servicefigures.h"
#include "support/shellfixture.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/workprobe.h"
#include "support/testservice.h"
#include "widget/hostappopener.h"
#include "widget/sharedsettings.h"
#include "widget/todaypedometer.h"
#include "widget/todayviewcontroller.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace Qt::Literals::StringLiterals;

namespace {

// 12:00 on 9 May 2026 in Shanghai (04:00 UTC): the week runs 3 to 9 May, the months December to May.
const QDateTime kViewNow(QDate(2026, 5, 9), QTime(12, 0), QTimeZone("Asia/Shanghai"));

// A day's reply: "steps" in the half hour ending 01:00 and again at 12:30 (hour 1300).
QJsonObject dayReply(int steps, const QString &ds = u"ZRT-370D9C01BAD9"_s)
{
    // The total is a text and the two hour counts are a number and a text, so one reply covers
    // both forms a count can arrive in. "pace" is twice "steps", which lets a test tell the total
    // from a bar.
    return {{"rule", 0},
            {"msg", ""},
            {"info", QJsonObject{{"pace", QString::number(2 * steps)},
                                 {"ds", ds},
                                 {"hours", QJsonObject{{"0100", steps}, {"1230", QString::number(steps)}}}}}};
}

// A month's reply: "steps" on the 1st and on the 31st.
QJsonObject monthReply(const QString &month, int steps)
{
    // The 31st is named whatever the month's length, and the total goes out as a number here,
    // where dayReply sends a text.
    return {{"rule", 0},
            {"msg", ""},
            {"info", QJsonObject{{"pace", 2 * steps},
                                 {"days", QJsonObject{{month + u"-01"_s, steps}, {month + u"-31"_s, steps}}}}}};
}

// Without "info" there are no figures to draw, and "rule" is absent too, unlike in the two replies
// above.
const QJsonObject kRefused{{"code", 0}, {"msg", "查询失败"}};

// The widget's phone counter and opener, neither asked here.
class NoPedometer final : public TodayPedometer
{
public:
    bool isStepCountingAvailable() const override { return false; }
    void queryPedometerData(const QDateTime &, const QDateTime &, Answer answer) override { answer(std::nullopt); }
};

class NoOpener final : public HostAppOpener
{
public:
    void open(const QString &) override {}
};

// The event goes straight to the widget, so x may lie past its edge. A release reports no button
// as held, as Qt does for a real one.
void sendMouse(QWidget *w, QEvent::Type type, int x)
{
    const QPointF local(x, 40);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, w->mapToGlobal(local), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

/// A member's swipe by @p dx (> 0 towards the first page); true once the pager has come to rest.
bool swipe(PagerView *pager, int dx)
{
    // wait() counts signals that come while it runs, so the pager has to settle from the event
    // loop after the release, not inside it. A swipe that does not settle gives false at the
    // timeout.
    QSignalSpy settled(pager, &PagerView::settled);
    const int x = pager->width() / 2;
    sendMouse(pager, QEvent::MouseButtonPress, x);
    // Four moves make a drag out of it: with dx = 250 they lie 62, 125, 187 and 250 from the
    // start, the division cutting the fraction.
    for (int step = 1; step <= 4; ++step)
        sendMouse(pager, QEvent::MouseMove, x + dx * step / 4);
    sendMouse(pager, QEvent::MouseButtonRelease, x + dx);
    return settled.wait(int(TestWait::kTimeout.count()));
}

} // namespace

/// The sport history as a member meets it, against the test service on a clock that stands still.
class TestSportHistoryViewController : public QObject
{
    Q_OBJECT

    QList<TestService::Request> requests(const QString &func) const
    {
        // Requests still under way from an earlier test carry that test's code, so comparing
        // "vcode" keeps them out of the counts.
        QList<TestService::Request> ours;
        for (const TestService::Request &r : m_service.requestsFor(func))
            if (r.field(u"vcode"_s) == testToken())
                ours << r;
        return ours;
    }

    QStringList requested(const QString &func, const QString &field) const
    {
        QStringList values;
        for (const TestService::Request &r : requests(func))
            values << r.field(field);
        return values;
    }

    static QString testToken()
    {
        // A test without rows has no data tag; fromLatin1 turns the null pointer into an empty
        // string, so its code ends in the slash.
        return QString::fromLatin1(QTest::currentTestFunction()) + u'/' + QString::fromLatin1(QTest::currentDataTag());
    }

    /// Pushes the screen over the home screen, as the history control does.
    SportHistoryViewController *open()
    {
        // m_history is what find() and text() search, so this must run before them. It is a
        // QPointer and turns null when the popped screen is deleted.
        auto *history = new SportHistoryViewController;
        m_shell->walking->navigationController()->pushViewController(history, false);
        m_history = history;
        return history;
    }

    /// Opens the screen and waits for today's page; null when it does not come.
    SportHistoryViewController *openAndLoad()
    {
        SportHistoryViewController *history = open();
        // Both conditions are needed: the request alone does not prove that the bars are drawn. As
        // the count must be exactly 1, a second day request sent before the bars are drawn makes
        // the wait run out.
        const bool loaded = TestWait::until([&] {
            return requests(u"calendar_day"_s).size() == 1 && !history->dayChart(6)->drawnValues().isEmpty();
        });
        return loaded ? history : nullptr;
    }

    QLabel *find(const QString &name) const { return m_history->findChild<QLabel *>(name); }
    QString text(const QString &name) const
    {
        // A missing label gives a marker with its name, so the comparison fails with a readable
        // text instead of reading through null.
        const QLabel *label = find(name);
        return label ? label->text() : u"<missing %1>"_s.arg(name);
    }
    /// The cache file once the writes queued so far have landed.
    QVariantMap cacheOf(const QString &file) const
    {
        // Reading before the queue is empty could find the file as it was before the last write.
        // toMap() gives an empty map for content that is no dictionary, so the two cannot be told
        // apart here.
        BackgroundWork::waitForDone();
        return ZRTcacheUntil::shareCaheUntil().objectFromFile(file).toMap();
    }
    int width() const { return m_window->screenSize().width(); }
    /// The app's tabs over a 375 x 667 window, the home screen first.
    void makeShell()
    {
        m_window = std::make_unique<Window>();
        m_window->setScreenSize(QSize(375, 667));
        m_shell = std::make_unique<ShellFixture>(*m_window);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        setTestConfig(m_service.baseUrl());
        Reachability::setInstance(&m_reachability);
    }

    // The fake is a member of this object, so the global pointer is cleared before the object
    // goes.
    void cleanupTestCase() { Reachability::setInstance(nullptr); }

    void init()
    {
        // The home screen below asks for its own figures; a refusal keeps it quiet, where the
        // test service's 404 would put up the network notice these tests look for.
        m_service.setUnscriptedReply(TestService::Reply::json({{u"code"_s, 0}, {u"msg"_s, u"unscripted"_s}}));
        // Connected anew for each test, because several tests disconnect it and a failed check
        // would leave before they connect it again.
        answerEachRequest();
        m_env.resetData();
        m_clock = std::make_unique<ScopedManualClock>(kViewNow);
        m_service.clearRequests();
        m_dayOverride.clear();
        m_monthOverride.clear();
        m_reachability.setReachable(true);
        AnalyticsKit::instance().clear();
        auto member = std::make_shared<UserInfo>();
        member->setUserId(42);
        member->setVcode(testToken());
        member->setHeight(170);
        member->setSex(1);
        member->setWeight(60);
        member->setGoal(10000);
        AppDelegate::instance().setUserInfo(member);
        // Recording the store's present text as already sent keeps the opening from uploading;
        // pendingUploadOnAppearing shows both cases.
        AppDelegate::instance().setUpDataString(UtilDevice::sharedUtilDevice().getPedometerDataForServer());
        // The shell comes last, since the home screen sends requests of its own and needs the
        // service, the clock and the member in place for them.
        makeShell();
    }

    void cleanup()
    {
        // Replies still held back go out first, then the shell goes before the window it stands
        // on. The clock is given back after the screens that read it are gone.
        m_service.sendDelayedNow();
        m_shell.reset();
        m_window.reset();
        AppDelegate::instance().setUserInfo(nullptr);
        AppDelegate::instance().setUpDataString({});
        m_clock.reset();
        // Objects handed to deleteLater() would otherwise live into the next test and could still
        // react to its events.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void openingChoosesTodayAndTheCurrentMonth()
    {
        SportHistoryViewController *history = openAndLoad();
        QVERIFY(history);
        const TestService::Request request = requests(u"calendar_day"_s).first();
        QCOMPARE(request.field(u"day"_s), u"2026-05-09"_s);
        QCOMPARE(request.field(u"user_id"_s), u"42"_s);
        QVERIFY(requests(u"calendar_month"_s).isEmpty());
        // Indexes count from 0: the days 3 to 9 May make 9 May number 6, and the months December
        // to May make May number 5.
        QCOMPARE(history->selectedDayIndex(), 6);
        QCOMPARE(history->selectedMonthIndex(), 5);
        QVERIFY(history->findChild<QPushButton *>(u"daySeventhBtn"_s)->isChecked());
        QVERIFY(history->findChild<QPushButton *>(u"monthSixthBtn"_s)->isChecked());
        QCOMPARE(history->findChild<QPushButton *>(u"dayFirstBtn"_s)->text(), u"03"_s);
        QCOMPARE(history->findChild<QPushButton *>(u"daySeventhBtn"_s)->text(), u"09"_s);
        QCOMPARE(history->findChild<QPushButton *>(u"monthFirstBtn"_s)->text(), u"12"_s);
        QCOMPARE(text(u"daySeventhCurrentDate"_s), u"05月09日"_s);
        QCOMPARE(text(u"monthSixthCurrentLabel"_s), u"05月"_s);

        // Today's bars: 900 steps at hours 0100 and 1300; the summary from "pace" (1800).
        QList<int> hours(24, 0);
        // Index 12 holds the keys above 1200 up to 1300, hence the 1230 of dayReply.
        hours[0] = hours[12] = 900;
        QCOMPARE(history->dayChart(6)->drawnValues(), hours);
        QCOMPARE(text(u"weekStepsLabel"_s), u"1800"_s);
        QCOMPARE(text(u"daySeventhStepsLabel"_s), u"1800步"_s);
        // The axis follows the largest hour, 900, and its half; the distance follows the total,
        // 1800 steps of 70 cm, or 1.26 km, shown as 1.3.
        QCOMPARE(text(u"daySeventhTopStepLabel"_s), u"900"_s);
        QCOMPARE(text(u"daySeventhMidStepLabel"_s), u"450"_s);
        QCOMPARE(text(u"weekKilometreLabel"_s), u"1.3公里"_s);
        QCOMPARE(cacheOf(SportHistoryViewController::kWeekCacheFile).keys(), QStringList{u"2026-05-09"_s});

        // The newest windows: no page past today or this month, and no bounce.
        PagerView *days = history->dayScrollView();
        // The pager has one edge page before the seven days, so day i stands at (i + 1) × width
        // and 9 May at 7 × width. In the newest week there is no page behind it, which makes 8
        // pages and not 9; the six months give 7 in the same way.
        QCOMPARE(days->contentOffset(), 7 * width());
        QCOMPARE(days->contentWidth(), 8 * width());
        QVERIFY(!days->bounces());
        QCOMPARE(history->monthScrollView()->contentOffset(), 6 * width());
        QCOMPARE(history->monthScrollView()->contentWidth(), 7 * width());
        QVERIFY(swipe(days, -2 * width() / 3));
        QCOMPARE(days->contentOffset(), 7 * width());

        // Appearing hides the tab bar and sends its event; the month tab waits until chosen.
        QVERIFY(m_shell->tabs->isTabBarHidden());
        const QList<AnalyticsKit::Call> calls = AnalyticsKit::instance().calls();
        QVERIFY(std::any_of(calls.cbegin(), calls.cend(),
                            [](const AnalyticsKit::Call &c) { return c.name == u"ID_GO_COME_MAIN_HISTORY"_s; }));
        QVERIFY(history->findChild<QWidget *>(u"monthContentView"_s)->isHidden());
    }

    void todayIsAlwaysAskedAnEarlierDayOnce()
    {
        SportHistoryViewController *history = openAndLoad();
        QVERIFY(history);
        // weekBtnClicked takes the button's number from 1, so 7 is index 6, today.
        history->weekBtnClicked(7);
        QTRY_COMPARE(requests(u"calendar_day"_s).size(), 2);
        history->weekBtnClicked(5);
        QTRY_COMPARE(requests(u"calendar_day"_s).size(), 3);
        // The day of the month times 100 gives the steps: 7 May has 700 in each of two half hours
        // and 1400 in total.
        QTRY_COMPARE(history->dayChart(4)->drawnValues().value(0), 700);
        QCOMPARE(history->selectedDayIndex(), 4);
        QCOMPARE(text(u"dayFifthStepsLabel"_s), u"1400步"_s);
        QCOMPARE(text(u"daySecondCurrentDate"_s), u"05月07日"_s);
        QTRY_COMPARE(history->dayScrollView()->contentOffset(), 5 * width());
        history->weekBtnClicked(5);
        // Served from the cache at once, without the loading view.
        QVERIFY(LoadingView::onWindow(m_window.get()).isEmpty());
        history->weekBtnClicked(7);
        // Waiting for the fourth request also proves that the second click on 5 sent none: the
        // list below has 7 May just once.
        QTRY_COMPARE(requests(u"calendar_day"_s).size(), 4);
        QCOMPARE(requested(u"calendar_day"_s, u"day"_s),
                 (QStringList{u"2026-05-09"_s, u"2026-05-09"_s, u"2026-05-07"_s, u"2026-05-09"_s}));
    }

    void edgePagesMoveTheDayWindow()
    {
        SportHistoryViewController *history = openAndLoad();
        QVERIFY(history);
        PagerView *days = history->dayScrollView();
        // To the first day, then past it: the week before, its last day chosen.
        history->weekBtnClicked(1);
        QTRY_COMPARE(days->contentOffset(), 1 * width());
        QTRY_COMPARE(requests(u"calendar_day"_s).size(), 2);
        QVERIFY(swipe(days, 2 * width() / 3));
        // The window moves back a whole week, from 3 May to 26 April, and its last day takes over,
        // so that the member goes on from 3 May to 2 May without a gap.
        QCOMPARE(history->dateArray().first(), QDateTime(QDate(2026, 4, 26), QTime(12, 0), kShanghai));
        QCOMPARE(history->selectedDayIndex(), 6);
        QCOMPARE(days->contentOffset(), 7 * width());
        // An earlier week has a newer one after it, so the second edge page is back: 1 + 7 + 1 = 9
        // pages, and bouncing is allowed again.
        QCOMPARE(days->contentWidth(), 9 * width());
        QVERIFY(days->bounces());
        QCOMPARE(history->findChild<QPushButton *>(u"dayFirstBtn"_s)->text(), u"26"_s);
        QTRY_COMPARE(requests(u"calendar_day"_s).size(), 3);
        QCOMPARE(requests(u"calendar_day"_s).last().field(u"day"_s), u"2026-05-02"_s);
        QTRY_COMPARE(history->dayChart(6)->drawnValues().value(0), 200);
        QCOMPARE(text(u"dayThirdCurrentDate"_s), u"05月02日"_s);

        // Past the last day: forward to the newest week with its first day chosen, clamped again.
        QVERIFY(swipe(days, -2 * width() / 3));
        QCOMPARE(history->selectedDayIndex(), 0);
        QCOMPARE(days->contentOffset(), 1 * width());
        QCOMPARE(history->currentDate(), history->dateArray().first());
        QCOMPARE(history->findChild<QPushButton *>(u"dayFirstBtn"_s)->text(), u"03"_s);
        QCOMPARE(days->contentWidth(), 8 * width());
        QVERIFY(!days->bounces());
        // True means that no later week exists; nextWeekBtnClicked must then leave the window as
        // it is, or it would show days to come.
        QVERIFY(history->isOrNoNextWeekBtn());
        // 3 May was seen before in this visit: no new request.
        QCOMPARE(requests(u"calendar_day"_s).size(), 3);
        const QList<QDateTime> window = history->dateArray();
        history->nextWeekBtnClicked();
        QCOMPARE(history->dateArray(), window);
    }

    void edgePagesMoveTheMonthWindow()
    {
        SportHistoryViewController *history = openAndLoad();
        QVERIFY(history);
        history->findChild<QPushButton *>(u"monthBtn"_s)->click();
        QTRY_COMPARE(requests(u"calendar_month"_s).size(), 1);
        QCOMPARE(requests(u"calendar_month"_s).first().field(u"month"_s), u"2026-05"_s);
        QVERIFY(!history->findChild<QWidget *>(u"monthContentView"_s)->isHidden());
        QTRY_COMPARE(history->monthChart(5)->drawnValues().size(), 31);
        // The month's number times 1000 gives the steps, so May has 5000 on the 1st and 10000 in
        // total; 10000 / 9 is 1111.1, shown as 1111.
        QCOMPARE(history->monthChart(5)->drawnValues().first(), 5000);
        // The current month averages over the nine days so far.
        QCOMPARE(text(u"monthSixthAVstepsLabel"_s), u"1111步"_s);
        QCOMPARE(text(u"monthStepsLabel"_s), u"10000"_s);

        PagerView *months = history->monthScrollView();
        // Month buttons are numbered from 101, so 101 is index 0, December 2025. Its title carries
        // the year, where May's does not.
        history->monthBtnClicked(101);
        QTRY_COMPARE(months->contentOffset(), 1 * width());
        QTRY_COMPARE(requests(u"calendar_month"_s).size(), 2);
        QCOMPARE(requests(u"calendar_month"_s).last().field(u"month"_s), u"2025-12"_s);
        QCOMPARE(text(u"monthThirdCurrentLabel"_s), u"2025年12月"_s);
        QTRY_COMPARE(text(u"monthFirstAVstepsLabel"_s), u"774步"_s); // 24000 over 31 days
        QVERIFY(swipe(months, 2 * width() / 3));
        // The window steps back by six months, to June to November 2025, and November is chosen as
        // its last, right before December.
        QCOMPARE(history->selectedMonthIndex(), 5);
        QCOMPARE(months->contentOffset(), 6 * width());
        QCOMPARE(months->contentWidth(), 8 * width());
        QCOMPARE(history->findChild<QPushButton *>(u"monthFirstBtn"_s)->text(), u"06"_s);
        QCOMPARE(history->findChild<QPushButton *>(u"monthSixthBtn"_s)->text(), u"11"_s);
        QTRY_COMPARE(requests(u"calendar_month"_s).size(), 3);
        QCOMPARE(requests(u"calendar_month"_s).last().field(u"month"_s), u"2025-11"_s);

        history->monthScrollView()->setContentOffset(6 * width());
        QVERIFY(swipe(months, -2 * width() / 3));
        QCOMPARE(history->selectedMonthIndex(), 0);
        QCOMPARE(history->findChild<QPushButton *>(u"monthFirstBtn"_s)->text(), u"12"_s);
        QCOMPARE(months->contentWidth(), 7 * width());
        // December is in the cache since the first choice.
        QCOMPARE(requests(u"calendar_month"_s).size(), 3);
    }

    void theMonthTabLoadsWhenChosenAndRedrawsItsOwnPage()
    {
        SportHistoryViewController *history = openAndLoad();
        QVERIFY(history);
        auto *monthBtn = history->findChild<QPushButton *>(u"monthBtn"_s);
        auto *dayBtn = history->findChild<QPushButton *>(u"dayBtn"_s);
        dayBtn->click();
        monthBtn->click();
        QTRY_COMPARE(requests(u"calendar_month"_s).size(), 1);
        QTRY_COMPARE(history->monthChart(5)->drawnValues().size(), 31);
        history->monthBtnClicked(103);
        QTRY_COMPARE(requests(u"calendar_month"_s).size(), 2);
        QTRY_COMPARE(history->monthChart(2)->drawnValues().value(0), 2000);
        BackgroundWork::waitForDone(); // the month's cache is written
        dayBtn->click();
        QVERIFY(history->findChild<QWidget *>(u"monthContentView"_s)->isHidden());
        // The bars are wiped by hand, so that the values found after the click can come from a
        // redraw alone. The check does not poll: the month has to be drawn within the click, from
        // the visit's cache.
        history->monthChart(2)->setValues({});
        history->monthChart(2)->strokeChart();
        monthBtn->click();
        QCOMPARE(history->monthChart(2)->drawnValues().value(0), 2000);
        QCOMPARE(requests(u"calendar_month"_s).size(), 2);
        QCOMPARE(cacheOf(SportHistoryViewController::kMonthCacheFile).size(), 2);
    }

    // A month's cache keeps what its page shows, the day each "days" key names (the last
    // one a day), not the whole reply; it is written off the UI thread, and the month
    // shown again from it looks as it did.
    void aMonthKeepsOnlyTheDaysItShows()
    {
        WorkProbe probe;
        QJsonObject days;
        // Keys 1000000000 to 1000002999 have ten characters like a real one. Those ending in 01 to
        // 31 give a day 7 steps, which the month's own key has to replace.
        for (int i = 0; i < 3000; ++i)
            days.insert(u"1%1"_s.arg(i, 9, 10, QLatin1Char('0')), 7);
        QJsonObject reply = monthReply(u"2026-05"_s, 0);
        QJsonObject info = reply.value("info").toObject();
        info.insert("extra", QJsonObject{{"list", QJsonArray{1, 2, 3}}});
        QList<int> shown;
        QVariantMap kept;
        // The filler's keys ("1" and nine digits, each naming a day by its last two) come
        // first in the reply, so each day's last key is the month's own.
        for (int d = 1; d <= 31; ++d) {
            const QString key = u"2026-05-%1"_s.arg(d, 2, 10, QLatin1Char('0'));
            days.insert(key, d * 100);
            shown << d * 100;
            kept.insert(key, qlonglong(d * 100));
        }
        info.insert("days", days);
        reply.insert("info", info);
        reply.insert("list", QJsonArray{1, 2});
        m_monthOverride.insert(u"2026-05"_s, reply);
        SportHistoryViewController *history = openAndLoad();
        QVERIFY(history);
        auto *monthBtn = history->findChild<QPushButton *>(u"monthBtn"_s);
        BackgroundWork::waitForDone();
        // Today's page has been written by now, so the count taken here leaves exactly one more
        // write for the month.
        const int written = probe.offMain(BackgroundWork::kWriteLabel);
        monthBtn->click();
        QTRY_COMPARE(history->monthChart(5)->drawnValues(), shown);
        BackgroundWork::waitForDone();
        const QVariantMap month = cacheOf(SportHistoryViewController::kMonthCacheFile).value(u"2026-05"_s).toMap();
        // "list" and "extra" are gone, and "days" holds 31 keys of the 3031 sent. The keys come
        // sorted, as QVariantMap orders them.
        QCOMPARE(month.keys(), (QStringList{u"info"_s, u"msg"_s, u"rule"_s}));
        const QVariantMap keptInfo = month.value(u"info"_s).toMap();
        QCOMPARE(keptInfo.keys(), (QStringList{u"days"_s, u"pace"_s}));
        QCOMPARE(keptInfo.value(u"days"_s).toMap(), kept);
        QCOMPARE(probe.offMain(BackgroundWork::kWriteLabel), written + 1);
        QCOMPARE(probe.onMain(BackgroundWork::kWriteLabel), 0);
        QCOMPARE(probe.offMain(SportHistoryHandle::kMonthReducedLabel), 1);
        QCOMPARE(probe.onMain(SportHistoryHandle::kMonthReducedLabel), 0);

        history->findChild<QPushButton *>(u"dayBtn"_s)->click();
        history->monthChart(5)->setValues({});
        history->monthChart(5)->strokeChart();
        monthBtn->click();
        QCOMPARE(history->monthChart(5)->drawnValues(), shown);
        QCOMPARE(requests(u"calendar_month"_s).size(), 1);
    }

    void theGoalLineAndItsLabelStandWhereTheGoalFalls()
    {
        // Largest day 50000 is capped at 36000: the line's top is 140 - 10000 * 90 / 36000 = 115,
        // and its label's top edge is 5 points above it.
        m_monthOverride.insert(u"2026-05"_s, monthReply(u"2026-05"_s, 50000));
        SportHistoryViewController *history = openAndLoad();
        QVERIFY(history);
        history->findChild<QPushButton *>(u"monthBtn"_s)->click();
        auto *label = history->findChild<QLabel *>(u"monthSixthMidStepLabel"_s);
        QTRY_VERIFY(label->isVisible());
        QCOMPARE(label->text(), u"1.0w"_s);
        QCOMPARE(history->findChild<QWidget *>(u"monthSixthYellowLine"_s)->y(), 115);
        QCOMPARE(label->y(), 110);
    }

    void aSixteenthDayIsShownButNotKept()
    {
        // The cache takes fifteen days; with that many in the file neither today nor 5 May finds
        // room.
        QVariantMap full;
        for (int d = 1; d <= 15; ++d)
            full.insert(u"2026-04-%1"_s.arg(d, 2, 10, QLatin1Char('0')), QVariantMap{{u"info"_s, QVariantMap{}}});
        QVERIFY(ZRTcacheUntil::shareCaheUntil().writeObject(full, SportHistoryViewController::kWeekCacheFile));
        SportHistoryViewController *history = openAndLoad();
        QVERIFY(history);
        history->weekBtnClicked(3);
        QTRY_COMPARE(history->dayChart(2)->drawnValues().value(0), 500);
        QCOMPARE(cacheOf(SportHistoryViewController::kWeekCacheFile), full);
        history->weekBtnClicked(3);
        // 5 May was kept neither in the file nor in memory, so choosing it again sends a request:
        // today, 5 May and 5 May make 3.
        QTRY_COMPARE(requests(u"calendar_day"_s).size(), 3);
    }

    // A day of 900,000 half-hour members (8 MB): reduced off the UI thread to the 24 hours it
    // shows, which are all that is kept and read again.
    void aBigDayIsReducedOffTheUiThreadToItsHours()
    {
        QByteArray body = R"({"rule":0,"msg":"","info":{"pace":"216000","ds":"ZRT-1","hours":{)";
        // Each member such as ,"0030":1 takes 9 bytes, hence the reserve of 9 × 900000 and a
        // little more. snprintf returns the length without the closing null, which is what append
        // needs.
        body.reserve(9 * 900000 + 100);
        char member[16];
        for (int i = 0; i < 900000; ++i)
            body.append(member, std::snprintf(member, sizeof member, R"(%s"%04d":1)", i ? "," : "", i % 10000));
        body += "}}}";
        // The handler would queue a small reply of its own for each request; it goes first, so
        // that the big body is the one sent.
        disconnect(&m_service, &TestService::requestReceived, this, nullptr);
        m_service.setReply(u"calendar_day"_s, TestService::Reply::text(body, "application/json"));
        // Of each 10,000 keys, 48 name a half hour; the others count nowhere, said in one line.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"out of range"_s));
        WorkProbe probe;
        SportHistoryViewController *history = openAndLoad();
        QVERIFY(history);
        // Each hour (L − 100, L] holds two half hours of every 10,000 keys, 90 times over.
        QCOMPARE(history->dayChart(6)->drawnValues(), QList<int>(24, 180));
        // The total is the reply's "pace": the bars add up to 24 × 180 = 4320 and play no part in
        // it.
        QCOMPARE(text(u"weekStepsLabel"_s), u"216000"_s);
        QCOMPARE(probe.offMain(SportHistoryHandle::kDayReducedLabel), 1);
        QCOMPARE(probe.onMain(SportHistoryHandle::kDayReducedLabel), 0);
        const QVariantMap day = cacheOf(SportHistoryViewController::kWeekCacheFile).value(u"2026-05-09"_s).toMap();
        const QVariantMap info = day.value(u"info"_s).toMap();
        QCOMPARE(info.keys(), (QStringList{u"ds"_s, u"hours"_s, u"pace"_s}));
        QCOMPARE(info.value(u"hours"_s).toMap().size(), 24);
        // The kept form has one entry an hour, keyed by its end: 2400 is the last hour, with 2330
        // and 2400 already added.
        QCOMPARE(info.value(u"hours"_s).toMap().value(u"2400"_s).toInt(), 180);
        QVERIFY(QFileInfo(Documents::path(SportHistoryViewController::kWeekCacheFile)).size() < 4096);
        answerEachRequest();
    }

    // A day whose "pace" and "ds" are 7,000,000 characters, and a month whose "pace" and "msg"
    // are: shown in their empty form with one log line each, and nothing of them kept.
    void hugeFiguresShowTheirEmptyForm()
    {
        const QByteArray huge = '"' + QByteArray(7000000, '9') + '"';
        const QByteArray day = "{\"rule\":0,\"msg\":\"\",\"info\":{\"pace\":" + huge + ",\"ds\":" + huge
                               + ",\"hours\":{\"0100\":300}}}";
        const QByteArray month = "{\"rule\":0,\"msg\":" + huge + ",\"info\":{\"pace\":" + huge
                                 + ",\"days\":{\"2026-05-01\":300}}}";
        disconnect(&m_service, &TestService::requestReceived, this, nullptr);
        m_service.setReply(u"calendar_day"_s, TestService::Reply::text(day, "application/json"));
        m_service.setReply(u"calendar_month"_s, TestService::Reply::text(month, "application/json"));
        const QRegularExpression logged(u"out of range"_s);
        // One ignored line is for the day and one for the month; a third would meet failOnWarning,
        // and a missing one fails the test as well.
        QTest::ignoreMessage(QtWarningMsg, logged);
        QTest::ignoreMessage(QtWarningMsg, logged);
        QTest::failOnWarning(logged);
        SportHistoryViewController *history = openAndLoad();
        QVERIFY(history);
        QCOMPARE(history->dayChart(6)->drawnValues().value(0), 300);
        for (const QString &name : {u"weekStepsLabel"_s, u"daySeventhStepsLabel"_s})
            QCOMPARE(text(name), u"--"_s);
        QCOMPARE(text(u"weekCalorieLabel"_s), u"0千卡"_s);
        QCOMPARE(text(u"weekKilometreLabel"_s), u"0.0公里"_s);
        // The dropped "ds" gets iphone_icon.png, whereas an empty one gets default_icon.png in
        // sourcesWithoutHoursHideTheBars.
        QCOMPARE(find(u"daySeventhCountTypeImageView"_s)->property("imageName").toString(), u"iphone_icon.png"_s);

        history->findChild<QPushButton *>(u"monthBtn"_s)->click();
        QTRY_COMPARE(history->monthChart(5)->drawnValues().value(0), 300);
        QCOMPARE(text(u"monthStepsLabel"_s), QString());
        QCOMPARE(text(u"monthCalorieLabel"_s), u"0千卡"_s);
        QCOMPARE(text(u"monthKilometreLabel"_s), u"0.0公里"_s);
        BackgroundWork::waitForDone();
        for (const QString &file : {SportHistoryViewController::kWeekCacheFile, SportHistoryViewController::kMonthCacheFile})
            QVERIFY(QFileInfo(Documents::path(file)).size() < 4096);
        answerEachRequest();
    }

    // Leaving while a day is being stored: the writer held in the middle of its write, the
    // screen goes (its caches emptied) without waiting for it, and the held write is dropped.
    void leavingDuringAWriteNeverWaitsForTheWriter()
    {
        SportHistoryViewController *history = openAndLoad();
        QVERIFY(history);
        BackgroundWork::waitForDone();
        WorkProbe probe;
        // The hold ends by itself after 10 seconds, so a screen that did wait for the writer would
        // make the test fail and not hang. Today's write is finished before, which leaves 5 May's
        // as the one held.
        probe.holdAtMost(BackgroundWork::kCommitLabel, std::chrono::seconds(10));
        history->weekBtnClicked(3);
        QTRY_COMPARE_WITH_TIMEOUT(probe.waiting(), 1, 20000);
        m_shell->walking->navigationController()->popViewController(false);
        QCOMPARE(probe.waiting(), 1); // the UI thread got through while the write was held
        probe.release();
        // cacheOf waits for the released writer first, so the empty file shows that its late write
        // was dropped, not merely that it has not come yet.
        QVERIFY(cacheOf(SportHistoryViewController::kWeekCacheFile).isEmpty());
        // This being false shows that release() ended the hold, and not its time limit.
        QVERIFY(!probe.gaveUp());
        QCOMPARE(probe.onMain(BackgroundWork::kWriteLabel), 0);
    }

    void aCacheFileThatIsNoDictionaryCountsAsEmpty()
    {
        // There are two ways to be unusable: bytes that are no archive, and a readable archive
        // that holds a list. Either file must be replaced by a proper one once the next day or
        // month is stored.
        Documents::write(SportHistoryViewController::kWeekCacheFile, "not an archive");
        ZRTcacheUntil::shareCaheUntil().writeObject(QVariantList{1, 2}, SportHistoryViewController::kMonthCacheFile);
        SportHistoryViewController *history = openAndLoad();
        QVERIFY(history);
        QCOMPARE(cacheOf(SportHistoryViewController::kWeekCacheFile).keys(), QStringList{u"2026-05-09"_s});
        history->findChild<QPushButton *>(u"monthBtn"_s)->click();
        QTRY_COMPARE(history->monthChart(5)->drawnValues().value(0), 5000);
        QCOMPARE(cacheOf(SportHistoryViewController::kMonthCacheFile).keys(), QStringList{u"2026-05"_s});
    }

    void sourcesWithoutHoursHideTheBars()
    {
        m_dayOverride.insert(u"2026-05-08"_s, dayReply(300, u"XM-370D9C01BAD9"_s));
        m_dayOverride.insert(u"2026-05-07"_s, dayReply(300, u"VX-1234"_s));
        m_dayOverride.insert(u"2026-05-06"_s, dayReply(300, u""_s));
        SportHistoryViewController *history = openAndLoad();
        QVERIFY(history);
        QCOMPARE(find(u"daySeventhCountTypeImageView"_s)->property("imageName").toString(), u"iphone_icon.png"_s);
        history->weekBtnClicked(6);
        // A day from this source has a total but no bars: the notice appears, the charts of all
        // seven days and the axis label checked here are hidden, and chart 5 is not drawn at all.
        // The chart at index -1, outside the seven, stays.
        QTRY_VERIFY(!find(u"sourceTypeRemindView"_s)->isHidden());
        for (int i = 0; i < 7; ++i)
            QVERIFY(history->dayChart(i)->isHidden());
        QVERIFY(!history->dayChart(-1)->isHidden());
        QCOMPARE(find(u"dayFirstCountTypeImageView"_s)->property("imageName").toString(), u"xiaomi_icon.png"_s);
        QVERIFY(find(u"dayThirdTopStepLabel"_s)->isHidden());
        QCOMPARE(text(u"weekStepsLabel"_s), u"600"_s);
        QVERIFY(history->dayChart(5)->drawnValues().isEmpty());

        history->weekBtnClicked(5);
        // Hiding is a state of the whole pager and not of one page, so the next day with hours has
        // to undo it; the first chart stands for the others.
        QTRY_VERIFY(find(u"sourceTypeRemindView"_s)->isHidden());
        QVERIFY(!history->dayChart(0)->isHidden());
        QVERIFY(!find(u"dayThirdTopStepLabel"_s)->isHidden());
        QCOMPARE(find(u"dayFifthCountTypeImageView"_s)->property("imageName").toString(), u"vandry_icon.png"_s);
        QCOMPARE(history->dayChart(4)->drawnValues().value(0), 300);
        history->weekBtnClicked(4);
        QTRY_COMPARE(find(u"dayFifthCountTypeImageView"_s)->property("imageName").toString(), u"default_icon.png"_s);
        QCOMPARE(history->dayChart(3)->drawnValues().value(0), 300);
    }

    void refusedAndTransportFailures()
    {
        m_dayOverride.insert(u"2026-05-08"_s, kRefused);
        m_monthOverride.insert(u"2026-05"_s, kRefused);
        SportHistoryViewController *history = openAndLoad();
        QVERIFY(history);
        QCOMPARE(text(u"weekStepsLabel"_s), u"1800"_s);
        history->weekBtnClicked(6);
        // Zero bars and zero figures, never the previous page's.
        QTRY_COMPARE(history->dayChart(5)->drawnValues(), QList<int>(24, 0));
        // 1800 stood here for today a moment ago, so a 0 proves that the shared figures were reset
        // for the refused page.
        QCOMPARE(text(u"weekStepsLabel"_s), u"0"_s);
        QCOMPARE(text(u"weekCalorieLabel"_s), u"0千卡"_s);
        QCOMPARE(text(u"weekTimeLabel"_s), u"0分"_s);
        QCOMPARE(text(u"weekKilometreLabel"_s), u"0.0公里"_s);
        QCOMPARE(text(u"daySixthTopStepLabel"_s), u"0"_s);
        // A refusal leaves nothing in the cache and puts up no notice, unlike the dropped
        // connection below.
        QVERIFY(!cacheOf(SportHistoryViewController::kWeekCacheFile).contains(u"2026-05-08"_s));
        QVERIFY(!Toast::current(m_window.get()));

        history->findChild<QPushButton *>(u"monthBtn"_s)->click();
        QTRY_COMPARE(history->monthChart(5)->drawnValues(), QList<int>(31, 0));
        QCOMPARE(text(u"monthSixthTopStepLabel"_s), u"0"_s);
        QCOMPARE(text(u"monthStepsLabel"_s), u"0"_s);
        QVERIFY(cacheOf(SportHistoryViewController::kMonthCacheFile).isEmpty());

        // A transport failure: the network notice, and the page as it was.
        m_service.setReply(u"calendar_day"_s, TestService::Reply::drop());
        // Taken before the click, since a failed request must leave the page's values alone, where
        // a refusal replaces them with zeros.
        const QList<int> before = history->dayChart(3)->drawnValues();
        history->findChild<QPushButton *>(u"dayBtn"_s)->click();
        disconnect(&m_service, &TestService::requestReceived, this, nullptr);
        history->weekBtnClicked(4);
        QTRY_VERIFY(Toast::current(m_window.get()));
        QCOMPARE(Toast::current(m_window.get())->text(), u"网络连接失败，请检查网络稍后重试"_s);
        QCOMPARE(history->dayChart(3)->drawnValues(), before);
        QTRY_VERIFY(LoadingView::onWindow(m_window.get()).isEmpty());
        answerEachRequest();
    }

    void anOfflineStartSendsNothing()
    {
        m_reachability.setReachable(false);
        WorkProbe probe;
        SportHistoryViewController *history = open();
        // The caches are read off the UI thread, the loading view up meanwhile.
        QTRY_COMPARE(history->dayChart(6)->drawnValues(), QList<int>(24, 0));
        QCOMPARE(probe.offMain(SportHistoryViewController::kCacheReadLabel), 2); // the day's file and the month's
        QCOMPARE(probe.onMain(SportHistoryViewController::kCacheReadLabel), 0);
        QVERIFY(LoadingView::onWindow(m_window.get()).isEmpty());
        QCOMPARE(history->monthChart(5)->drawnValues(), QList<int>(31, 0));
        QCOMPARE(text(u"weekStepsLabel"_s), u"0"_s);
        QCOMPARE(text(u"monthSixthAVstepsLabel"_s), u"0步"_s);
        // The next request is the first the service sees.
        history->weekBtnClicked(7);
        // The fake still reports no network, yet the click sends its request: it is the opening
        // that holds back. The list is taken unfiltered, so that a stray request under another
        // code would count too.
        QTRY_COMPARE(m_service.requestsFor(u"calendar_day"_s).size(), 1);
        QVERIFY(m_service.requestsFor(u"calendar_month"_s).isEmpty());
    }

    // Offline, today's page comes from the cache as a run before left it (the whole reply),
    // read and reduced off the UI thread.
    void anOfflineStartShowsTodayFromTheCache()
    {
        // The stored reply still has its half-hour keys, 0100 and 1230, so reading it must run the
        // same reduction as a fresh reply; that is the one counted off the UI thread below.
        QVERIFY(ZRTcacheUntil::shareCaheUntil().writeObject(QVariantMap{{u"2026-05-09"_s, dayReply(900).toVariantMap()}},
                                                            SportHistoryViewController::kWeekCacheFile));
        m_reachability.setReachable(false);
        WorkProbe probe;
        SportHistoryViewController *history = open();
        QList<int> hours(24, 0);
        hours[0] = hours[12] = 900;
        QTRY_COMPARE(history->dayChart(6)->drawnValues(), hours);
        QCOMPARE(text(u"weekStepsLabel"_s), u"1800"_s);
        QCOMPARE(probe.offMain(SportHistoryHandle::kDayReducedLabel), 1);
        QCOMPARE(probe.onMain(SportHistoryHandle::kDayReducedLabel), 0);
        QVERIFY(m_service.requestsFor(u"calendar_day"_s).isEmpty());
    }

    // The home screen's refresh empties the cache files while the history is shown: the
    // month seen before is asked again, and so is a past day.
    void theHomeRefreshUnderAVisitMakesItAskAgain()
    {
        SportHistoryViewController *history = openAndLoad();
        QVERIFY(history);
        auto *monthBtn = history->findChild<QPushButton *>(u"monthBtn"_s);
        auto *dayBtn = history->findChild<QPushButton *>(u"dayBtn"_s);
        monthBtn->click();
        QTRY_COMPARE(requests(u"calendar_month"_s).size(), 1);
        // The day buttons work while the month tab is up, so both caches can be filled without
        // changing tabs.
        history->weekBtnClicked(5);
        QTRY_COMPARE(requests(u"calendar_day"_s).size(), 2);
        // The month has to be on disk before the refresh, or its late write could fill the file
        // again.
        QTRY_COMPARE(cacheOf(SportHistoryViewController::kMonthCacheFile).size(), 1);
        dayBtn->click();
        monthBtn->click();
        history->weekBtnClicked(5);
        QCOMPARE(requests(u"calendar_month"_s).size(), 1); // both from the visit's cache
        QCOMPARE(requests(u"calendar_day"_s).size(), 2);

        // Emptying the files is not enough: the visit also holds what it has seen in memory, and
        // that must be dropped with them, or the clicks below would send nothing.
        m_shell->walking->refreshTimer()->fire();
        QVERIFY(cacheOf(SportHistoryViewController::kMonthCacheFile).isEmpty());
        dayBtn->click();
        monthBtn->click();
        QTRY_COMPARE(requests(u"calendar_month"_s).size(), 2);
        QCOMPARE(requests(u"calendar_month"_s).last().field(u"month"_s), u"2026-05"_s);
        history->weekBtnClicked(5);
        QTRY_COMPARE(requests(u"calendar_day"_s).size(), 3);
        QCOMPARE(requests(u"calendar_day"_s).last().field(u"day"_s), u"2026-05-07"_s);
        QTRY_COMPARE(cacheOf(SportHistoryViewController::kMonthCacheFile).size(), 1);
    }

    // Home's pages, the history and the widget name one day: the device's, in every zone,
    // on both sides of the device's midnight and of UTC+8's.
    void oneDayEverywhere_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("today");
        // Half a minute past the full minute keeps both moments clear of the turn of the day:
        // 23:59:30 is the old day, 00:00:30 the new one.
        const auto at = [](const QByteArray &zone, int day, int h, int m) {
            return QDateTime(QDate(2026, 12, day), QTime(h, m, 30), QTimeZone(zone));
        };
        const QDate d17(2026, 12, 17);
        const QDate d18(2026, 12, 18);
        for (const QByteArray &zone : {QByteArray("Asia/Shanghai"), QByteArray("UTC"), QByteArray("America/New_York"),
                                      QByteArray("Asia/Tokyo")}) {
            QTest::addRow("%s 23:59", zone.constData()) << zone << at(zone, 17, 23, 59) << d17;
            QTest::addRow("%s 00:00", zone.constData()) << zone << at(zone, 18, 0, 0) << d18;
            if (zone == "Asia/Shanghai")
                continue;
            // A minute either side of UTC+8's midnight.
            const QDateTime utc8 = QDateTime(d18, QTime(0, 0, 30), QTimeZone("Asia/Shanghai"));
            // The two moments are 15:59:30 and 16:00:30 UTC on 17 December. That is the 17th in
            // UTC and New York both times and already the 18th in Tokyo, so a day taken from UTC+8
            // would be wrong in one of the two.
            const QDateTime before = utc8.addSecs(-60);
            QTest::addRow("%s, UTC+8 23:59", zone.constData())
                << zone << before << before.toTimeZone(QTimeZone(zone)).date();
            QTest::addRow("%s, UTC+8 00:00", zone.constData())
                << zone << utc8 << utc8.toTimeZone(QTimeZone(zone)).date();
        }
    }
    void oneDayEverywhere()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        QFETCH(QDate, today);
        // init() built the shell under the fixed clock; it is taken down and built again so that
        // no page keeps a day from that clock.
        m_shell.reset();
        m_window.reset();
        m_clock.reset(); // the clock before it comes back first
        m_clock = std::make_unique<ScopedManualClock>(now, QTimeZone(zone));
        makeShell();

        // Home's pages.
        const auto dateOf = [this](const char *page) {
            auto *view = m_shell->walking->findChild<WalkingDayPage *>(QLatin1String(page) + u"ContentView"_s);
            return view ? view->dateLabel()->text() : u"<no %1 page>"_s.arg(QLatin1String(page));
        };
        QTRY_COMPARE(dateOf("today"), today.toString(u"yyyy-MM-dd"_s));
        QCOMPARE(dateOf("yesterday"), today.addDays(-1).toString(u"MM-dd"_s));

        // The history's buttons, title and requests.
        SportHistoryViewController *history = openAndLoad();
        QVERIFY(history);
        QCOMPARE(requests(u"calendar_day"_s).first().field(u"day"_s), today.toString(u"yyyy-MM-dd"_s));
        QCOMPARE(history->findChild<QPushButton *>(u"daySeventhBtn"_s)->text(), today.toString(u"dd"_s));
        QCOMPARE(history->findChild<QPushButton *>(u"dayFirstBtn"_s)->text(), today.addDays(-6).toString(u"dd"_s));
        QCOMPARE(text(u"daySeventhCurrentDate"_s), today.toString(u"MM月dd日"_s));
        history->findChild<QPushButton *>(u"monthBtn"_s)->click();
        QTRY_COMPARE(requests(u"calendar_month"_s).size(), 1);
        QCOMPARE(requests(u"calendar_month"_s).first().field(u"month"_s), today.toString(u"yyyy-MM"_s));
        QCOMPARE(text(u"monthSixthCurrentLabel"_s), today.toString(u"MM月"_s));
        QVERIFY(history->isOrNoNextWeekBtn());
        // The month is kept before the next row's data folder comes.
        QTRY_COMPARE(history->monthChart(5)->drawnValues().size(), 31);
        QTRY_COMPARE(cacheOf(SportHistoryViewController::kMonthCacheFile).size(), 1);

        // The widget, a program of its own, in the device's zone.
        const QByteArray previousZone = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        // tzset() makes the C library read TZ anew. The guard puts the old zone back even when a
        // check returns early, so the next row is not run in this one.
        const auto restoreZone = qScopeGuard([&] {
            qputenv("TZ", previousZone);
            tzset();
        });
        QTemporaryDir widgetData;
        SharedSettings shared(widgetData.filePath(u"group.plist"_s));
        NoPedometer pedometer;
        NoOpener opener;
        // The widget is given pointers to the three objects above; declared last, it is destroyed
        // first. Its clock is a function that turns the fixed moment into local time, under the TZ
        // just set.
        TodayViewController widget(&shared, &pedometer, &opener, [now] { return now.toLocalTime(); });
        QCOMPARE(widget.getStartDateWithTime(0).date(), today);
    }

    void leavingEmptiesBothCaches()
    {
        SportHistoryViewController *history = openAndLoad();
        QVERIFY(history);
        history->findChild<QPushButton *>(u"monthBtn"_s)->click();
        QTRY_COMPARE(cacheOf(SportHistoryViewController::kMonthCacheFile).size(), 1);
        QCOMPARE(cacheOf(SportHistoryViewController::kWeekCacheFile).size(), 1);
        m_shell->walking->navigationController()->popViewController(false);
        QVERIFY(cacheOf(SportHistoryViewController::kWeekCacheFile).isEmpty());
        QVERIFY(cacheOf(SportHistoryViewController::kMonthCacheFile).isEmpty());
        QTRY_VERIFY(!m_history);
        // Cleared because openAndLoad() waits for exactly one day request, and the first visit
        // already made one.
        m_service.clearRequests();
        // The next visit asks again for what the last one had.
        QVERIFY(openAndLoad());
        QCOMPARE(cacheOf(SportHistoryViewController::kWeekCacheFile).keys(), QStringList{u"2026-05-09"_s});
    }

    void aReplyAfterTheScreenWentDrawsAndStoresNothing()
    {
        SportHistoryViewController *history = openAndLoad();
        QVERIFY(history);
        // held() keeps the reply back until sendDelayedNow(), so the screen can be covered between
        // the request and its answer.
        m_service.setReply(u"calendar_day"_s, TestService::Reply::json(dayReply(300)).held());
        disconnect(&m_service, &TestService::requestReceived, this, nullptr);
        history->weekBtnClicked(2);
        QTRY_COMPARE(requests(u"calendar_day"_s).size(), 2);
        // Another screen over it: it disappears (the caches are emptied) but lives on.
        QSignalSpy finished(APIClient::sharedClient()->networkManager(), &WebAccess::finished);
        QVERIFY(history->presentViewController(new ViewController, false));
        QVERIFY(LoadingView::onWindow(m_window.get()).isEmpty());
        m_service.sendDelayedNow();
        // The transfer has ended, and one more round of events lets whatever follows it run; the
        // empty chart after that is a result and not a matter of checking too early.
        QVERIFY(finished.wait(int(TestWait::kTimeout.count())));
        QCoreApplication::processEvents();
        QVERIFY(history->dayChart(1)->drawnValues().isEmpty());
        QVERIFY(cacheOf(SportHistoryViewController::kWeekCacheFile).isEmpty());
        QVERIFY(!Toast::current(m_window.get()));
    }

    void pendingUploadOnAppearing_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("uploads");
        QTest::newRow("texts equal") << true << 0;
        QTest::newRow("texts differ") << false << 1;
    }
    void pendingUploadOnAppearing()
    {
        QFETCH(bool, accepted);
        // A step waits in the store: an empty day map is never sent.
        const QString now = Clock::current()->now().toString(u"yyyy-MM-dd HH:mm:ss"_s);
        serviceHoldsNothing();
        // The step goes in before the text is taken, so the accepted row records a text that
        // includes it; the other row records an empty one, which differs.
        UtilDevice::sharedUtilDevice().addStepPeriodWithStartTime(now, now, 1, u"ZRT-1"_s);
        AppDelegate::instance().setUpDataString(accepted ? UtilDevice::sharedUtilDevice().getPedometerDataForServer() : QString());
        SportHistoryViewController *history = openAndLoad();
        QVERIFY(history);
        QFETCH(int, uploads);
        // With 0 expected this passes at once, before a wrong upload could arrive, which is why it
        // is checked again after the next request.
        QTRY_COMPARE(requests(u"upload_pace"_s).size(), uploads);
        // A later request is the barrier for the upload that should not come.
        history->weekBtnClicked(7);
        QTRY_COMPARE(requests(u"calendar_day"_s).size(), 2);
        QCOMPARE(requests(u"upload_pace"_s).size(), uploads);
    }

    void layouts_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("summaryTop");
        QTest::newRow("320x480") << QSize(320, 480) << 230;
        QTest::newRow("320x568") << QSize(320, 568) << 270;
        QTest::newRow("375x667") << QSize(375, 667) << 300;
        QTest::newRow("414x736") << QSize(414, 736) << 350;
    }
    void layouts()
    {
        QFETCH(QSize, screen);
        m_window->setScreenSize(screen);
        SportHistoryViewController *history = openAndLoad();
        QVERIFY(history);
        const int w = screen.width();
        QTEST(history->findChild<QWidget *>(u"dayDataContentView"_s)->y(), "summaryTop");
        QTEST(history->findChild<QWidget *>(u"monthDataContentView"_s)->y(), "summaryTop");
        // Pages in content coordinates: a whole width each, 12 points in.
        QCOMPARE(history->findChild<QWidget *>(u"dayThirdChatContentView"_s)->x(), 3 * w + 12);
        // Page 0 is the edge page, so the third day is page 3. Page 7, behind the six months, is
        // the later edge page, laid out though the newest window does not reach it.
        QCOMPARE(history->findChild<QWidget *>(u"monthRightChatContentView"_s)->x(), 7 * w + 12);
        // Bars and gaps scale with the width; hour labels sit centred over their bars.
        const HistoryBarChart *chart = history->dayChart(6);
        // The base is a 320 point screen: at 375 a bar is 8 × 375 / 320 = 9.375 wide and a gap
        // 2.34375.
        QCOMPARE(chart->barWidth(), 8 * w / 320.0);
        QCOMPARE(chart->barGap(), 2 * w / 320.0);
        QCOMPARE(history->monthChart(0)->barWidth(), 6 * w / 320.0);
        const QLabel *hour23 = find(u"sixthDay23Label"_s);
        // This is the centre of the bar at index 23: that many steps of bar and gap, then half a
        // bar. QRect::center() works in whole pixels and lies half a pixel or one below the true
        // centre, hence the added 0.5 and the tolerance of 1.
        const qreal centre = chart->x() + 23 * (chart->barWidth() + chart->barGap()) + chart->barWidth() / 2;
        QVERIFY2(std::abs(hour23->geometry().center().x() + 0.5 - centre) <= 1, qPrintable(QString::number(centre)));
        const QLabel *day30 = find(u"rightMonth30Label"_s);
        const HistoryBarChart *month = history->monthChart(5);
        QVERIFY(std::abs(day30->geometry().center().x() + 0.5
                         - (month->x() + 29 * (month->barWidth() + month->barGap()) + month->barWidth() / 2))
                <= 1);
        // Everything fits the screen.
        for (const char *name : {"weekKilometreLabel", "dayDataDistanceContentView"}) {
            const QWidget *view = history->findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(view->mapTo(history, QPoint(0, view->height())).y() <= screen.height(), name);
        }
        grabForEyes(m_window.get(), u"history-day-%1"_s.arg(w));
        history->findChild<QPushButton *>(u"monthBtn"_s)->click();
        QTRY_COMPARE(history->monthChart(5)->drawnValues().size(), 31);
        // The bars have grown, for the picture only.
        QTRY_VERIFY(std::ranges::all_of(history->findChildren<HistoryBarChart *>(), [](const HistoryBarChart *bars) {
            // A chart with no animation object counts as finished; otherwise the wait would never
            // end for it.
            const auto *grow = bars->findChild<QVariantAnimation *>();
            return !grow || grow->state() == QAbstractAnimation::Stopped;
        }));
        grabForEyes(m_window.get(), u"history-month-%1"_s.arg(w));
    }

private:
    /// Each day and month is answered for itself (the day of month, the month give the steps),
    /// unless the test scripted that day or month.
    void answerEachRequest()
    {
        // Removed first, so that calling this twice leaves one handler; two would queue two
        // replies for one request, and the spare one would answer a later request.
        disconnect(&m_service, &TestService::requestReceived, this, nullptr);
        connect(&m_service, &TestService::requestReceived, this, [this](const TestService::Request &r) {
            if (r.func() == u"calendar_day"_s) {
                const QString day = r.field(u"day"_s);
                // The reply is queued from within the signal, so it has to be there when the
                // service looks for one for this same request. right(2) takes the day out of
                // 2026-05-07, giving 7 × 100 = 700.
                m_service.enqueueReply(r.func(), m_dayOverride.contains(day)
                                                     ? TestService::Reply::json(m_dayOverride.value(day))
                                                     : TestService::Reply::json(dayReply(day.right(2).toInt() * 100)));
            } else if (r.func() == u"calendar_month"_s) {
                const QString month = r.field(u"month"_s);
                m_service.enqueueReply(r.func(), m_monthOverride.contains(month)
                                                     ? TestService::Reply::json(m_monthOverride.value(month))
                                                     : TestService::Reply::json(monthReply(month, month.right(2).toInt() * 1000)));
            }
        });
    }

    // Members are destroyed from the last to the first, so the shell goes before the window and
    // both before the clock and the service, also when cleanup() did not get to run.
    TestEnv m_env;
    TestService m_service;
    FakeReachability m_reachability;
    std::unique_ptr<ScopedManualClock> m_clock;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<ShellFixture> m_shell;
    QPointer<SportHistoryViewController> m_history;
    // Keyed like the request's field, yyyy-MM-dd here and yyyy-MM below; init() empties both, so a
    // script lasts for one test.
    QHash<QString, QJsonObject> m_dayOverride;
    QHash<QString, QJsonObject> m_monthOverride;
};

// The class stands in a .cpp file, so the moc output has to be included after it, or its Q_OBJECT
// parts would be undefined at link time.
KORVANE_TEST_MAIN(TestSportHistoryViewController)
#include "tst_sporthistoryviewcontroller.moc"
