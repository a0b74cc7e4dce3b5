/*
 * Drives the push settings screen with taps, drags and wheel turns and checks the outcome in the
 * stored settings, the widgets and the recorded analytics events. open() builds a window fixture
 * and puts a new screen on its stack; the tests write the settings they need before calling it,
 * because they expect the screen to show what was stored when it opened. init() clears the
 * process-wide state before each test or row, and cleanup() takes the screen down afterwards.
 * Tests that depend on the time of day install a manual clock before opening the screen.
 */
#include "community/message/notificationviewcontroller.h"
#include "platform/kits/analyticskit.h"
#include "support/manualclock.h"
#include "platform/settings.h"
#include "platform/ui/switchbutton.h"
#include "shell/kit/datepickerview.h"
#include "shell/kit/inputviewhost.h"
#include "shell/kit/pickerwheel.h"
#include "shell/kit/pickerwheels.h"
#include "shell/services/pushhandler.h"
#include "shell/services/pushsettings.h"
#include "support/fingerdrag.h"
#include "support/fingertap.h"
#include "support/grab.h"
#include "support/phonescreen.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include "shell/account/screenfixture.h"

#include <QLabel>
#include <QPushButton>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Walks the recorded calls from the newest back and returns the name of the first whose method is
// "event", so calls of other kinds made later do not hide it. With no such call the result is a
// null string.
QString lastEvent()
{
    const auto calls = AnalyticsKit::instance().calls();
    for (qsizetype i = calls.size() - 1; i >= 0; --i)
        if (calls.at(i).method == QLatin1String("event"))
            return calls.at(i).name;
    return {};
}

} // namespace

/// The push settings screen: what it shows is what it stored, every wheel move is
/// written at once, and the push hand-off decides by what the screen wrote.
class TestNotificationSettings : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;
    // Holds the window and the stack the screen is opened on. open() replaces it and cleanup()
    // releases it.
    std::unique_ptr<ScreenFixture> m_f;
    // A guarded pointer: it turns null when the screen is destroyed instead of dangling.
    QPointer<NotificationViewController> m_screen;

    // The window gets its size before the screen is created, so the screen is opened at that size
    // and not resized afterwards. The returned pointer is for use within the test only, as
    // cleanup() tears the fixture down.
    NotificationViewController *open(QSize screen = QSize(375, 667))
    {
        m_f = std::make_unique<ScreenFixture>();
        m_f->window.setScreenSize(screen);
        m_screen = new NotificationViewController;
        m_f->openStack({m_screen});
        return m_screen;
    }
    static Settings &settings() { return Settings::standard(); }

private Q_SLOTS:
    void init()
    {
        // The settings, the analytics calls and the device token live in shared objects and would
        // otherwise carry over from one data row to the next. The empty token is also what makes
        // the token label read 已关闭 unless a test sets one.
        m_env.resetData();
        Settings::reset();
        AnalyticsKit::instance().clear();
        AppDelegate::instance().setDeviceToken(QString());
    }
    void cleanup()
    {
        m_f.reset();
        // Objects handed to deleteLater() are destroyed here, before the next init() resets the
        // shared state, and not at some later turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void loadingShowsTheStoredSettingsAndWritesTheQuietFlag_data()
    {
        QTest::addColumn<QVariant>("quiet"); // invalid: never written
        QTest::addColumn<bool>("rowsShown");
        QTest::newRow("never written becomes an explicit off") << QVariant() << false;
        QTest::newRow("on") << QVariant(true) << true;
        QTest::newRow("off") << QVariant(false) << false;
    }
    void loadingShowsTheStoredSettingsAndWritesTheQuietFlag()
    {
        QFETCH(QVariant, quiet);
        QFETCH(bool, rowsShown);
        // An invalid variant leaves the key absent, so in that row the contains() check after
        // opening passes only if the screen itself wrote the key.
        if (quiet.isValid())
            settings().setBool(PushSettings::quietSwitchKey(), quiet.toBool());
        settings().setBool(PushSettings::systemSwitchKey(), true);
        settings().setBool(PushSettings::commentSwitchKey(), false);
        settings().setString(PushSettings::quietBeginKey(), QStringLiteral("22:00"));
        settings().setString(PushSettings::quietEndKey(), QStringLiteral("07:30"));
        auto *s = open();
        QVERIFY(settings().contains(PushSettings::quietSwitchKey()));
        // The fallback is true, so in the rows that expect false a missing key would fail: false
        // has to be stored, not merely assumed.
        QCOMPARE(settings().boolValue(PushSettings::quietSwitchKey(), true), rowsShown);
        QCOMPARE(s->isRestModelSwitch()->isOn(), rowsShown);
        QCOMPARE(s->isRestView()->isVisible(), rowsShown);
        // The label and the quiet hours rows take turns: exactly one of them is visible.
        QCOMPARE(s->showToastLabel()->isVisible(), !rowsShown);
        // The system and comment switches were stored with opposite values, so a screen that mixed
        // up their keys would fail here.
        QVERIFY(s->isSystemModelSwitch()->isOn());
        QVERIFY(!s->isCommentModelSwitch()->isOn());
        QCOMPARE(s->beginTime()->text(), QStringLiteral("22:00"));
        QCOMPARE(s->endTime()->text(), QStringLiteral("07:30"));
        QCOMPARE(s->isOpenNotificationLabel()->text(), QStringLiteral("已关闭"));
    }

    void theTokenLabel()
    {
        // The token has to be set before the screen opens. Its text does not matter to the label,
        // which only tells whether there is one.
        AppDelegate::instance().setDeviceToken(QStringLiteral("abcd"));
        auto *s = open(QSize(320, 568));
        QCOMPARE(s->isOpenNotificationLabel()->text(), QStringLiteral("已开启"));
        grabForEyes(&m_f->window, QStringLiteral("notification-settings-320"));
    }

    void aPlainScreenThatBackPops()
    {
        auto *s = open();
        // Not the app's base screen: no coloured status strip, no page views recorded.
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("statusStrip")));
        const auto calls = AnalyticsKit::instance().calls();
        QVERIFY(std::none_of(calls.cbegin(), calls.cend(), [](const AnalyticsKit::Call &c) {
            return c.name == QLatin1String("NotificationViewController");
        }));
        FINGER_TAP(s->findChild<QPushButton *>(QStringLiteral("backButton")));
        // Polls while events are processed, because the pop need not be finished when the tap
        // returns. The pointer is only compared, never followed, so the screen may already be gone
        // by then.
        QTRY_VERIFY(m_f->top() != s);
    }

    void eachSwitchWritesItsKeyOnAClickInside_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("onEvent");
        QTest::addColumn<QString>("offEvent");
        QTest::newRow("system") << "isSystemModelSwitch" << PushSettings::systemSwitchKey()
                                << "ID_GO_NOTIFICATION_SYSTEM_OPEN" << "ID_GO_NOTIFICATION_SYSTEM_CLOSE";
        QTest::newRow("comment") << "isCommentModelSwitch" << PushSettings::commentSwitchKey()
                                 << "ID_GO_NOTIFICATION_COMMENT_OPEN" << "ID_GO_NOTIFICATION_COMMENT_CLOSE";
        QTest::newRow("quiet hours") << "isRestModelSwitch" << PushSettings::quietSwitchKey()
                                     << "ID_GO_NOTIFICATION_HARRY_OPEN" << "ID_GO_NOTIFICATION_HARRY_CLOSE";
    }
    void eachSwitchWritesItsKeyOnAClickInside()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QFETCH(QString, onEvent);
        QFETCH(QString, offEvent);
        // Starting from a stored off fixes the direction: the first tap must switch on and the
        // second off.
        settings().setBool(key, false);
        auto *s = open();
        // Found by object name, which lets one body serve all three switches. The check that
        // follows ends the row if the name is not found.
        auto *button = s->findChild<SwitchButton *>(name);
        QVERIFY(button);
        FINGER_TAP(button);
        QVERIFY(button->isOn());
        QVERIFY(settings().boolValue(key));
        QCOMPARE(lastEvent(), onEvent);

        // A press released far outside changes nothing, on screen or stored.
        QTest::mousePress(button, Qt::LeftButton);
        // The point is in the button's own coordinates, so the release falls 200 pixels left of
        // and above its corner, while the press landed on its centre.
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-200, -200));
        QVERIFY(button->isOn());
        QVERIFY(settings().boolValue(key));

        FINGER_TAP(button);
        QVERIFY(!button->isOn());
        // Read with true as the fallback, so only a stored false passes; a removed key would not.
        QVERIFY(!settings().boolValue(key, true));
        QCOMPARE(lastEvent(), offEvent);
        // Quiet hours off keeps both times.
        if (button == s->isRestModelSwitch())
            QVERIFY(!s->isRestView()->isVisible());
    }

    void wheelMovesAreWrittenAtOnceAndDoneWritesNothing_data()
    {
        QTest::addColumn<bool>("end");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QTime>("start");
        QTest::newRow("begin from a stored time") << false << "22:15" << QTime(22, 15);
        QTest::newRow("end from a stored time") << true << "07:05" << QTime(7, 5);
        // The invalid QTime marks the row where the picker has nothing to start from and must show
        // the clock's time instead.
        QTest::newRow("a stored text that is not a time") << false << "7:5x" << QTime();
    }
    void wheelMovesAreWrittenAtOnceAndDoneWritesNothing()
    {
        QFETCH(bool, end);
        QFETCH(QString, stored);
        QFETCH(QTime, start);
        // Fixes "now" at 09:41, which the picker shows when the stored text cannot be read as a
        // time. It must be in place before the picker is opened.
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 41), QTimeZone("Asia/Shanghai")));
        const QString key = end ? PushSettings::quietEndKey() : PushSettings::quietBeginKey();
        settings().setBool(PushSettings::quietSwitchKey(), true);
        settings().setString(key, stored);
        auto *s = open();
        FINGER_TAP(s->findChild<QPushButton *>(end ? "endTimeButton" : "beginTimeButton"));
        DatePickerView *picker = s->datePicker();
        QVERIFY(picker);
        QCOMPARE(picker->mode(), DatePickerView::Mode::Time);
        QVERIFY(s->inputHost()->isEditing());
        QCOMPARE(picker->time(), start.isValid() ? start : QTime(9, 41));

        // Done alone writes nothing.
        FINGER_TAP(s->inputHost()->doneButton());
        QVERIFY(!s->inputHost()->isEditing());
        // Holds for "7:5x" too: opening the picker and closing it again does not replace a text
        // that is no time.
        QCOMPARE(settings().stringValue(key), stored);

        // Each wheel move is written at once.
        FINGER_TAP(s->findChild<QPushButton *>(end ? "endTimeButton" : "beginTimeButton"));
        // pick() takes the row first and the wheel second, so this chooses hour 6 on wheel 0. The
        // minute stays as the picker had it: a stored 22:15 becomes 06:15, and the unreadable
        // text, which started at 09:41, becomes 06:41.
        s->datePicker()->wheels()->pick(6, 0);
        const QString afterHour = QTime(6, s->datePicker()->time().minute()).toString(QStringLiteral("HH:mm"));
        QCOMPARE(settings().stringValue(key), afterHour);
        // Only the minute changes now; the hour 6 from the pick before must survive, which gives
        // 06:30.
        s->datePicker()->wheels()->pick(30, 1);
        QCOMPARE(settings().stringValue(key), QStringLiteral("06:30"));
        QCOMPARE((end ? s->endTime() : s->beginTime())->text(), QStringLiteral("06:30"));
        // The minutes are a wheel the member turns: a drag of two rows up is two minutes on.
        PickerWheel *minutes = s->datePicker()->wheels()->wheel(1);
        // The distance is given in row heights, so the test follows a change of kRowHeight. From
        // 06:30 the two rows lead to 06:32.
        PhoneScreen::drag(minutes, QPointF(minutes->width() / 2.0, minutes->height() / 2.0),
                          QPointF(0, -2 * PickerWheel::kRowHeight));
        QCOMPARE(settings().stringValue(key), QStringLiteral("06:32"));
        grabForEyes(&m_f->window, QStringLiteral("notification-settings-picker-375"));
        // A tap on the screen ends editing too.
        QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(10, s->height() - 300));
        QVERIFY(!s->inputHost()->isEditing());
    }

    // At every size the edited row, 开始时间 or 结束时间, stays whole between the header and the
    // wheels, and every other row is whole above the wheels' bar or under it, never cut by it.
    void theEditedTimeStaysAboveTheWheels_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("end");
        // Four sizes with two edited rows each make eight rows, named after both, such as "320x480
        // begin".
        for (const QSize screen : {QSize(320, 480), QSize(320, 568), QSize(375, 667), QSize(414, 736)}) {
            QTest::addRow("%dx%d begin", screen.width(), screen.height()) << screen << false;
            QTest::addRow("%dx%d end", screen.width(), screen.height()) << screen << true;
        }
    }
    void theEditedTimeStaysAboveTheWheels()
    {
        QFETCH(QSize, screen);
        QFETCH(bool, end);
        // Quiet hours must be on, since the begin and end rows are hidden otherwise and could not
        // be tapped.
        settings().setBool(PushSettings::quietSwitchKey(), true);
        settings().setString(PushSettings::quietBeginKey(), QStringLiteral("22:00"));
        settings().setString(PushSettings::quietEndKey(), QStringLiteral("07:00"));
        auto *s = open(screen);
        // Maps a widget's rectangle into window coordinates, so that rows and wheels with
        // different parents compare on one axis. It is worked out anew on each call because the
        // rows may move while editing.
        const auto onWindow = [this](const QWidget *w) { return QRect(w->mapTo(&m_f->window, QPoint(0, 0)), w->size()); };
        auto *row = s->findChild<QWidget *>(end ? "endTimeRow" : "beginTimeRow");
        const QRect atRest = onWindow(row);
        // Each row with its place before editing starts. These places decide further down whether
        // anything had to move at all.
        QList<QPair<QWidget *, QRect>> rows;
        for (const char *name : {"tokenRow", "systemRow", "commentRow", "restRow", "beginTimeRow", "endTimeRow"})
            rows.append({s->findChild<QWidget *>(name), onWindow(s->findChild<QWidget *>(name))});
        FINGER_TAP(s->findChild<QPushButton *>(end ? "endTimeButton" : "beginTimeButton"));
        QVERIFY(s->inputHost()->isEditing());
        grabForEyes(&m_f->window, QStringLiteral("notification-settings-%1-%2x%3")
                                      .arg(end ? "end" : "begin").arg(screen.width()).arg(screen.height()));
        // The row, its caption and its time whole between the header and the wheels.
        const int headerBottom = 20 + 44;
        // Read while editing, when the input host is up; the place it has before the tap would say
        // nothing about the wheels.
        const int wheelsTop = onWindow(s->inputHost()).top();
        // The label looked up without a name is the first one found in the row, which serves as
        // its caption.
        for (const QWidget *shown : {row, static_cast<QWidget *>(row->findChild<QLabel *>()),
                                     static_cast<QWidget *>(end ? s->endTime() : s->beginTime())}) {
            const QRect r = onWindow(shown);
            // QRect's bottom() is the last row of pixels inside the rectangle, top + height - 1. A
            // row at 350 that is 50 high ends at 399, so with the wheels at 400 it touches them
            // and still passes.
            QVERIFY2(r.top() >= headerBottom && r.bottom() < wheelsTop,
                     qPrintable(QStringLiteral("%1 at %2..%3, wheels at %4").arg(shown->objectName()).arg(r.top()).arg(r.bottom()).arg(wheelsTop)));
            // The geometry alone would also pass for a widget that is hidden or wholly clipped by
            // its parent; such a widget has an empty visible region.
            QVERIFY(!shown->visibleRegion().isEmpty());
        }
        for (const auto &[other, before] : std::as_const(rows)) {
            const QRect r = onWindow(other);
            // A row may lie entirely behind the wheels, but may not straddle their top edge. With
            // the wheels at 400, a row at 360..399 or at 400..439 passes and one at 380..419
            // fails.
            QVERIFY2(r.bottom() < wheelsTop || r.top() >= wheelsTop,
                     qPrintable(QStringLiteral("%1 at %2..%3, wheels at %4").arg(other->objectName()).arg(r.top()).arg(r.bottom()).arg(wheelsTop)));
        }
        // What needs no moving does not move; done, the rows are back where they were.
        const bool anyCut = std::any_of(rows.cbegin(), rows.cend(), [wheelsTop](const QPair<QWidget *, QRect> &r) {
            // Uses the places at rest against the wheels' top while editing: a row counts as cut
            // if it starts above that edge and ends on or below it.
            return r.second.top() < wheelsTop && r.second.bottom() >= wheelsTop;
        });
        // An exact place is demanded only when the edited row was already clear and no row would
        // have been cut. In the other cases the rows may shift by whatever amount meets the checks
        // above.
        if (atRest.bottom() < wheelsTop && !anyCut)
            QCOMPARE(onWindow(row), atRest);
        FINGER_TAP(s->inputHost()->doneButton());
        // Unlike the check before it, this one holds whether or not the rows had moved.
        QCOMPARE(onWindow(row), atRest);
    }

    // The time wheels roll round as a clock's do: with 00 chosen, 23 and the hours before it
    // fill the wheel above the band, and a drag, a tap and the mouse wheel go from 00 to 23
    // (or 59) and back.
    void theTimeWheelsRollRound()
    {
        settings().setBool(PushSettings::quietSwitchKey(), true);
        // 00:00 puts both wheels on row 0, so anything drawn above the band can only come from
        // rolling round to the last rows.
        settings().setString(PushSettings::quietBeginKey(), QStringLiteral("00:00"));
        auto *s = open(QSize(375, 667));
        QWidget *window = &m_f->window;
        // Where a finger lands on @p w at @p at (its own coordinates), checked to be on it.
        const auto onWindow = [window](QWidget *w, QPointF at) {
            const QPoint point = w->mapTo(window, at.toPoint());
            // If another widget lies on top at that point the result is (-1, -1), which is outside
            // the window, so the callers' contains() checks fail there.
            return window->childAt(point) == w ? point : QPoint(-1, -1);
        };
        auto *begin = s->findChild<QPushButton *>("beginTimeButton");
        const QPoint onBegin = onWindow(begin, QPointF(begin->rect().center()));
        QVERIFY(window->rect().contains(onBegin));
        // The tap goes to the window at a point, not straight to the button, so it reaches what a
        // finger there would really touch.
        FINGER_TAP(window, onBegin);
        QVERIFY(s->inputHost()->isEditing());
        const auto stored = [] { return settings().stringValue(PushSettings::quietBeginKey()); };
        for (int component : {0, 1}) {
            PickerWheel *wheel = s->datePicker()->wheels()->wheel(component);
            QCOMPARE(wheel->currentRow(), 0);
            // Above the band: the rows before 00, 23 and 22 (or 59 and 58).
            const QImage drawn = wheel->grab().toImage();
            // The band is one row high and centred, so its top is half the wheel less half a row;
            // two more pixels keep its edge out of the count. A wheel 200 high with rows of 40
            // would give 100 - 20 - 2 = 78.
            const int bandTop = int(wheel->height() / 2.0 - PickerWheel::kRowHeight / 2.0) - 2;
            // Counts the pixels above the band that are darker than grey 230 of 255. More than 50
            // of them is taken as drawn figures, where a wheel that ended at 00 would leave the
            // area blank.
            int ink = 0;
            for (int y = 0; y < bandTop; ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    ink += qGray(drawn.pixel(x, y)) < 230 ? 1 : 0;
            QVERIFY2(ink > 50, qPrintable(QString::number(ink)));
            grabForEyes(&m_f->window, QStringLiteral("notification-wheels-round-%1").arg(component));
        }
        PickerWheel *hours = s->datePicker()->wheels()->wheel(0);
        PickerWheel *minutes = s->datePicker()->wheels()->wheel(1);
        const QPointF middle(hours->width() / 2.0, hours->height() / 2.0);
        const QPoint row(0, PickerWheel::kRowHeight);
        // A drag of one row down brings 23 into the band; one up brings 00 back.
        const QPoint onHours = onWindow(hours, middle);
        QVERIFY(window->rect().contains(onHours));
        // Going back one row from hour 0 must wrap to 23 and leave the minute alone.
        fingerDrag(window, onHours, onHours + row);
        QCOMPARE(stored(), QStringLiteral("23:00"));
        fingerDrag(window, onHours, onHours - row);
        QCOMPARE(stored(), QStringLiteral("00:00"));
        // A tap on the row above the band goes from 00 to 59, the mouse wheel from 59 on to 00.
        const QPoint aboveTheBand = onWindow(minutes, middle - QPointF(row));
        QVERIFY(window->rect().contains(aboveTheBand));
        FINGER_TAP(window, aboveTheBand);
        QCOMPARE(stored(), QStringLiteral("00:59"));
        // An angle delta of -120 is one notch of an ordinary mouse wheel and moves one row on.
        // From 59 that is 00, and again the hour stays, so the result is 00:00 and not 01:00.
        QWheelEvent up(middle, minutes->mapToGlobal(middle), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(minutes, &up);
        QCOMPARE(stored(), QStringLiteral("00:00"));
    }

    void aTimeWrittenByTheScreenChangesWhatThePushHandlerDecides()
    {
        // The time is 23:10 from the start, so the first check passes only because quiet hours are
        // off, and the later one fails only because of what the screen wrote.
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(23, 10), QTimeZone("Asia/Shanghai")));
        settings().setBool(PushSettings::quietSwitchKey(), false);
        settings().setString(PushSettings::quietBeginKey(), QStringLiteral("00:00"));
        settings().setString(PushSettings::quietEndKey(), QStringLiteral("00:00"));
        auto *s = open();
        QVERIFY(PushHandler::controlTimeShowRemoteNotification());
        // Switches quiet hours on, which also brings up the two time rows that are tapped next.
        FINGER_TAP(s->isRestModelSwitch());
        // Begin 22:00, end 07:00: a span through midnight, stored as chosen.
        FINGER_TAP(s->findChild<QPushButton *>("beginTimeButton"));
        // The picker is asked for again after each tap on a time button, so the time goes to the
        // end that is being edited.
        s->datePicker()->pickTime(QTime(22, 0));
        FINGER_TAP(s->findChild<QPushButton *>("endTimeButton"));
        s->datePicker()->pickTime(QTime(7, 0));
        QCOMPARE(settings().stringValue(PushSettings::quietBeginKey()), QStringLiteral("22:00"));
        QCOMPARE(settings().stringValue(PushSettings::quietEndKey()), QStringLiteral("07:00"));
        // The begin is later than the end, so the span runs over midnight: 23:10 counts as quiet
        // because it is past 22:00, although it is also past 07:00. Noon lies between 07:00 and
        // 22:00 and so falls outside.
        QVERIFY(!PushHandler::controlTimeShowRemoteNotification()); // 23:10 is inside
        clock->setNow(QDateTime(QDate(2026, 12, 15), QTime(12, 0), QTimeZone("Asia/Shanghai")));
        QVERIFY(PushHandler::controlTimeShowRemoteNotification()); // noon is outside
        FINGER_TAP(s->isRestModelSwitch());
        // Back to an hour inside the stored span, so that only the switch can explain why the
        // notification is shown.
        clock->setNow(QDateTime(QDate(2026, 12, 15), QTime(23, 10), QTimeZone("Asia/Shanghai")));
        QVERIFY(PushHandler::controlTimeShowRemoteNotification()); // quiet hours off
    }
};

KORVANE_TEST_MAIN(TestNotificationSettings)
#include "tst_notificationsettings.moc"
