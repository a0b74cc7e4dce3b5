/*
 * Drives the organisation application form and the phone binding, phone change and success screens
 * through typing and taps, then checks what the user sees, what reaches the service and which
 * number the signed-in user ends up with. A test starts its own ScreenFixture, scripts the service
 * replies it needs, signs a user in where the screen depends on one, and only then opens the
 * screen. Where a request is expected, the test waits for it by name, reads its fields, and polls
 * the interface, because the reply takes effect later than the request. The password page and the
 * phone change screen are instead held to making no request.
 */
#include "support/manualclock.h"
#include "shell/account/accountandsecurityviewcontroller.h"
#include "shell/account/accountforms.h"
#include "shell/account/bundlingphoneviewcontroller.h"
#include "shell/account/bundlingsunccessviewcontroller.h"
#include "shell/account/changephoneviewcontroller.h"
#include "shell/account/checkphoneviewcontroller.h"
#include "shell/account/registerviewcontroller.h"
#include "shell/app/appdelegate.h"
#include "shell/kit/inputviewhost.h"
#include "shell/kit/pickerwheel.h"
#include "shell/kit/pickerwheels.h"
#include "shell/models/userinfo.h"
#include "shell/ui/myalertview.h"
#include "support/fingertap.h"
#include "support/testenv.h"
#include "support/begunrequests.h"
#include "support/testmain.h"

#include "screenfixture.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace std::chrono_literals;
using Reply = TestService::Reply;

/// The organisation application and the phone binding screens.
class TestRegisterAndPhone : public QObject
{
    Q_OBJECT
private:
    // One environment serves the whole test class, so what a test leaves in it would carry over if
    // init did not reset it.
    TestEnv m_env;

private Q_SLOTS:
    // Qt Test calls init before each test function and again before each data row, so the rows of
    // one test do not inherit data from each other.
    void init() { m_env.resetData(); }

    // Fills the form without opening the chooser, so no city code is picked and region goes out as
    // "0". The reply code 0 is the refused case: its msg appears as a toast and the form keeps its
    // text.
    void handTypedRegionSendsZero()
    {
        ScreenFixture f;
        // A failed QVERIFY returns from the test function at once, so nothing below runs against a
        // fixture that did not start.
        QVERIFY(f.start());
        f.service.setReply(QStringLiteral("company_entry"), Reply::json({{"code", 0}, {"msg", "该机构已申请"}}));
        f.open(new RegisterViewController);
        // Nine digits are refused before submission, while the ten digits of 0101234567 typed
        // further down are accepted.
        f.fillRegisterForm(QStringLiteral("123456789"));
        f.click("commitButton");
        QCOMPARE(f.toast(), QStringLiteral("电话格式不正确"));
        QVERIFY(!f.child<QLabel>("phoneImage")->isVisible()); // marks only after an accepted submission
        f.type("phone", QStringLiteral("0101234567"));
        f.click("commitButton");
        QVERIFY(f.waitFor(QStringLiteral("company_entry")));
        const auto req = f.service.requestsFor("company_entry").first();
        QCOMPARE(req.field("name"), QStringLiteral("示例机构"));
        QCOMPARE(req.field("region"), QStringLiteral("0"));
        QCOMPARE(req.field("contact_name"), QStringLiteral("张三"));
        QCOMPARE(req.field("contact_phone"), QStringLiteral("0101234567"));
        // Polled, since waitFor only shows that the request arrived; the screen may not have
        // handled the reply yet.
        QTRY_COMPARE(f.toast(), QStringLiteral("该机构已申请"));
        QCOMPARE(f.child<QLineEdit>("govermentname")->text(), QStringLiteral("示例机构")); // the form stays filled
        auto *phoneMark = f.child<QLabel>("phoneImage");
        QVERIFY(phoneMark->isVisible());
        QCOMPARE(phoneMark->property("imageName").toString(), QStringLiteral("register_ok.png"));
        QVERIFY(!phoneMark->pixmap().isNull());
        // After a submission every end of editing refreshes the marks.
        f.type("contactName", QString());
        // Losing focus is what ends the editing. The name was just emptied, so its mark has to
        // change from the accepted image to the error image.
        f.child<QLineEdit>("contactName")->clearFocus();
        QTRY_COMPARE(f.child<QLabel>("contactImage")->property("imageName").toString(), QStringLiteral("register_error.png"));
    }

    // Qt Test runs this slot first and then calls the slot of the same name without _data once per
    // row. The negative row shows that the screen tests for non-zero, not for a positive code.
    void chooserSendsTheChosenCityAndAnyNonZeroCodeIsTaken_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("code 1") << 1;
        QTest::newRow("code 2") << 2;
        QTest::newRow("code -1") << -1;
    }
    void chooserSendsTheChosenCityAndAnyNonZeroCodeIsTaken()
    {
        QFETCH(int, code);
        ScreenFixture f;
        QVERIFY(f.start());
        f.service.setReply(QStringLiteral("company_entry"), Reply::json({{"code", code}, {"msg", "ok"}}));
        auto *screen = new RegisterViewController;
        f.open(screen);
        // Tapping the area button brings up the input host, and the picker is fetched only after
        // that.
        f.click("areaButton");
        QVERIFY(screen->inputHost()->isVisible());
        PickerWheels *picker = screen->picker();
        QVERIFY(picker);
        QCOMPARE(picker->wheel(0)->itemText(0), QStringLiteral("北京市"));
        // Hebei (row 2), then two cities in a row: exactly one blank between the names.
        picker->pick(2, 0);
        // The arguments are the row and then the wheel, both counted from zero: row 1 on wheel 1
        // is a city. The next pick replaces it with row 2, so the text must be built afresh from
        // both wheels and not appended to.
        picker->pick(1, 1);
        picker->pick(2, 1);
        auto *area = f.child<QLineEdit>("area");
        QCOMPARE(area->text(), QStringLiteral("河北省 秦皇岛市"));
        grabForEyes(&f.window, QStringLiteral("register-region-chooser"));
        FINGER_TAP(screen->inputHost()->doneButton());
        QVERIFY(!screen->inputHost()->isVisible());
        f.type("govermentname", QStringLiteral("示例机构"));
        f.type("contactName", QStringLiteral("张三"));
        f.type("phone", QStringLiteral("13812345678"));
        f.click("commitButton");
        QVERIFY(f.waitFor(QStringLiteral("company_entry")));
        // The code belongs to the last city picked, 秦皇岛市, not to the province or to the city
        // passed on the way.
        QCOMPARE(f.service.requestsFor("company_entry").first().field("region"), QStringLiteral("130300"));
        // Success is announced by an alert on the window, unlike the refusal with code 0, which
        // uses a toast.
        QTRY_COMPARE(MyAlertView::onWindow(&f.window).size(), 1);
        // The accepted submission shows a drawn mark beside every field.
        for (const char *mark : {"goverImage", "areaImage", "contactImage", "phoneImage"}) {
            auto *image = f.child<QLabel>(mark);
            QVERIFY2(image->isVisible(), mark);
            QCOMPARE(image->property("imageName").toString(), QStringLiteral("register_ok.png"));
            QVERIFY2(!image->pixmap().isNull(), mark);
        }
    }

    // Opening the chooser already selects row 0 on both wheels. Closing it with no pick therefore
    // leaves a real city, code 110100, and not the zero of a region typed by hand.
    void openingTheChooserAloneSendsTheFirstCity()
    {
        ScreenFixture f;
        QVERIFY(f.start());
        auto *screen = new RegisterViewController;
        f.open(screen);
        f.click("areaButton");
        FINGER_TAP(screen->inputHost()->doneButton());
        QCOMPARE(f.child<QLineEdit>("area")->text(), QStringLiteral("北京市 北京市"));
        QCOMPARE(screen->region().cityCode, qint64(110100));
    }

    // Only a full number counts as bound. The last row holds the literal text "(null)", which is
    // how a missing number is represented here, not a null QString.
    void boundPhonePageTestsThePasswordLocally_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("bound");
        QTest::newRow("eleven digits") << "13812345678" << true;
        QTest::newRow("ten") << "1381234567" << false;
        QTest::newRow("missing") << "(null)" << false;
    }
    void boundPhonePageTestsThePasswordLocally()
    {
        QFETCH(QString, phone);
        QFETCH(bool, bound);
        ScreenFixture f;
        QVERIFY(f.start());
        signInWalker(phone);
        // Created after the sign-in and before the page opens, so the zero checked at the end
        // covers the page's whole life.
        RequestWatch watch;
        f.open(new BundlingPhoneViewController);
        QCOMPARE(f.child<QWidget>("changePhoneContentView")->isVisible(), bound);
        // The label is checked only for a bound number. The mask keeps the first three and last
        // four digits: 13812345678 becomes 138****5678.
        if (bound)
            QCOMPARE(f.child<QLabel>("bundlingLabel")->text(), QStringLiteral("当前绑定的号码为 138****5678"));
        f.type("passwordTextField", QStringLiteral("secret1"));
        f.click("nextStepBtn");
        QCOMPARE(f.toast(), QStringLiteral("密码不正确")); // nothing remembered
        // Remembered only after the first tap, so the same typed password is first refused and
        // then accepted. That shows the comparison is with the locally remembered password.
        QVERIFY(AccountForms::rememberPassword(QStringLiteral("secret1")));
        f.click("nextStepBtn");
        QTRY_VERIFY(qobject_cast<CheckPhoneViewController *>(f.top()));
        QCOMPARE(watch.begun(), 0);
    }

    // Walks the binding through a badly formed number, a sent code, a refused code and a second
    // attempt that succeeds.
    void bindingSendsCodeAndBindsThenStoresTheNumber()
    {
        // Declared before the fixture and so destroyed after it: the manual clock is still in
        // place while the fixture is torn down.
        ScopedManualClock clock;
        ScreenFixture f;
        QVERIFY(f.start());
        signInWalker(QStringLiteral("(null)"));
        f.service.setReply(QStringLiteral("send_code_sms"), Reply::json({{"code", 1}}));
        // The queued reply answers the first bind_phone request and the standing reply set next
        // answers the later one, which gives one refusal followed by a success.
        f.service.enqueueReply(QStringLiteral("bind_phone"), Reply::json({{"code", 0}, {"msg", "验证码已过期"}}));
        f.service.setReply(QStringLiteral("bind_phone"), Reply::json({{"code", 1}}));
        f.open(new CheckPhoneViewController);
        auto *send = f.child<QPushButton>("sendCheckNumBtn");
        // This number has eleven digits too, so length alone is not enough: the 128 start is
        // refused where 159 is accepted.
        f.type("phoneTextField", QStringLiteral("12812345678"));
        f.click("sendCheckNumBtn");
        QCOMPARE(f.toast(), QStringLiteral("手机格式不正确"));
        QCOMPARE(send->text(), QStringLiteral("发送验证码")); // no countdown

        f.type("phoneTextField", QStringLiteral("15912345678"));
        f.click("sendCheckNumBtn");
        QVERIFY(f.waitFor(QStringLiteral("send_code_sms")));
        const auto sms = f.service.requestsFor("send_code_sms").first();
        QCOMPARE(sms.field("phone"), QStringLiteral("15912345678"));
        QCOMPARE(sms.field("user_id"), QStringLiteral("42"));
        clock->advance(30s);
        // The countdown reads 59s as soon as it starts, so 30 seconds later it shows 59 - 30 = 29.
        QCOMPARE(send->text(), QStringLiteral("29s")); // 59s at once, then one a second

        f.type("checkNumTextField", QStringLiteral("5555"));
        f.click("nextStepBtn");
        QVERIFY(f.waitFor(QStringLiteral("bind_phone")));
        QTRY_COMPARE(f.toast(), QStringLiteral("验证码已过期"));
        f.click("nextStepBtn");
        // The 2 asks for a second request, because the refused attempt already counts as one;
        // last() below then picks the retry.
        QVERIFY(f.waitFor(QStringLiteral("bind_phone"), 2));
        const auto bind = f.service.requestsFor("bind_phone").last();
        QCOMPARE(bind.field("phone"), QStringLiteral("15912345678"));
        // The code typed by the user, 5555, travels in token, while vcode carries "tok". The field
        // names alone do not tell which value goes where.
        QCOMPARE(bind.field("vcode"), QStringLiteral("tok"));
        QCOMPARE(bind.field("user_id"), QStringLiteral("42"));
        QCOMPARE(bind.field("token"), QStringLiteral("5555"));
        QCOMPARE(bind.field("params"), QStringLiteral(""));
        QTRY_VERIFY(qobject_cast<BundlingSunccessViewController *>(f.top()));
        QCOMPARE(f.child<QLabel>("phoneLabel")->text(), QStringLiteral("当前绑定的号码为159****5678"));
        grabForEyes(&f.window, QStringLiteral("bound-phone-success"));
        // The full number is stored; the mask is applied only for display.
        QCOMPARE(AppDelegate::instance().userInfo()->telePhone(), QStringLiteral("15912345678"));
    }

    // Here the screen is the window's root with no navigation stack around it, so there is nowhere
    // to push a success page and none may be left behind.
    void bindingOutsideANavigationStackMakesNoSuccessPage()
    {
        ScreenFixture f;
        QVERIFY(f.start());
        signInWalker(QStringLiteral("(null)"));
        f.service.setReply(QStringLiteral("send_code_sms"), Reply::json({{"code", 1}}));
        f.service.setReply(QStringLiteral("bind_phone"), Reply::json({{"code", 1}}));
        auto *screen = new CheckPhoneViewController;
        f.window.setRootViewController(screen);
        f.window.makeKeyAndVisible();
        screen->findChild<QLineEdit *>(QStringLiteral("phoneTextField"))->setText(QStringLiteral("15912345678"));
        screen->sendCheckNumBtnClicked();
        QVERIFY(f.waitFor(QStringLiteral("send_code_sms")));
        screen->findChild<QLineEdit *>(QStringLiteral("checkNumTextField"))->setText(QStringLiteral("5555"));
        screen->nextBtnClicked();
        QVERIFY(f.waitFor(QStringLiteral("bind_phone")));
        // Carries out pending deleteLater calls first, so a widget already given up for deletion
        // is not mistaken for a leftover page.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // allWidgets also lists hidden widgets and those without a parent, so a page that was
        // created but never shown would be found.
        for (QWidget *w : QApplication::allWidgets())
            QVERIFY(!qobject_cast<BundlingSunccessViewController *>(w));
    }

    void changePhoneNeedsASentNumberBeforeTheSuccessPage()
    {
        ScopedManualClock clock;
        ScreenFixture f;
        QVERIFY(f.start());
        signInWalker(QStringLiteral("13812345678"));
        f.open(new ChangePhoneViewController);
        QCOMPARE(f.child<QLabel>("oldPhoneLabel")->text(), QStringLiteral("138****5678"));
        QVERIFY(!f.child<QPushButton>("nextBtn")->isEnabled());
        // The code is filled in first, so the missing sent number is what holds the user on this
        // page.
        f.type("checkNumTextField", QStringLiteral("1234"));
        RequestWatch watch;
        f.click("nextBtn"); // no number sent for yet: the bound number stays
        QCOMPARE(watch.begun(), 0);
        QVERIFY(qobject_cast<ChangePhoneViewController *>(f.top()));
        QCOMPARE(AppDelegate::instance().userInfo()->telePhone(), QStringLiteral("13812345678"));

        f.type("changePhoneTextField", QStringLiteral("1381234567"));
        f.click("sendCheckNumBtn");
        QCOMPARE(f.toast(), QStringLiteral("手机格式不正确"));
        f.type("changePhoneTextField", QStringLiteral("17712345678"));
        f.click("sendCheckNumBtn");
        auto *send = f.child<QPushButton>("sendCheckNumBtn");
        // While the countdown runs, both the button and the number field are locked, so the number
        // cannot be edited after a code was sent for it.
        QVERIFY(!send->isEnabled());
        QVERIFY(!f.child<QLineEdit>("changePhoneTextField")->isEnabled());
        // 61 seconds takes the countdown past its end, which unlocks the field and changes the
        // button to its resend text.
        clock->advance(61s);
        QCOMPARE(send->text(), QStringLiteral("重新发送"));
        QVERIFY(f.child<QLineEdit>("changePhoneTextField")->isEnabled());
        f.click("nextBtn");
        QTRY_VERIFY(qobject_cast<BundlingSunccessViewController *>(f.top()));
        QCOMPARE(AppDelegate::instance().userInfo()->telePhone(), QStringLiteral("17712345678"));
        QVERIFY(f.service.requests().isEmpty()); // this screen asks the service nothing
    }

    // The two rows differ only in whether an account and security screen lies at the bottom of the
    // stack.
    void successPageReturnsToAccountAndSecurity_data()
    {
        QTest::addColumn<bool>("fromAccount");
        QTest::newRow("bound from account and security") << true;
        QTest::newRow("no account and security screen: it stays") << false;
    }
    void successPageReturnsToAccountAndSecurity()
    {
        QFETCH(bool, fromAccount);
        ScreenFixture f;
        QVERIFY(f.start());
        signInWalker();
        auto *account = fromAccount ? new AccountAndSecurityViewController : nullptr;
        auto *success = new BundlingSunccessViewController(QStringLiteral("15912345678"));
        QList<ViewController *> stack;
        if (account)
            stack << account;
        // With the account screen the stack is account, password page, code page, success, so
        // confirming has to go back past two pages at once. Without it there is nothing to return
        // to and the success page stays on top.
        f.openStack(stack << new BundlingPhoneViewController << new CheckPhoneViewController << success);
        f.click("makeSureBtn");
        if (account)
            QVERIFY(qobject_cast<AccountAndSecurityViewController *>(f.top()));
        // The two branches are pointers to unrelated screen classes, so one is cast to the shared
        // base to give the conditional a common type.
        QCOMPARE(f.top(), account ? static_cast<ViewController *>(account) : success);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output is included below, after the class
// is complete.
KORVANE_TEST_MAIN(TestRegisterAndPhone)
#include "tst_registerandphone.moc"
