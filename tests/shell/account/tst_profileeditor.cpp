/*
 * Runs the profile editor from filling the form out of the signed-in member to saving it, and
 * checks the widgets, the requests sent and the member record left behind. Around each test,
 * `init` builds a fresh image loader and screen fixture, and `cleanup` takes them down in the
 * reverse order. A test adjusts the record from `member()` as it needs, sets the service's
 * replies, and hands the record to `openEditor`, which leaves the screen in `m_screen`. That
 * pointer turns null when the screen is destroyed, which is how the tests see that the editor was
 * left.
 */
#include "platform/config.h"
#include "support/manualclock.h"
#include "platform/notificationcenter.h"
#include "platform/ui/alertview.h"
#include "platform/ui/imageloader.h"
#include "platform/ui/outsidetext.h"
#include "platform/ui/progresshud.h"
#include "shell/account/accountandsecurityviewcontroller.h"
#include "shell/account/personinfoviewcontroller.h"
#include "shell/client/replyvalue.h"
#include "shell/app/appdelegate.h"
#include "shell/kit/actionsheet.h"
#include "shell/kit/datepickerview.h"
#include "shell/kit/inputviewhost.h"
#include "shell/kit/pickerwheel.h"
#include "shell/kit/pickerwheels.h"
#include "shell/kit/squarecropview.h"
#include "shell/models/userinfo.h"
#include "platform/refresh/dragscrollview.h"
#include "platform/ui/switchbutton.h"
#include "support/fingerdrag.h"
#include "support/cameraphoto.h"
#include "support/phonescreen.h"
#include "support/fingertap.h"
#include "support/grab.h"
#include "support/rowtaps.h"
#include "support/stackedmarks.h"
#include "support/testenv.h"
#include "support/begunrequests.h"
#include "support/testmain.h"

#include "screenfixture.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextLayout>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using Reply = TestService::Reply;

namespace {

// The record a save reply carries. It has the same user id as `member()` but another nickname and
// a new token, so a test can tell whether the reply was taken over: `vcode1` here, tok2, is what
// the member's `vcode` must read after a successful save.
QJsonObject memberInfo()
{
    return {{"user_id", 42}, {"username", "walker"}, {"nickname", "新昵称"}, {"sex", 0}, {"height", 170},
            {"weight", 61.5}, {"birthday", "1990-01-02"}, {"location", 130300}, {"vcode1", "tok2"}};
}

} // namespace

/// The profile editor: filling, the pickers, the leave check and the save.
class TestProfileEditor : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;
    // Made in `init` and deleted in `cleanup`, so it is valid just within a test.
    ScreenFixture *m_f = nullptr;
    // A guarded pointer, since the screen may be destroyed while the test still looks at it:
    // leaving the editor is recognised by this becoming null, where a plain pointer would dangle.
    QPointer<PersonInfoViewController> m_screen;
    // Owns the loader that `ImageLoader::setShared` is merely pointed at, so it has to outlive the
    // screens that use the shared one.
    std::unique_ptr<ImageLoader> m_images;

    // A member with several values unset in the service's way: height 0 shows as an empty field,
    // the birthday 0000-00-00 as 去设置, and an icon address that stops at the image folder as no
    // avatar. The weight 60 shows as 60.0, and location 110100 as 北京市 北京市. Each call makes a new
    // record, so a test may change its own freely.
    std::shared_ptr<UserInfo> member()
    {
        auto m = std::make_shared<UserInfo>();
        m->setUserId(42);
        m->setVcode(QStringLiteral("tok"));
        m->setNickName(QStringLiteral("walker"));
        m->setName(QStringLiteral("张三"));
        m->setCompanyName(QStringLiteral("示例机构"));
        m->setGroupName(QStringLiteral("一组"));
        m->setSex(1);
        m->setHeight(0);
        m->setWeight(60);
        m->setBirthDay(QStringLiteral("0000-00-00"));
        m->setLocationId(110100);
        m->setIcon(Config::instance().webHost() + QStringLiteral("/zrt_img/"));
        return m;
    }

    // The member is set before the editor is made, so that the form has a record to fill from. The
    // plain controller opened first lies under the editor, giving `goBack` a screen to return to.
    // Handling the pending events at the end lets queued layout and show events run before a test
    // measures or taps.
    void openEditor(std::shared_ptr<UserInfo> m)
    {
        AppDelegate::instance().setUserInfo(m);
        m_f->open(new ViewController);
        m_screen = new PersonInfoViewController;
        m_f->nav->pushViewController(m_screen, false);
        QCoreApplication::processEvents();
    }

    // `updates` is captured by reference, so the caller's counter must live as long as a
    // notification can still arrive. The callers declare it before the observer, which is
    // therefore destroyed first.
    static void countProfileUpdates(QObject &observer, int &updates)
    {
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("notification_profile_update"),
                                                        [&updates](const Notification &) { ++updates; });
    }

private Q_SLOTS:
    void init()
    {
        m_env.resetData();
        // Pictures are cached in this test's data folder, and in no earlier test's.
        m_images = std::make_unique<ImageLoader>(m_env.root() + QStringLiteral("/images"));
        // The shared loader is set before the fixture exists, so that a picture asked for by a
        // screen goes through this test's loader from the start.
        ImageLoader::setShared(m_images.get());
        m_f = new ScreenFixture;
        QVERIFY(m_f->start());
    }
    void cleanup()
    {
        // The order matters: the screens go first, then the shared pointer is cleared, then the
        // loader is destroyed. Freeing the loader earlier would leave the shared pointer, and
        // screens still alive, with an address that is no longer valid.
        delete m_f;
        m_f = nullptr;
        ImageLoader::setShared(nullptr);
        m_images.reset();
    }

    void fillsTheFormFromTheMember()
    {
        openEditor(member());
        QVERIFY(!m_f->child<QLabel>("headerView")->isVisible()); // the bare image base: no avatar
        QVERIFY(m_f->child<QLabel>("headerLabel")->isVisible());
        QCOMPARE(m_f->child<QLineEdit>("nicknameField")->text(), QStringLiteral("walker"));
        QCOMPARE(m_f->child<QLabel>("company")->text(), QStringLiteral("示例机构"));
        QCOMPARE(m_f->child<QLineEdit>("sexField")->text(), QStringLiteral("男"));
        // A height of 0 means not given: the field is left empty with its prompt showing and the
        // unit hidden, where the weight beside it shows a figure.
        QCOMPARE(m_f->child<QLineEdit>("heightField")->text(), QString());
        QVERIFY(m_f->child<QLabel>("heightFieldPrompt")->isVisible());
        QVERIFY(!m_f->child<QLabel>("heightFieldUnit")->isVisible());
        QCOMPARE(m_f->child<QLineEdit>("weightField")->text(), QStringLiteral("60.0"));
        auto *birthday = m_f->child<QLabel>("birthdayLabel");
        QCOMPARE(birthday->text(), QStringLiteral("去设置"));
        QCOMPARE(birthday->property("colour").toString(), QStringLiteral("#F35A5A"));
        QCOMPARE(m_f->child<QLabel>("addressLabel")->text(), QStringLiteral("北京市 北京市"));
        // The label's 去设置 is display text. The value behind it stays as the service sent it, and
        // the same zero date goes back in an untouched save.
        QCOMPARE(m_screen->birthday(), QStringLiteral("0000-00-00"));
        grabForEyes(&m_f->window, QStringLiteral("profile-editor"));

        // Focus swaps the prompt for the unit even with nothing typed. Moving the focus to the
        // nickname leaves the height still empty, so its prompt must come back.
        m_f->child<QLineEdit>("heightField")->setFocus();
        QTRY_VERIFY(m_f->child<QLabel>("heightFieldUnit")->isVisible());
        m_f->child<QLineEdit>("nicknameField")->setFocus();
        QTRY_VERIFY(m_f->child<QLabel>("heightFieldPrompt")->isVisible());

        // Leaving without a change does not ask.
        m_screen->goBack();
        // Retried because the screen need not be gone when `goBack` returns; the event loop has to
        // run for a deferred deletion to happen. A leave question would keep the screen and fail
        // this line.
        QTRY_VERIFY(!m_screen);
    }

    // On a small screen the form moves under a drag that starts on a row, the real-name
    // switch is the app's switch, and no row is drawn as a desktop button.
    void formIsDraggedAndDrawnAsOnAPhone()
    {
        // The configured size and the window's size are set together, before the editor is built.
        // The setting is cleared straight after opening, so that it does not reach into later
        // steps.
        Config::instance().setValue(QStringLiteral("ui/screenSize"), QStringLiteral("320x480"));
        m_f->window.setScreenSize(QSize(320, 480));
        openEditor(member());
        Config::instance().setValue(QStringLiteral("ui/screenSize"), QString());
        QCOMPARE(PhoneScreen::unstyledButtons(m_screen), QStringList());
        auto *scroll = m_f->child<DragScrollView>("scrollView");
        QVERIFY(scroll);
        auto *sexRow = m_f->child<QPushButton>("sexButton");
        // The spy sits on the very row where the drag starts: the 300-point drag must scroll the
        // form to its end without also counting as a click on that row.
        QSignalSpy tapped(sexRow, &QPushButton::clicked);
        PhoneScreen::dragUp(sexRow, 300);
        QCOMPARE(tapped.count(), 0);
        QCOMPARE(scroll->contentOffset(), scroll->maximumOffset());
        auto *isrname = m_f->child<SwitchButton>("isrname");
        QVERIFY(isrname);
        // The switch is compared in window coordinates, since its own geometry is relative to a
        // parent inside the scrolled form and would say nothing of whether it can be seen after
        // the drag.
        const QRect onWindow(isrname->mapTo(&m_f->window, QPoint(0, 0)), isrname->size());
        QVERIFY(m_f->window.rect().contains(onWindow));
        grabForEyes(&m_f->window, QStringLiteral("profile-editor-320x480-end"));
        QVERIFY(!isrname->isChecked());
        FINGER_TAP(isrname);
        QVERIFY(isrname->isChecked());
    }

    // A drag that starts on a field scrolls the form and leaves no text cursor there: a drag
    // is never a tap. The field being edited, if any, keeps the keyboard; a tap on the field
    // still edits it.
    void aDragFromAFieldIsNoTap_data()
    {
        QTest::addColumn<QString>("editing"); // the field edited before the drag, "" for none
        QTest::newRow("nothing edited") << QString();
        QTest::newRow("the weight edited") << u"weightField"_s;
    }
    void aDragFromAFieldIsNoTap()
    {
        QFETCH(QString, editing);
        Config::instance().setValue(u"ui/screenSize"_s, u"320x568"_s);
        m_f->window.setScreenSize(QSize(320, 568));
        openEditor(member());
        Config::instance().setValue(u"ui/screenSize"_s, QString());
        auto *scroll = m_f->child<DragScrollView>("scrollView");
        auto *nickname = m_f->child<QLineEdit>("nicknameField");
        // The first data row leaves this null, which is the case where no field may hold the
        // keyboard because of the drag. In the second row the weight field must still have it
        // afterwards.
        QLineEdit *edited = editing.isEmpty() ? nullptr : m_f->child<QLineEdit>(editing.toLatin1().constData());
        if (edited) {
            edited->setFocus();
            QTRY_VERIFY(edited->hasFocus());
        }
        // The drag goes to the window at this point and not to the field itself, so the press
        // takes the route a real finger's would, through whatever widget lies there. It moves 120
        // points upwards, which scrolls the form down.
        const QPoint onNickname = nickname->mapTo(&m_f->window, nickname->rect().center());
        fingerDrag(&m_f->window, onNickname, onNickname - QPoint(0, 120));
        QTRY_VERIFY(scroll->contentOffset() > 0);
        QVERIFY(!nickname->hasFocus());
        if (edited)
            QVERIFY(edited->hasFocus());

        // The position is worked out again because the form has moved under the finger: the
        // earlier point no longer lies at the middle of the nickname field.
        const QPoint moved = nickname->mapTo(&m_f->window, nickname->rect().center());
        FINGER_TAP(&m_f->window, moved);
        QVERIFY(nickname->hasFocus());
    }

    void longNamesFromTheServiceAreCut()
    {
        auto m = member();
        // 1024 * 1024 is 1,048,576 characters, far more than a label should be given to lay out.
        // The label must hold exactly what `OutsideText::shortened` makes of it, so the cut is
        // applied before the text is set.
        const QString huge(1024 * 1024, QChar(0x673a));
        m->setCompanyName(huge);
        openEditor(m);
        QCOMPARE(m_f->child<QLabel>("company")->text(), OutsideText::shortened(huge));
    }

    void aSampleMemberOfStackedMarksIsShownCut_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("320") << QSize(320, 568);
        QTest::newRow("375") << QSize(375, 667);
    }
    void aSampleMemberOfStackedMarksIsShownCut()
    {
        // The sample login reply's member with each human text, and the login name, as one
        // letter carrying 800,000 marks: the profile editor and the account screen show
        // the stored fields cut.
        QFETCH(QSize, screen);
        m_f->window.setScreenSize(screen);
        QJsonObject reply = StackedMarks::stackedFixture(u"login.json"_s);
        // `toObject` returns a copy, so the changed `info` has to be put back into the reply;
        // without that the login name would stay as it was and the account screen would have
        // nothing to cut.
        QJsonObject info = reply["info"].toObject();
        info["username"] = StackedMarks::stacked(info["username"].toString());
        reply["info"] = info;
        // The member is built through the same parsing step as a reply's, not by setters, so the
        // huge texts pass through it before they reach the screens.
        const auto stacked = UserInfo::userInfoWithDic(ReplyValue::fromJson(reply));
        QVERIFY(stacked);
        openEditor(stacked);
        // The name, the organisation, the group and the nickname field.
        QCOMPARE(StackedMarks::shownCutTexts(m_screen), 4);
        grabForEyes(&m_f->window, u"profile-editor-stacked-%1"_s.arg(screen.width()));

        auto *account = new AccountAndSecurityViewController;
        m_f->nav->pushViewController(account, false);
        QCoreApplication::processEvents();
        QCOMPARE(StackedMarks::shownCutTexts(account), 1); // the login name
        grabForEyes(&m_f->window, u"account-stacked-%1"_s.arg(screen.width()));
    }

    void unknownCityShowsGoSet()
    {
        auto m = member();
        // A code with no known name: the label falls back to 去设置, but `cityCode` keeps the number
        // the service gave and does not drop it to zero.
        m->setLocationId(999999);
        openEditor(m);
        QCOMPARE(m_f->child<QLabel>("addressLabel")->text(), QStringLiteral("去设置"));
        QCOMPARE(m_screen->cityCode(), qint64(999999));
    }

    void nicknameIsCappedAsTyped()
    {
        openEditor(member());
        // 17 letters are typed and 16 stay: the final q is dropped while typing, without waiting
        // for the save to complain.
        m_f->type("nicknameField", QStringLiteral("abcdefghijklmnopq"));
        QCOMPARE(m_f->child<QLineEdit>("nicknameField")->text(), QStringLiteral("abcdefghijklmnop"));
    }

    // A nickname longer than a shown text's bound, or one stacking more marks than are
    // shown, is cut in the field. Left as shown it is still the member's own: leaving asks
    // nothing, and a save of another field (实名显示) sends the service's name back
    // unchanged, however long; the 2-16 bound is on what the member types.
    void aCutNicknameLeftAsShownIsTheMembersOwn_data()
    {
        // The left-alone rows cover what could alter a name on its way back: cutting it for
        // display, the 16-unit limit on typing, and trimming of spaces. The marked name has two
        // visible characters but 20 units, so a limit applied to an untouched name would damage
        // it. The typed rows show that the protection ends once the member edits the field.
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("typed"); // empty: the field is left alone
        const QString stacked = u"a"_s + QString(12, QChar(0x0301)) + u"b"_s; // 14 units, 12 marks on the "a"
        const QString marked = u"张"_s + QString(9, QChar(0x0301)) + u"三"_s + QString(9, QChar(0x0301)); // 20 units
        QTest::newRow("longer than the bound, left") << QString(OutsideText::kMaxLength + 100, u'w') << QString();
        QTest::newRow("two characters of nine marks each, left") << marked << QString();
        QTest::newRow("with spaces around, left") << u" 跑者 "_s << QString();
        QTest::newRow("stacked marks, typed over") << stacked << u"runner"_s;
        QTest::newRow("marks, typed too short") << marked << u"r"_s;
    }
    void aCutNicknameLeftAsShownIsTheMembersOwn()
    {
        QFETCH(QString, nickname);
        QFETCH(QString, typed);
        ScopedManualClock clock;
        m_f->service.setReply(QStringLiteral("update_userInfo"), Reply::json({{"info", memberInfo()}, {"rule", 0}, {"msg", ""}}));
        auto m = member();
        m->setNickName(nickname);
        openEditor(m);
        auto *field = m_f->child<QLineEdit>("nicknameField");
        QCOMPARE(field->text(), OutsideText::shortened(nickname));
        if (!typed.isEmpty())
            m_f->type("nicknameField", typed);

        m_screen->goBack();
        auto *alert = m_f->window.findChild<AlertView *>("leaveConfirmation");
        // The question must come exactly when something was typed. A field that merely shows a
        // shortened name differs from the record too, so comparing the field with the stored
        // nickname would ask here without cause.
        QCOMPARE(bool(alert), !typed.isEmpty());
        // Button 0 declines to leave, so the first editor stays on the stack; with no question
        // asked, it has to be gone. Either way nothing was saved, and `m` still holds the original
        // nickname for the second half.
        if (alert)
            alert->dismissWithClickedButtonIndex(0);
        else
            QTRY_VERIFY(!m_screen);

        // The same member saves from a new editor, 实名显示 switched and the name as shown
        // or as typed.
        openEditor(m);
        if (!typed.isEmpty())
            m_f->type("nicknameField", typed);
        auto *isrname = m_f->child<SwitchButton>("isrname");
        // The switch may lie below the visible part of the form, where a tap would not reach it,
        // so it is scrolled into view first.
        m_screen->findChild<DragScrollView *>()->ensureWidgetVisible(isrname);
        FINGER_TAP(isrname);
        QVERIFY(isrname->isChecked());
        m_f->click("saveButton");
        // Of the typed names just "r" has one character, below the lower bound of 2. The save then
        // stops with a notice and sends nothing, so there is no request to examine and the test
        // ends here.
        if (typed.size() == 1) {
            QTRY_COMPARE(m_f->toast(), u"昵称只允许2-16个字符"_s);
            QVERIFY(m_f->service.requestsFor("update_userInfo").isEmpty());
            return;
        }
        QVERIFY(m_f->waitFor(QStringLiteral("update_userInfo")));
        const auto sent = m_f->service.requestsFor("update_userInfo").first();
        // An untouched name goes back in its full original form, not as the field shows it:
        // sending the shown text would overwrite the member's name with the shortened one. A typed
        // name goes as typed.
        QCOMPARE(sent.field("nickname"), typed.isEmpty() ? nickname : typed);
        QCOMPARE(sent.field("isrname"), u"1"_s);
    }

    void addressPickerRules()
    {
        openEditor(member());
        m_f->click("addressButton");
        PickerWheels *picker = m_screen->addressPicker();
        QVERIFY(picker);
        // The first argument is the row, the second the wheel: row 2 of the province wheel gives
        // 河北省, then the city wheel goes to row 1 and on to row 3, 邯郸市. The last choice counts, and
        // its code is 130400.
        picker->pick(2, 0);
        picker->pick(1, 1);
        picker->pick(3, 1);
        QCOMPARE(m_f->child<QLabel>("addressLabel")->text(), QStringLiteral("河北省 邯郸市"));
        grabForEyes(&m_f->window, QStringLiteral("profile-address-picker"));
        QCOMPARE(m_screen->cityCode(), qint64(130400));
        // Reopened: the city wheel lists the first province again and the name follows it.
        m_f->click("addressButton");
        picker = m_screen->addressPicker();
        // 北京市 lists itself as its single city, so a count of 1 shows that the city wheel went back
        // to the first province and did not keep Hebei's cities. Picking row 0 then has to name
        // Beijing in both places.
        QCOMPARE(picker->wheel(1)->count(), 1);
        picker->pick(0, 1);
        QCOMPARE(m_f->child<QLabel>("addressLabel")->text(), QStringLiteral("北京市 北京市"));
    }

    void birthdayPickerStopsAtToday()
    {
        // With the clock fixed, today is 14 December 2026 on whatever day the test runs. The time
        // zone is given because the date of an instant depends on it.
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Asia/Shanghai")));
        openEditor(member());
        m_f->click("birthdayButton");
        DatePickerView *picker = m_screen->datePicker();
        QVERIFY(picker);
        QCOMPARE(picker->mode(), DatePickerView::Mode::Date);
        QCOMPARE(picker->maximumDate(), QDate(2026, 12, 14));
        QCOMPARE(picker->date(), QDate(2026, 12, 14)); // no birthday yet: today
        // Opening the wheels on today is not yet a choice: the label still asks for a birthday
        // until a date is picked. Otherwise looking at the picker would already have changed the
        // form.
        QCOMPARE(m_f->child<QLabel>("birthdayLabel")->text(), QStringLiteral("去设置"));
        picker->pick(QDate(1990, 5, 6));
        QCOMPARE(m_f->child<QLabel>("birthdayLabel")->text(), QStringLiteral("1990-05-06"));
        QCOMPARE(m_f->child<QLabel>("birthdayLabel")->property("colour").toString(), QStringLiteral("#7A7383"));
        // A date past the maximum is not refused but pulled back to it: 1 January 2027 becomes 14
        // December 2026.
        picker->pick(QDate(2027, 1, 1));
        QCOMPARE(m_screen->birthday(), QStringLiteral("2026-12-14"));
    }

    // The wheels open on the member's own birthday and change nothing until a wheel turns;
    // a year turned to this one keeps the birthday no later than today.
    void birthdayWheelsOpenOnTheBirthday_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("320 x 568") << QSize(320, 568);
        QTest::newRow("375 x 667") << QSize(375, 667);
    }
    void birthdayWheelsOpenOnTheBirthday()
    {
        QFETCH(QSize, screen);
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Asia/Shanghai")));
        m_f->window.setScreenSize(screen);
        auto m = member();
        // 31 December is chosen because it is possible in 1990 but still to come in 2026, so
        // turning the year alone makes the date too late and forces the correction tested at the
        // end.
        m->setBirthDay(QStringLiteral("1990-12-31"));
        openEditor(m);
        m_f->click("birthdayButton");
        DatePickerView *picker = m_screen->datePicker();
        QVERIFY(picker && picker->isVisible());
        QCOMPARE(picker->date(), QDate(1990, 12, 31));
        PickerWheels *wheels = picker->wheels();
        // Reads the text on the selected row, and asks the picker which wheel holds the part, so
        // the test does not depend on the order of year, month and day.
        const auto shown = [&](DatePickerView::Part part) {
            const int c = picker->component(part);
            return wheels->wheel(c)->itemText(wheels->selectedRow(c));
        };
        QCOMPARE(shown(DatePickerView::Part::Year), QStringLiteral("1990年"));
        QCOMPARE(shown(DatePickerView::Part::Month), QStringLiteral("12月"));
        QCOMPARE(shown(DatePickerView::Part::Day), QStringLiteral("31日"));
        QCOMPARE(m_screen->birthday(), QStringLiteral("1990-12-31"));
        // The picker lies on the screen whole, under the form's toolbar.
        const QRect onWindow(picker->mapTo(&m_f->window, QPoint(0, 0)), picker->size());
        QVERIFY(QRect(QPoint(0, 0), screen).contains(onWindow));
        // At least five rows high, so the selected row has two neighbours in sight on either side,
        // at the small size as well.
        QVERIFY(picker->height() >= 5 * PickerWheel::kRowHeight);
        grabForEyes(&m_f->window, QStringLiteral("profile-birthday-wheels-%1").arg(screen.width()));

        // The member drags the year wheel to its end, this year: December holds at today.
        PickerWheel *years = wheels->wheel(picker->component(DatePickerView::Part::Year));
        // The drag covers 200 rows, well past the 36 from 1990 to 2026, so it stops at the wheel's
        // end. Day and month then give 31 December 2026, which is after today, and the birthday is
        // held at the 14th.
        PhoneScreen::drag(years, QPointF(years->width() / 2.0, years->height() / 2.0), QPointF(0, -200 * PickerWheel::kRowHeight));
        QCOMPARE(m_screen->birthday(), QStringLiteral("2026-12-14"));
        QCOMPARE(m_f->child<QLabel>("birthdayLabel")->text(), QStringLiteral("2026-12-14"));
    }

    // An editable value stands on its row's baseline, that of the Chinese title beside it,
    // and ends where the read-only values end, whether it is Han text (drawn in the taller
    // Chinese face) or figures.
    void editableValuesLineUpWithTheLabels_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        // True where the value runs to the right edge of the read-only values, false where a unit
        // label takes that place and the value ends earlier, at the field's own edge.
        QTest::addColumn<bool>("fullWidth");
        QTest::newRow("Han nickname") << u"nicknameField"_s << u"新昵称"_s << true;
        QTest::newRow("Latin nickname") << u"nicknameField"_s << u"walker"_s << true;
        QTest::newRow("sex") << u"sexField"_s << u"男"_s << true;
        QTest::newRow("height") << u"heightField"_s << u"170"_s << false;
        QTest::newRow("weight") << u"weightField"_s << u"61.5"_s << false;
    }
    void editableValuesLineUpWithTheLabels()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, fullWidth);
        openEditor(member());
        auto *edit = m_screen->findChild<QLineEdit *>(field);
        edit->setText(text);
        // Moves the caret behind the last character without selecting, so the cursor rectangle
        // read below marks where the text ends.
        edit->end(false); // a field not being edited keeps its caret at the start
        edit->repaint(); // a field places its text as it paints
        // Where the field draws its line and its end, as the field itself reports (the
        // cursor stands after the last character, its rectangle 5 points either side).
        const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The ascent and height of a line as drawn in the field's font.
        const auto drawnLine = [edit](const QString &line) {
            // Laid out as a real line so that its measures fit the text given, not the font in
            // general: Han text may be drawn in a taller face than Latin. The result packs two
            // numbers into a point, the ascent in x and the height in y, which is how the lines
            // below read them.
            QTextLayout layout(line, edit->font());
            layout.beginLayout();
            const QTextLine drawn = layout.createLine();
            layout.endLayout();
            return QPointF(drawn.ascent(), drawn.height());
        };
        // The field's top, plus the line's top inside the field, plus the ascent gives the
        // baseline in the coordinates of the field's parent, the same ones used for the title.
        const qreal baseline = edit->y() + cursor.y() + drawnLine(text).x();
        // The row's Chinese title, a label 50 points high, centres its line on the row.
        const QPointF title = drawnLine(u"昵称"_s);
        const qreal rowTop = edit->y() - 3;
        const qreal titleBaseline = rowTop + (50 - title.y()) / 2 + title.x();
        QVERIFY2(qAbs(baseline - titleBaseline) <= 1, qPrintable(QString::number(baseline - titleBaseline)));
        // The 5 undoes the margin on the cursor rectangle's left side, giving the caret's own
        // position and with it the end of the text.
        const int textEnd = edit->x() + cursor.x() + 5;
        auto *readOnly = m_f->child<QLabel>("name");
        QCOMPARE(edit->x(), readOnly->x());
        // `QRect::right` is the last column inside, one less than x plus width: a label at 100
        // that is 50 wide has its right at 149. Adding 1 gives the edge itself, 150, to compare
        // with the text's end.
        const int end = fullWidth ? readOnly->geometry().right() + 1 : edit->geometry().right() + 1;
        QVERIFY2(qAbs(textEnd - end) <= 1, qPrintable(QString::number(textEnd - end)));
        if (!fullWidth) { // the unit closes the row where the read-only values end
            auto *unit = m_f->child<QLabel>(qPrintable(field + u"Unit"_s));
            QCOMPARE(unit->geometry().right(), readOnly->geometry().right());
            QVERIFY(unit->x() > edit->geometry().right());
        }
        QCOMPARE(edit->text(), text);
    }

    // A nickname as the service gives it: shown from its first character, whole, while it is
    // not edited, however long; a tap on its caption edits it at its end, the caret drawn
    // inside the field, after the last character.
    void nicknameShowsItsStartAndItsCaret_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("nickname");
        const QString twenty = QString(20, QChar(0x6b65)); // 步 twenty times: wider than the field
        for (const QSize screen : {QSize(320, 480), QSize(375, 667)}) {
            // The size goes into the row's name, so the three nicknames get separate names at both
            // sizes and a failure tells which screen it happened on.
            const QString size = u"%1x%2 "_s.arg(screen.width()).arg(screen.height());
            QTest::newRow(qPrintable(size + u"Han"_s)) << screen << u"新昵称"_s;
            QTest::newRow(qPrintable(size + u"Latin"_s)) << screen << u"walker"_s;
            QTest::newRow(qPrintable(size + u"twenty"_s)) << screen << twenty;
        }
    }
    void nicknameShowsItsStartAndItsCaret()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, nickname);
        Config::instance().setValue(u"ui/screenSize"_s, u"%1x%2"_s.arg(screen.width()).arg(screen.height()));
        m_f->window.setScreenSize(screen);
        auto m = member();
        m->setNickName(nickname);
        openEditor(m);
        Config::instance().setValue(u"ui/screenSize"_s, QString());
        auto *field = m_f->child<QLineEdit>("nicknameField");
        QCOMPARE(field->text(), nickname);
        field->repaint();
        // The first character stands inside the field's left edge, not scrolled past it.
        QCOMPARE(field->cursorPosition(), 0);
        // With the caret at position 0 the rectangle's centre is where the first character begins.
        // A negative value would mean the text is scrolled off to the left, as happens when a
        // field shows the end of a long text.
        const int start = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        // Twenty wide characters leave no free room, so they must begin within 8 points of the
        // left edge. The shorter names end at the right and may begin further in, so for them it
        // is enough not to be cut off.
        QVERIFY2(start >= 0 && (nickname.size() < 20 || start < 8), qPrintable(QString::number(start)));

        auto *row = m_f->child<QPushButton>("nicknameRow");
        // x = 30 hits the row's caption and not the field, so focus arriving in the field shows
        // that the row passes the tap on.
        FINGER_TAP(row, QPoint(30, row->height() / 2)); // on the caption
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->cursorPosition(), nickname.size());
        // The caret is what comes and goes as it blinks: it lies inside the field, right of
        // every character.
        const auto drawn = [field] { // on the white of its row
            QImage image(field->size(), QImage::Format_RGB32);
            image.fill(Qt::white);
            field->render(&image);
            return image;
        };
        const QImage first = drawn();
        QImage second;
        // Whether the first picture has the caret or not makes no difference; it is enough that a
        // later one differs. The long timeout leaves room for a blink on a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT((second = drawn()) != first, 30000);
        // The starting values stand for nothing found: with no differing pixel `caretRight` stays
        // at -1 and the first check below fails. `caretLeft` starts beyond the last column so that
        // the first hit replaces it.
        int caretLeft = first.width();
        int caretRight = -1;
        int textEnd = -1;
        // Going column by column from the left lets a plain assignment keep the rightmost hit. A
        // pixel that differs between the pictures belongs to the caret; one that is equal in both
        // and darker than 200 belongs to the text, the row being white.
        for (int x = 0; x < first.width(); ++x) {
            for (int y = 0; y < first.height(); ++y) {
                if (first.pixel(x, y) != second.pixel(x, y)) {
                    caretLeft = std::min(caretLeft, x);
                    caretRight = x;
                } else if (qGray(first.pixel(x, y)) < 200) {
                    // The bound of 200 passes over the faint edge pixels of smoothed letters,
                    // which are close to the white ground.
                    textEnd = x;
                }
            }
        }
        grabForEyes(&m_f->window, u"profile-nickname-%1-%2"_s.arg(screen.width()).arg(nickname.size()));
        QVERIFY2(caretRight >= 0 && caretRight < field->width(), "no caret drawn in the field");
        QVERIFY2(caretLeft > textEnd, qPrintable(u"caret at %1, text to %2"_s.arg(caretLeft).arg(textEnd)));
    }

    // A finger on a row's caption or value opens it: "头像", "设置头像" and the 生日 caption
    // too, at 320 as well, where the prompt takes the middle of the row; on a field's caption
    // it edits the field.
    void aRowOpensFromItsTexts_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("text"); // a caption's text or a value's name
        QTest::addColumn<QString>("opens");
        for (const QSize size : {QSize(320, 480), QSize(375, 667)}) {
            // The size and the text together name the row, so the same caption can be tested at
            // both sizes without two rows sharing a name.
            const auto row = [&](const QString &text, const QString &opens) {
                QTest::addRow("%dx%d %s", size.width(), size.height(), qPrintable(text)) << size << text << opens;
            };
            row(u"头像"_s, u"avatar sheet"_s);
            row(u"设置头像"_s, u"avatar sheet"_s);
            row(u"性别"_s, u"sex chooser"_s);
            row(u"生日"_s, u"date picker"_s);
            row(u"birthdayLabel"_s, u"date picker"_s); // its 去设置
            row(u"所在地"_s, u"address picker"_s);
            row(u"addressLabel"_s, u"address picker"_s); // 北京市 北京市
            row(u"昵称"_s, u"nicknameField"_s);
            row(u"身高"_s, u"heightField"_s);
            row(u"体重"_s, u"weightField"_s);
        }
    }
    void aRowOpensFromItsTexts()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, text);
        QFETCH(QString, opens);
        m_f->window.setScreenSize(screen);
        openEditor(member());
        // A caption by its text, a value by its name.
        QLabel *label = m_screen->findChild<QLabel *>(text);
        // The object name was tried first, which finds values such as `birthdayLabel`. If nothing
        // had that name, the first visible label with exactly this text is taken; `!label` keeps a
        // later match from replacing it.
        for (QLabel *l : m_screen->findChildren<QLabel *>())
            if (!label && l->isVisible() && l->text() == text)
                label = l;
        QVERIFY2(label, qPrintable(text));
        m_screen->findChild<DragScrollView *>()->ensureWidgetVisible(label);
        // The row a finger on the text must reach, whatever lies between.
        const QHash<QString, QString> rows{{u"avatar sheet"_s, u"headerButton"_s},
                                           {u"sex chooser"_s, u"sexButton"_s},
                                           {u"date picker"_s, u"birthdayButton"_s},
                                           {u"address picker"_s, u"addressButton"_s},
                                           {u"nicknameField"_s, u"nicknameRow"_s},
                                           {u"heightField"_s, u"heightFieldRow"_s},
                                           {u"weightField"_s, u"weightFieldRow"_s}};
        // Catches a data row that names something the table lacks. The lookup would then give a
        // null name, and `findChild` with a null name matches whichever button comes first, so the
        // tap would go to the wrong row.
        QVERIFY2(rows.contains(opens), qPrintable(opens));
        auto *row = m_screen->findChild<QAbstractButton *>(rows.value(opens));
        QVERIFY(row);
        // The tap is aimed at the middle of the drawn text, turned into the row's coordinates, and
        // not at the middle of the row. Tapping the row's centre would miss the case of a label
        // that keeps the finger to itself.
        FINGER_TAP(row, FingerTap::mapped(row, label, RowTaps::textCentre(label)));
        QCoreApplication::processEvents();
        // The sheet is looked for in the window because it does not belong to the screen, while
        // the choosers and pickers are asked from the screen itself. What ends in Field must have
        // taken the focus.
        if (opens == u"avatar sheet"_s)
            QVERIFY(m_f->window.findChild<ActionSheet *>());
        else if (opens == u"sex chooser"_s)
            QVERIFY(m_screen->sexChooser() && m_screen->sexChooser()->isVisible());
        else if (opens == u"date picker"_s)
            QVERIFY(m_screen->datePicker() && m_screen->datePicker()->isVisible());
        else if (opens.endsWith(u"Field"_s))
            QVERIFY(m_screen->findChild<QLineEdit *>(opens)->hasFocus());
        else
            QVERIFY(m_screen->addressPicker() && m_screen->addressPicker()->isVisible());
    }

    // While the birthday or region wheels are up, their row stays whole between the form's
    // top and the wheels, at every size; done, the form is its own length again, at rest in
    // range.
    void pickersKeepTheirRowInSight_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("caption");
        for (const QSize size : {QSize(320, 480), QSize(320, 568), QSize(375, 667), QSize(414, 736)}) {
            for (const QString &caption : {u"生日"_s, u"所在地"_s})
                QTest::addRow("%dx%d %s", size.width(), size.height(), qPrintable(caption)) << size << caption;
        }
    }
    void pickersKeepTheirRowInSight()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, caption);
        m_f->window.setScreenSize(screen);
        openEditor(member());
        auto *scroll = m_screen->findChild<DragScrollView *>();
        // Taken before the wheels come up, to compare with the length after Done: room added to
        // the form for the wheels must not be left behind.
        const qreal formLength = scroll->contentLength();
        QLabel *title = nullptr;
        for (QLabel *l : m_screen->findChildren<QLabel *>())
            if (l->text() == caption)
                title = l;
        QVERIFY(title);
        auto *row = m_screen->findChild<QPushButton *>(caption == u"生日"_s ? "birthdayButton" : "addressButton");
        const auto onWindow = [this](const QWidget *w) { return QRect(w->mapTo(&m_f->window, QPoint(0, 0)), w->size()); };
        // Brings the row into sight before the tap. Near the lower end it may then lie just where
        // the wheels will appear, which is the case the form has to make room for.
        scroll->ensureWidgetVisible(row);
        const QPoint tap = title->mapTo(&m_f->window, RowTaps::textCentre(title));
        QCOMPARE(m_f->window.childAt(tap), row); // the caption lets the finger through to its row
        FINGER_TAP(&m_f->window, tap);
        QCoreApplication::processEvents();
        InputViewHost *host = nullptr;
        // The screen may have several of these hosts, for the birthday and the region; the one
        // being edited is the one this tap brought up.
        for (InputViewHost *h : m_screen->findChildren<InputViewHost *>())
            if (h->isEditing())
                host = h;
        QVERIFY(host);
        grabForEyes(&m_f->window, u"profile-wheels-%1-%2x%3"_s.arg(caption == u"生日"_s ? "birthday" : "region")
                                      .arg(screen.width()).arg(screen.height()));
        const QRect shown = onWindow(row);
        const int formTop = onWindow(scroll).top();
        const int wheelsTop = onWindow(host).top();
        // `bottom` is the row's last line of pixels, so it must be strictly less than the wheels'
        // top; equal would mean one line is covered. The bounds are in window coordinates, which
        // makes three widgets with different parents comparable.
        QVERIFY2(shown.top() >= formTop && shown.bottom() < wheelsTop,
                 qPrintable(u"row at %1..%2, form from %3, wheels from %4"_s.arg(shown.top()).arg(shown.bottom()).arg(formTop).arg(wheelsTop)));
        // Geometry alone does not show that the title can be seen; an empty visible region would
        // mean it is clipped away although the row's rectangle fits.
        QVERIFY(!title->visibleRegion().isEmpty());

        QPushButton *done = host->doneButton();
        const QPoint onDone = done->mapTo(&m_f->window, done->rect().center());
        // Makes sure that nothing lies over the Done button, since the next tap goes to the window
        // and would otherwise land on the covering widget.
        QCOMPARE(m_f->window.childAt(onDone), done);
        FINGER_TAP(&m_f->window, onDone);
        QVERIFY(!host->isEditing());
        QCOMPARE(scroll->contentLength(), formLength);
        QVERIFY(scroll->contentOffset() >= scroll->minimumOffset() && scroll->contentOffset() <= scroll->maximumOffset());
    }

    void sexChooserStartsFromTheRecord()
    {
        openEditor(member());
        m_f->click("sexButton");
        QWidget *chooser = m_screen->sexChooser();
        QVERIFY(chooser && chooser->isVisible());
        grabForEyes(&m_f->window, QStringLiteral("profile-sex-chooser"));
        // The record's sex is 1, shown as 男, so that button must be marked before anything is
        // tapped; the field changes to 女 once the other choice is confirmed.
        QVERIFY(chooser->findChild<QPushButton *>("man")->property("chosen").toBool());
        FINGER_TAP(chooser->findChild<QPushButton *>("women"));
        FINGER_TAP(chooser->findChild<QPushButton *>("sexConfirm"));
        QCOMPARE(m_f->child<QLineEdit>("sexField")->text(), QStringLiteral("女"));
        QTRY_VERIFY(!m_screen->sexChooser());
    }

    void pickedAvatarAsksBeforeLeaving()
    {
        openEditor(member());
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // Takes the middle 200 x 200 of the 300 x 200 picture, leaving 50 columns off on both
        // sides, so the screen is handed a square.
        m_screen->takeAvatar(image.copy(50, 0, 200, 200));
        QVERIFY(m_f->child<QLabel>("headerView")->isVisible());
        m_screen->goBack();
        auto *alert = m_f->window.findChild<AlertView *>("leaveConfirmation");
        QVERIFY(alert);
        QCOMPARE(alert->message(), QStringLiteral("资料还未保存，确认退出么?"));
        QCOMPARE(alert->tag(), 2);
        // Button 0 keeps the editor and button 1 leaves it. The same question must come again at
        // the second `goBack`, since staying does not make the picked picture count as saved.
        alert->dismissWithClickedButtonIndex(0);
        QCoreApplication::sendPostedEvents(); // the answer's calls, had it queued any
        QCOMPARE(m_f->top(), m_screen.data());
        m_screen->goBack();
        m_f->window.findChild<AlertView *>("leaveConfirmation")->dismissWithClickedButtonIndex(1);
        QTRY_VERIFY(!m_screen);
    }

    // Reads a pixel well inside the shown avatar, away from its edges. It looks at the label's
    // pixmap, not at `avatar()`, and so tells what the member sees.
    QColor avatarCentre() const { return m_f->child<QLabel>("headerView")->pixmap().toImage().pixelColor(35, 35); }

    void avatarComesThroughTheImageLoader()
    {
        QImage photo(80, 80, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        // Set before the editor opens, because opening it is what asks for the picture.
        m_f->service.setPicture(QStringLiteral("/zrt_img/12/b.png"), photo);
        auto m = member();
        // `imageAddress` turns the service's short path into the full address, which lies under
        // the same folder as the picture set above.
        m->setIcon(ImageLoader::imageAddress(QStringLiteral("12/b.png")));
        openEditor(m);
        QVERIFY(m_f->child<QLabel>("headerView")->isVisible());
        QTRY_COMPARE(avatarCentre(), QColor(Qt::darkGreen));
        // The screen keeps the picture at its own 80 x 80, whatever size the label draws it in.
        QCOMPARE(m_screen->avatar().size(), QSize(80, 80));
    }

    void aPickedAvatarIsNotReplacedByALateDownload()
    {
        QImage photo(80, 80, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");
        // The answer is held so that the download is still on its way when the member picks
        // another picture; that is the overlap under test.
        m_f->service.setPathReply(QStringLiteral("/zrt_img/12/late.png"), Reply::text(png, "image/png").held());
        auto m = member();
        const QString address = ImageLoader::imageAddress(QStringLiteral("12/late.png"));
        m->setIcon(address);
        openEditor(m);
        QImage picked(200, 200, QImage::Format_RGB32);
        picked.fill(Qt::blue);
        m_screen->takeAvatar(picked);
        // Another view of the same address keeps the download going to its end.
        QObject other;
        bool landed = false;
        // This second request also tells the test when the download is over. Without it, the
        // checks could run before the late picture had arrived and would pass for the wrong
        // reason. The callback notes a picture that is not null, so a failed download does not
        // count as landed.
        ImageLoader::shared().load(&other, address, ImageLoader::fullSize(), [&](const QImage &image) { landed = !image.isNull(); });
        // From here on the picture comes at once, and whatever was asked before it comes now.
        m_f->service.setPathReply(QStringLiteral("/zrt_img/12/late.png"), Reply::text(png, "image/png"));
        m_f->service.sendDelayedNow();
        QTRY_VERIFY(landed);
        // Both the picture on show and the one kept for saving must be the picked one: blue, and
        // 200 x 200 instead of the download's 80 x 80.
        QCOMPARE(avatarCentre(), QColor(Qt::blue));
        QCOMPARE(m_screen->avatar().size(), QSize(200, 200));
    }

    void saveWithoutAvatarSendsFieldsOnly()
    {
        // After a successful save the screen closes itself a second later. The hand-driven clock
        // lets the test stand one millisecond before that moment and then on it.
        ScopedManualClock clock;
        m_f->service.setReply(QStringLiteral("update_userInfo"), Reply::json({{"info", memberInfo()}, {"rule", 0}, {"msg", ""}}));
        openEditor(member());
        int updates = 0;
        QObject observer;
        countProfileUpdates(observer, updates);
        m_f->click("saveButton");
        QVERIFY(m_f->waitFor(QStringLiteral("update_userInfo")));
        const auto req = m_f->service.requestsFor("update_userInfo").first();
        QVERIFY(req.header("content-type").startsWith("multipart/form-data"));
        // The whole list is compared, so a field added to the request or lost from it fails here,
        // and so does a `photo` part when no avatar was picked.
        QCOMPARE(req.fieldNames(), (QStringList{"birthday", "func", "height", "isrname", "location", "nickname", "sex",
                                                "user_id", "vcode", "weight"}));
        QCOMPARE(req.field("location"), QStringLiteral("110100"));
        // Values the member never set go back in the service's own form: the zero date as it came,
        // and not the 去设置 on the label.
        QCOMPARE(req.field("birthday"), QStringLiteral("0000-00-00"));
        QCOMPARE(req.field("height"), QStringLiteral(""));
        QCOMPARE(req.field("weight"), QStringLiteral("60.0"));
        QCOMPARE(req.field("sex"), QStringLiteral("1"));
        QCOMPARE(req.field("vcode"), QStringLiteral("tok"));
        // A file name marks a file part in a multipart body; with no picked avatar the parts must
        // be plain fields.
        for (const auto &part : req.parts)
            QVERIFY(part.fileName.isEmpty());
        QTRY_COMPARE(m_f->toast(), QStringLiteral("保存成功"));
        QCOMPARE(updates, 1);
        // The reply's record has replaced the one the editor was opened with, new token included.
        // Keeping the old tok would leave later requests with a token the service has replaced.
        QCOMPARE(AppDelegate::instance().userInfo()->nickName(), QStringLiteral("新昵称"));
        QCOMPARE(AppDelegate::instance().userInfo()->vcode(), QStringLiteral("tok2"));
        QVERIFY(!m_screen->isNeedShowToast());
        // 999 ms is one short of the delay, so the editor must still be there; the last
        // millisecond closes it.
        clock->advance(999ms);
        QVERIFY(m_screen);
        clock->advance(1ms);
        QTRY_VERIFY(!m_screen);
    }

    void saveWithAvatarSendsA260SquareJpeg()
    {
        m_f->service.setReply(QStringLiteral("update_userInfo"), Reply::json({{"info", memberInfo()}}));
        openEditor(member());
        // Larger than the size sent, so the 260 x 260 found in the request shows that the picture
        // was scaled down for the upload.
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::green);
        m_screen->takeAvatar(image);
        m_f->click("saveButton");
        QVERIFY(m_f->waitFor(QStringLiteral("update_userInfo")));
        const auto req = m_f->service.requestsFor("update_userInfo").first();
        // The part is found by its name, since the test does not rely on the order of the parts.
        const auto photo = std::find_if(req.parts.begin(), req.parts.end(), [](const auto &p) { return p.name == "photo"; });
        QVERIFY(photo != req.parts.end());
        QCOMPARE(photo->fileName, QStringLiteral("avatar.jpg"));
        QCOMPARE(photo->contentType, QByteArray("image/jpg"));
        // The format is given to the decoder, so a picture in another encoding under the same file
        // name would give a null image and fail the size check.
        const QImage sent = QImage::fromData(photo->data, "JPEG");
        QCOMPARE(sent.size(), QSize(260, 260));
    }

    // A 48 MP camera photo from the album is read under the progress overlay, cropped square
    // by the member, shown as the avatar and sent as the 260-pixel square.
    void aCameraPhotoBecomesTheAvatar()
    {
        m_f->service.setReply(QStringLiteral("update_userInfo"), Reply::json({{"info", memberInfo()}}));
        openEditor(member());
        const CameraPhoto chosen;
        m_f->click("headerButton");
        auto *sheet = m_f->window.findChild<ActionSheet *>();
        QVERIFY(sheet);
        sheet->clickButton(0);
        // The overlay must be up as soon as the sheet is answered, before the photo has been read.
        QVERIFY(m_f->window.findChild<ProgressHUD *>());
        grabForEyes(&m_f->window, QStringLiteral("profile-reading-photo"));
        SquareCropView *crop = nullptr;
        // Reading and decoding a picture this large can take far longer than the usual wait, hence
        // 30 seconds. The crop view appears when it is done, and the overlay must be gone by then.
        QTRY_VERIFY_WITH_TIMEOUT((crop = m_f->window.findChild<SquareCropView *>()), 30000);
        QVERIFY(!m_f->window.findChild<ProgressHUD *>());
        // A square of 3000 starting at x = 500 is the middle of a picture 4000 x 3000, with 500
        // left over on both sides. The avatar taken from it below has the same 3000 x 3000.
        QCOMPARE(crop->cropRect(), QRect(500, 0, 3000, 3000));
        grabForEyes(&m_f->window, QStringLiteral("profile-camera-photo-crop"));
        FINGER_TAP(crop->chooseButton());
        QCOMPARE(m_screen->avatar().size(), QSize(3000, 3000));
        const QColor centre = avatarCentre(); // the photo's colour, as a JPEG keeps it
        // JPEG does not keep colours exactly, so red and blue may be off by up to 3 out of 255.
        QVERIFY2(std::abs(centre.red() - CameraPhoto::kColour.red()) <= 3 && std::abs(centre.blue() - CameraPhoto::kColour.blue()) <= 3,
                 qPrintable(centre.name()));
        m_f->click("saveButton");
        QVERIFY(m_f->waitFor(QStringLiteral("update_userInfo")));
        const auto req = m_f->service.requestsFor("update_userInfo").first();
        const auto photo = std::find_if(req.parts.begin(), req.parts.end(), [](const auto &p) { return p.name == "photo"; });
        QVERIFY(photo != req.parts.end());
        QCOMPARE(QImage::fromData(photo->data, "JPEG").size(), QSize(260, 260));
    }

    void refusalsKeepTheMember_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("loginAgain");
        // Rule 1 expects one forced re-login and no notice text of its own. The other kinds expect
        // a notice and no re-login. For the `code` kind the notice differs from the reply's `msg`,
        // 失败, so the text comes from the screen; an `info` that is no object is reported like a
        // failed connection.
        QTest::newRow("rule 1: only the forced re-login") << QByteArray("rule1") << QString() << 1;
        QTest::newRow("code: refused") << QByteArray("code") << QStringLiteral("验证码错误") << 0;
        QTest::newRow("transport failure") << QByteArray("drop") << QStringLiteral("网络连接失败，请检查网络稍后重试") << 0;
        QTest::newRow("info of the wrong shape") << QByteArray("shape") << QStringLiteral("网络连接失败，请检查网络稍后重试") << 0;
    }
    void refusalsKeepTheMember()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QString, notice);
        QFETCH(int, loginAgain);
        // The `drop` kind keeps this default; the branches below replace it for the others.
        Reply reply = Reply::drop();
        if (kind == "rule1")
            reply = Reply::json({{"info", memberInfo()}, {"rule", 1}, {"msg", "该账号已在其他设备登录"}});
        else if (kind == "code")
            reply = Reply::json({{"code", 0}, {"msg", "失败"}});
        else if (kind == "shape")
            reply = Reply::json({{"info", "none"}, {"rule", 0}});
        m_f->service.setReply(QStringLiteral("update_userInfo"), reply);
        openEditor(member());
        int posted = 0;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("notification_loginAgain"),
                                                        [&](const Notification &) { ++posted; });
        // A name that differs from the record's walker, so that a form filled again from the
        // member could be told from a form left as it was.
        m_f->type("nicknameField", QStringLiteral("runner"));
        m_f->click("saveButton");
        QVERIFY(m_f->waitFor(QStringLiteral("update_userInfo")));
        QTRY_VERIFY(m_f->child<QPushButton>("saveButton")->isEnabled());
        // The enabled button alone is too early a sign: a second notification could still be on
        // its way. Waiting for the remaining work makes the exact count below reliable.
        QVERIFY(m_f->service.waitForAnswersAndTheirWork());
        QCOMPARE(posted, loginAgain);
        if (!notice.isEmpty())
            QCOMPARE(m_f->toast(), notice);
        QVERIFY(m_f->toast() != QStringLiteral("保存成功"));
        // The flag stays true after a refused save, where a successful one clears it.
        QVERIFY(m_screen && m_screen->isNeedShowToast());
        QCOMPARE(m_f->child<QLineEdit>("nicknameField")->text(), QStringLiteral("runner")); // the form is kept
        if (kind != "rule1")
            QCOMPARE(AppDelegate::instance().userInfo()->nickName(), QStringLiteral("walker"));
    }

    // The member signed out (and perhaps another signed in) while the save was out: its reply
    // must not become the member record, yet the screen's loading view still ends, without a notice.
    void aLateSaveForAMemberWhoLeftChangesNothing_data()
    {
        QTest::addColumn<bool>("nextMember");
        QTest::newRow("signed out") << false;
        QTest::newRow("another member signed in") << true;
    }
    void aLateSaveForAMemberWhoLeftChangesNothing()
    {
        QFETCH(bool, nextMember);
        // Held so that the member can change while the save is out. The reply is a successful one
        // for user 42, the kind that would normally be taken over.
        m_f->service.setReply(QStringLiteral("update_userInfo"), Reply::json({{"info", memberInfo()}, {"rule", 0}}).held());
        openEditor(member());
        int updates = 0;
        QObject observer;
        countProfileUpdates(observer, updates);
        m_f->click("saveButton");
        // The request must have reached the service before the member changes; otherwise the save
        // could be sent for the next member, or not at all, and a different case would be tested.
        QTRY_COMPARE(m_f->service.requestsFor(QStringLiteral("update_userInfo")).size(), 1);
        QVERIFY(m_f->loading());

        std::shared_ptr<UserInfo> next;
        if (nextMember) {
            next = std::make_shared<UserInfo>();
            next->setUserId(43);
            next->setVcode(QStringLiteral("tok43"));
            next->setNickName(QStringLiteral("second"));
        }
        // In the signed-out row `next` is null, so there is no member when the reply arrives.
        AppDelegate::instance().setUserInfo(next);
        m_f->service.sendDelayedNow();
        QTRY_VERIFY(!m_f->loading());
        QTRY_VERIFY(m_f->child<QPushButton>("saveButton")->isEnabled());
        // What is checked from here on is that things did not happen, so the reply's work has to
        // be finished first; checking sooner would pass without proving it.
        QVERIFY(m_f->service.waitForAnswersAndTheirWork());
        QCOMPARE(m_f->toast(), QString());
        QCOMPARE(updates, 0);
        const auto now = AppDelegate::instance().userInfo();
        // A signed-out app must stay without a member: the late reply may not bring user 42 back.
        QCOMPARE(bool(now), nextMember);
        if (now) {
            // The next member's id and name must be untouched. Taking over the reply would put 42
            // and 新昵称 in their place.
            QCOMPARE(now->userId(), 43);
            QCOMPARE(now->nickName(), QStringLiteral("second"));
        }
    }

    void formChecksStopBeforeSending()
    {
        openEditor(member());
        RequestWatch watch;
        // 9.9 lies one tenth under the lower bound of 10, so the check has to compare the
        // decimals; rounding to 10 first would let it through.
        m_f->type("weightField", QStringLiteral("9.9"));
        m_f->click("saveButton");
        QCOMPARE(m_f->toast(), QStringLiteral("体重超出范围10-300kg"));
        QCOMPARE(watch.begun(), 0);
    }
};

KORVANE_TEST_MAIN(TestProfileEditor)
#include "tst_profileeditor.moc"
