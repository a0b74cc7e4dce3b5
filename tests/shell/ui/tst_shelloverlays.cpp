/*
 * Checks the boxes laid over the window: MyAlertView, ZRTWaitingView and AdvertView. A test shows
 * a box through a static function, taps its buttons and compares the strings a Recorder gathered
 * as delegate, then looks at which boxes remain on the window. Closed boxes are destroyed by
 * deferred deletion, so tests that expect a pointer to become null call flushDeletes first. The
 * logged-in member is shared state that fills in the prize phone, and cleanup clears it along with
 * the window. Tests with timing install a manual clock before they show anything.
 */
#include "support/manualclock.h"
#include "platform/ui/toast.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "shell/ui/advertview.h"
#include "shell/ui/myalertview.h"
#include "shell/ui/zrtwaitingview.h"
#include "support/fingertap.h"
#include "support/grab.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {
/// Records what the boxes report.
class Recorder final : public QObject, public MyAlertVideDelegate, public ZRTWaitingViewDelegate
{
public:
    // Each report becomes one string with its argument, so a single list comparison checks which
    // calls came, in what order and how often.
    void myAlertView(MyAlertView *, int index) override { calls << QStringLiteral("alert %1").arg(index); }
    void finishOKBtnClicked() override { calls << QStringLiteral("ok"); }
    void finishPrizeAgainBtnClicked() override { calls << QStringLiteral("again"); }
    void finishSubmitBtnClickedWithTelephone(const QString &phone) override { calls << QStringLiteral("submit ") + phone; }
    void finishDeleteBtnClicked() override { calls << QStringLiteral("delete"); }
    QStringList calls;
};

// Finds a button by name among those that would show if the box itself were shown. Hidden buttons
// are passed over, and the result is null when none is left, so a caller that taps it relies on
// the button being there.
QPushButton *button(QWidget *in, const QString &name)
{
    const auto buttons = in->findChildren<QPushButton *>(name);
    for (QPushButton *b : buttons)
        if (b->isVisibleTo(in))
            return b;
    return nullptr;
}

// Objects given to deleteLater stay alive until their event is handled. Sending these events now
// lets a QPointer check see the result without returning to the event loop.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class TestShellOverlays : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_window = std::make_unique<Window>();
        m_window->makeKeyAndVisible();
    }
    void cleanup()
    {
        m_window.reset();
        // The prize box reads this member, so one left behind would fill in the phone field of a
        // later test.
        AppDelegate::instance().setUserInfo(nullptr);
        flushDeletes();
    }

    void alertBoxReportsOnlyTheRightButton_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<int>("pressedTag");
        QTest::addColumn<QStringList>("expected");
        // The left button closes the box without a report, so the delegate cannot tell from the
        // calls that it was pressed.
        QTest::newRow("two buttons, left") << QStringLiteral("强制登录") << 0 << QStringList{};
        QTest::newRow("two buttons, right") << QStringLiteral("强制登录") << 1 << QStringList{"alert 1"};
        // With an empty second title the single button carries tag 1 and is reported as 1,
        // although its text is the one that labels the left button of a pair.
        QTest::newRow("one button") << QString() << 1 << QStringList{"alert 1"};
    }

    void alertBoxReportsOnlyTheRightButton()
    {
        QFETCH(QString, other);
        QFETCH(int, pressedTag);
        QFETCH(QStringList, expected);
        Recorder recorder;
        // A QPointer, because the box deletes itself after a button is pressed.
        QPointer<MyAlertView> box = MyAlertView::showWithMessage(QStringLiteral("<b>已在其他设备登录</b>"), &recorder,
                                                                 QStringLiteral("取消登录"), other);
        QCOMPARE(box->message(), QStringLiteral("<b>已在其他设备登录</b>"));
        QCOMPARE(box->findChildren<QPushButton *>().size(), other.isEmpty() ? 1 : 2);
        QPushButton *pressed = button(box, QStringLiteral("myAlertButton%1").arg(pressedTag));
        QVERIFY(pressed);
        grabForEyes(m_window.get(), QStringLiteral("alert-box-%1").arg(other.isEmpty() ? 1 : 2));
        FINGER_TAP(pressed);
        QCOMPARE(recorder.calls, expected);
        flushDeletes();
        QVERIFY(!box); // any button closes the box
    }

    void alertBoxWithoutMessageOrDelegate()
    {
        // An empty message is replaced by the default text, and a null delegate is accepted: the
        // button still closes the box.
        MyAlertView *box = MyAlertView::showWithMessage(QString(), nullptr, QStringLiteral("确定"));
        QCOMPARE(box->message(), MyAlertView::defaultMessage());
        auto recorder = std::make_unique<Recorder>();
        MyAlertView *orphan = MyAlertView::showWithMessage(QStringLiteral("m"), recorder.get(), QStringLiteral("确定"));
        // The recorder is destroyed while the box is open, so the tap below must not reach through
        // the old pointer.
        recorder.reset(); // a delegate that went away is simply not told
        FINGER_TAP(button(orphan, QStringLiteral("myAlertButton1")));
        FINGER_TAP(button(box, QStringLiteral("myAlertButton1")));
        QVERIFY(MyAlertView::onWindow().isEmpty());
    }

    void searchingBoxesNeedOneHideEach()
    {
        // Two searching boxes and one confirmation box make three, and the counts below go 3, 2,
        // 1. Each hide removes one searching box; the third finds none and leaves the confirmation
        // box alone.
        MyAlertView::showLoadingViewWithMessage({});
        MyAlertView::showLoadingViewWithMessage(QStringLiteral("找手环"));
        MyAlertView::showWithMessage(QStringLiteral("确认"), nullptr, QStringLiteral("确定"));
        QCOMPARE(MyAlertView::onWindow().size(), 3);
        QCOMPARE(MyAlertView::onWindow().first()->tag(), MyAlertView::kTag);
        MyAlertView::hideLoadingView();
        QCOMPARE(MyAlertView::onWindow().size(), 2);
        MyAlertView::hideLoadingView();
        MyAlertView::hideLoadingView(); // never takes the confirmation box
        const auto left = MyAlertView::onWindow();
        QCOMPARE(left.size(), 1);
        QVERIFY(!left.first()->isSearching());
    }

    void waitingTypesOutsideTheRangeShowNothing_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("0") << 0;
        QTest::newRow("7") << 7;
        QTest::newRow("negative") << -1;
    }

    // Both overloads return null and leave the window empty, so callers that pass a computed type
    // must expect a null view.
    void waitingTypesOutsideTheRangeShowNothing()
    {
        QFETCH(int, type);
        QVERIFY(!ZRTWaitingView::showWithType(type, nullptr));
        QVERIFY(!ZRTWaitingView::showWithType(type, QStringLiteral("m"), nullptr));
        QVERIFY(ZRTWaitingView::onKeyWindow().isEmpty());
    }

    void bareOverlayClosesOnABackgroundTap()
    {
        // This type has no panel, only the layer over the whole window, so a tap near the corner
        // is sure to hit the background.
        ZRTWaitingView *view = ZRTWaitingView::showWithType(ZRTWaitingView::Bare, nullptr);
        QVERIFY(!view->panel());
        QCOMPARE(view->geometry(), m_window->rect());
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(ZRTWaitingView::onKeyWindow().isEmpty());
    }

    void messageBoxClearsTheOthersFirst()
    {
        Recorder recorder;
        ZRTWaitingView::showWithType(ZRTWaitingView::Waiting, &recorder);
        ZRTWaitingView::showWithType(ZRTWaitingView::PrizeFail, &recorder);
        QCOMPARE(ZRTWaitingView::onKeyWindow().size(), 2); // other types stack
        ZRTWaitingView *box = ZRTWaitingView::showWithType(ZRTWaitingView::Message, QStringLiteral("<i>已兑换</i>"), &recorder);
        // The older boxes leave the list at once, before any deferred deletion has run.
        QCOMPARE(ZRTWaitingView::onKeyWindow(), QList<ZRTWaitingView *>{box});
        QCOMPARE(box->findChild<QLabel *>(QStringLiteral("messageLabel"))->text(), QStringLiteral("<i>已兑换</i>"));
        // Messages are shown as plain text, so tags in them appear as written.
        QCOMPARE(box->findChild<QLabel *>(QStringLiteral("messageLabel"))->textFormat(), Qt::PlainText);
        // The same message is put into a second label of the box.
        QCOMPARE(box->findChild<QLabel *>(QStringLiteral("prizeSuccessLabel"))->text(), QStringLiteral("<i>已兑换</i>"));
        FINGER_TAP(button(box, QStringLiteral("okBtn")));
        QCOMPARE(recorder.calls, QStringList{"ok"});
        QVERIFY(ZRTWaitingView::onKeyWindow().isEmpty());
    }

    void deleteConfirmationSendsOneDelete()
    {
        Recorder recorder;
        ZRTWaitingView *view = ZRTWaitingView::showWithType(ZRTWaitingView::Delete, &recorder);
        QPushButton *del = button(view, QStringLiteral("deleteBtn"));
        FINGER_TAP(del);
        // The first tap has closed the view. This click is sent straight to the button, as a quick
        // second tap might be, and must not report again.
        QTest::mouseClick(del, Qt::LeftButton);
        QCOMPARE(recorder.calls, QStringList{"delete"});
        QVERIFY(ZRTWaitingView::onKeyWindow().isEmpty());
    }

    void prizePhoneEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("empty") << QString() << QStringLiteral("手机号不能为空") << QStringList{};
        QTest::newRow("ten digits") << QStringLiteral("1380013800") << QStringLiteral("手机号不正确哦") << QStringList{};
        // The field drops the letters and stays empty, so the notice is the one for an empty
        // number and not the one for a wrong number.
        QTest::newRow("letters are not taken") << QStringLiteral("abc") << QStringLiteral("手机号不能为空") << QStringList{};
        QTest::newRow("eleven digits") << QStringLiteral("13800138000") << QString() << QStringList{"submit 13800138000"};
        // The field stops at eleven characters: 138001380001 becomes 13800138000, which is then
        // submitted as a full number.
        QTest::newRow("twelfth digit cut off") << QStringLiteral("138001380001") << QString()
                                               << QStringList{"submit 13800138000"};
    }

    void prizePhoneEntry()
    {
        QFETCH(QString, typed);
        QFETCH(QString, notice);
        QFETCH(QStringList, calls);
        ScopedManualClock clock;
        Recorder recorder;
        ZRTWaitingView *view = ZRTWaitingView::showWithType(ZRTWaitingView::PrizeSuccess, &recorder);
        auto *field = view->findChild<QLineEdit *>(QStringLiteral("telephoneTextField"));
        // Typed key by key, so that the field's own limits on characters and length take part.
        QTest::keyClicks(field, typed);
        grabForEyes(m_window.get(), QStringLiteral("prize-won"));
        FINGER_TAP(button(view, QStringLiteral("submitBtn")));
        // A number that is refused must not reach the delegate at all.
        QCOMPARE(recorder.calls, calls);
        if (notice.isEmpty()) {
            QVERIFY(ZRTWaitingView::onKeyWindow().isEmpty());
            QVERIFY(!Toast::current());
        } else {
            QCOMPARE(ZRTWaitingView::onKeyWindow().size(), 1); // stays open for correction
            QVERIFY(Toast::current());
            QCOMPARE(Toast::current()->text(), notice);
            // The notice lasts no longer than a second, counted on the manual clock.
            clock->advance(1000ms);
            QVERIFY(!Toast::current());
        }
    }

    void prizePhoneFilledForAMemberWithAFullPhone_data()
    {
        QTest::addColumn<QString>("telePhone");
        QTest::addColumn<QString>("shown");
        // Two numbers take part: the length of telePhone decides whether the field is filled, but
        // the text comes from the prize phone. So 13900139000 lets 13700137000 appear, while the
        // ten digits of the next row leave the field empty.
        QTest::newRow("full phone") << QStringLiteral("13900139000") << QStringLiteral("13700137000");
        QTest::newRow("short phone") << QStringLiteral("1390013900") << QString();
    }

    void prizePhoneFilledForAMemberWithAFullPhone()
    {
        QFETCH(QString, telePhone);
        QFETCH(QString, shown);
        auto member = std::make_shared<UserInfo>();
        member->setUserId(7);
        member->setTelePhone(telePhone);
        member->setPrizeTelephone(QStringLiteral("13700137000"));
        // Set before the box is made, since the field is expected to be filled as soon as
        // showWithType returns.
        AppDelegate::instance().setUserInfo(member);
        ZRTWaitingView *view = ZRTWaitingView::showWithType(ZRTWaitingView::PrizeSuccess, nullptr);
        QCOMPARE(view->findChild<QLineEdit *>(QStringLiteral("telephoneTextField"))->text(), shown);
    }

    void waitingPanelAnimatesAndDrawAgainReports()
    {
        ScopedManualClock clock;
        Recorder recorder;
        ZRTWaitingView *waiting = ZRTWaitingView::showWithType(ZRTWaitingView::Waiting, &recorder);
        QCOMPARE(waiting->waitingFrame(), 1);
        // Frames count from 1 and twelve of them make a loop, so after a full second the first one
        // is back.
        clock->advance(1000ms); // one loop of twelve frames a second
        QCOMPARE(waiting->waitingFrame(), 1);
        // At twelve frames a second, 250 ms are three frames: 1 becomes 4.
        clock->advance(250ms);
        QCOMPARE(waiting->waitingFrame(), 4);
        // Clears the waiting box first, because showing another type would only stack on top of
        // it.
        ZRTWaitingView::dissmiss();
        ZRTWaitingView *fail = ZRTWaitingView::showWithType(ZRTWaitingView::PrizeFail, &recorder);
        FINGER_TAP(button(fail, QStringLiteral("prizeAgainBtn")));
        QCOMPARE(recorder.calls, QStringList{"again"});
    }

    void panelsSitHigherOnShortScreens_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("offset");
        // The offset is how far the panel's centre lies above the middle of the screen: 240 - 50 =
        // 190 here, 284 - 15 = 269 on the next row, and 333 with no shift on the last.
        QTest::newRow("480") << QSize(320, 480) << 50;
        QTest::newRow("568") << QSize(320, 568) << 15;
        QTest::newRow("667") << QSize(375, 667) << 0;
    }

    void panelsSitHigherOnShortScreens()
    {
        QFETCH(QSize, screen);
        QFETCH(int, offset);
        // The size has to be set before the box is shown, as its panel is placed for the screen it
        // finds.
        m_window->setScreenSize(screen);
        ZRTWaitingView *view = ZRTWaitingView::showWithType(ZRTWaitingView::Message, QStringLiteral("m"), nullptr);
        const QRect panel = view->panel()->geometry();
        grabForEyes(m_window.get(), QStringLiteral("message-box-%1").arg(screen.height()));
        // One pixel of play, because QRect::center and the halved height both round to whole
        // pixels.
        QVERIFY(qAbs(panel.center().y() - (screen.height() / 2 - offset)) <= 1);
    }

    void advertRunsUpToItsLastDay_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("shown");
        QTest::newRow("last day") << QDate(2016, 5, 13) << true;
        QTest::newRow("day after") << QDate(2016, 5, 14) << false;
        QTest::newRow("today") << QDate(2026, 12, 14) << false;
    }

    void advertRunsUpToItsLastDay()
    {
        QFETCH(QDate, day);
        QFETCH(bool, shown);
        // One minute before midnight in Shanghai, so the last day is shown to count up to its end.
        // The 2.5 seconds advanced below do not reach the next day.
        ScopedManualClock clock(QDateTime(day, QTime(23, 59), QTimeZone("Asia/Shanghai")));
        QPointer<AdvertView> advert = AdvertView::showAdvertView();
        // Outside its period showAdvertView returns null and there is nothing to close.
        QCOMPARE(bool(advert), shown);
        if (!shown)
            return;
        QCOMPARE(advert->geometry(), m_window->rect());
        clock->advance(2499ms);
        QVERIFY(advert && advert->isVisible());
        // 2499 + 1 = 2500 ms is the whole life of the advert. It closes by itself, and the flush
        // then carries out its deletion.
        clock->advance(1ms);
        flushDeletes();
        QVERIFY(!advert);
    }

private:
    // One environment serves all tests of this class, while the window is made anew for each.
    TestEnv m_env;
    std::unique_ptr<Window> m_window;
};

KORVANE_TEST_MAIN(TestShellOverlays)
#include "tst_shelloverlays.moc"
