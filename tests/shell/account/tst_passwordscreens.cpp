/*
 * Drives the forgotten-password and change-password screens through their named widgets against a
 * scripted service, and checks what is shown, what is sent and which screen ends on top. A typical
 * test sets the service's replies first, opens a screen in its own fixture, types and clicks,
 * waits for the request and then reads its fields. The password tests also follow the remembered
 * password: it is replaced after an accepted change, and the current password is tested against it
 * locally. Test data is reset before each test, so none may count on what an earlier one
 * remembered.
 */
#include "support/manualclock.h"
#include "platform/secretstore.h"
#include "shell/account/accountandsecurityviewcontroller.h"
#include "shell/account/accountforms.h"
#include "shell/account/changepasswordviewcontroller.h"
#include "shell/account/changepsdsuccessviewcontroller.h"
#include "shell/account/resetpasswordviewcontroller.h"
#include "shell/account/setnewpsdviewcontroller.h"
#include "shell/app/appdelegate.h"
#include "shell/client/fieldcipher.h"
#include "shell/login/loginviewcontroller.h"
#include "shell/kit/codecountdown.h"
#include "shell/models/userinfo.h"
#include "support/testenv.h"
#include "support/begunrequests.h"
#include "support/testmain.h"

#include "screenfixture.h"

#include <QPushButton>

using namespace std::chrono_literals;
using Reply = TestService::Reply;

namespace {

// The replies tell success from refusal by `code`: 1 is accepted, 0 is refused, and a refusal's
// `msg` is what the screens are expected to show as a toast.
QJsonObject done() { return {{"code", 1}, {"msg", "ok"}}; }
QJsonObject refused(const QString &msg) { return {{"code", 0}, {"msg", msg}}; }

} // namespace

/// The forgotten-password flow and the change-password screen.
class TestPasswordScreens : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;

private Q_SLOTS:
    void init() { m_env.resetData(); }

    void codeScreenRefusesAnAddressThatIsNeither()
    {
        // The bar in second place makes this neither a phone number nor an email address. The
        // check runs before anything is sent, so the address stays editable for correction, the
        // code field stays locked and the watch counts no request.
        ScreenFixture f;
        QVERIFY(f.start());
        RequestWatch watch;
        f.open(new ResetPasswordViewController);
        f.type("phoneOrEmailTextField", QStringLiteral("1|812345678"));
        f.click("sendCheckNumBtn");
        QCOMPARE(f.toast(), QStringLiteral("输入格式不正确"));
        QCOMPARE(watch.begun(), 0);
        QVERIFY(f.child<QLineEdit>("phoneOrEmailTextField")->isEnabled());
        QVERIFY(!f.child<QLineEdit>("checkNumTextField")->isEnabled());
    }

    void codeScreenCountsDownAndVerifiesTheAddressItSentTo()
    {
        // The countdown is driven by hand, so a minute passes at once and the labels can be read
        // at exact moments. Declared before the fixture, the clock is also destroyed after it.
        ScopedManualClock clock;
        ScreenFixture f;
        QVERIFY(f.start());
        f.service.setReply(QStringLiteral("send_code_sms"), Reply::json(refused(QStringLiteral("发送太频繁"))));
        f.service.setReply(QStringLiteral("verify_code"), Reply::json(done()));
        f.open(new ResetPasswordViewController);
        auto *send = f.child<QPushButton>("sendCheckNumBtn");
        auto *next = f.child<QPushButton>("nextStepBtn");
        QVERIFY(!next->isEnabled());

        f.type("phoneOrEmailTextField", QStringLiteral("13812345678"));
        f.click("sendCheckNumBtn");
        // The label reads 60s as soon as the button is clicked; the first tick is due at once and
        // runs on the zero advance below. After k seconds it shows 59 - k, so 59 seconds give 0s,
        // and the tick at 60 seconds brings the resend label and unlocks both the button and the
        // address.
        QCOMPARE(send->text(), QStringLiteral("60s"));
        QVERIFY(!send->isEnabled());
        QVERIFY(!f.child<QLineEdit>("phoneOrEmailTextField")->isEnabled());
        QVERIFY(f.waitFor(QStringLiteral("send_code_sms")));
        QCOMPARE(f.service.requestsFor("send_code_sms").first().field("phone"), QStringLiteral("13812345678"));
        QCOMPARE(f.toast(), QStringLiteral("发送太频繁")); // a refusal shows, the countdown goes on
        clock->advance(0ms);
        QCOMPARE(send->text(), QStringLiteral("59s"));
        grabForEyes(&f.window, QStringLiteral("reset-password-counting"));
        clock->advance(59s);
        QCOMPARE(send->text(), QStringLiteral("0s"));
        clock->advance(1s);
        QCOMPARE(send->text(), QStringLiteral("重新发送"));
        QVERIFY(send->isEnabled());
        QVERIFY(f.child<QLineEdit>("phoneOrEmailTextField")->isEnabled());

        // After the countdown the member edits the address; the code still belongs to the number.
        f.type("phoneOrEmailTextField", QStringLiteral("me@mail.cn"));
        f.type("checkNumTextField", QStringLiteral("2468"));
        QVERIFY(next->isEnabled());
        f.click("nextStepBtn");
        QVERIFY(f.waitFor(QStringLiteral("verify_code")));
        // The field holds an email address by now, but the request must carry the number the code
        // was sent to. Reading the field again at this step would send `email` and check the code
        // against an address that never got one.
        const auto verify = f.service.requestsFor("verify_code").first();
        QCOMPARE(verify.field("phone"), QStringLiteral("13812345678"));
        QVERIFY(!verify.hasField("email"));
        QCOMPARE(verify.field("token"), QStringLiteral("2468"));
        QTRY_VERIFY(qobject_cast<SetNewPsdViewController *>(f.top()));
        auto *setNew = qobject_cast<SetNewPsdViewController *>(f.top());
        QCOMPARE(setNew->type(), QStringLiteral("phone"));
        QCOMPARE(setNew->phoneOrEmail(), QStringLiteral("13812345678"));
        QCOMPARE(setNew->token(), QStringLiteral("2468"));
    }

    void emailCodeAndTransportFailure()
    {
        // The send fails in transport, yet a code can still be typed and submitted, for the
        // address of the failed send. The refusal that follows leaves the same screen on top with
        // its button enabled, ready for another try.
        ScreenFixture f;
        QVERIFY(f.start());
        f.service.setReply(QStringLiteral("send_code_email"), Reply::drop());
        f.service.setReply(QStringLiteral("verify_code"), Reply::json(refused(QStringLiteral("验证码错误"))));
        f.open(new ResetPasswordViewController);
        f.type("phoneOrEmailTextField", QStringLiteral("me@mail.cn"));
        f.click("sendCheckNumBtn");
        QVERIFY(f.waitFor(QStringLiteral("send_code_email")));
        QCOMPARE(f.service.requestsFor("send_code_email").first().field("email"), QStringLiteral("me@mail.cn"));
        QTRY_COMPARE(f.toast(), QStringLiteral("网络连接失败，请检查网络稍后重试"));
        f.type("checkNumTextField", QStringLiteral("1111"));
        f.click("nextStepBtn");
        QVERIFY(f.waitFor(QStringLiteral("verify_code")));
        QCOMPARE(f.service.requestsFor("verify_code").first().field("email"), QStringLiteral("me@mail.cn"));
        QTRY_COMPARE(f.toast(), QStringLiteral("验证码错误"));
        QVERIFY(qobject_cast<ResetPasswordViewController *>(f.top()));
        QVERIFY(f.child<QPushButton>("nextStepBtn")->isEnabled());
    }

    void newPasswordIsSetAndRemembered()
    {
        ScreenFixture f;
        QVERIFY(f.start());
        // Seeded so that the end of the test can tell replacing from adding: the old password must
        // stop matching once the new one is remembered.
        QVERIFY(AccountForms::rememberPassword(QStringLiteral("old123")));
        f.service.setReply(QStringLiteral("reset_password"), Reply::json(done()));
        f.open(new SetNewPsdViewController(QStringLiteral("email"), QStringLiteral("8888"), QStringLiteral("me@mail.cn")));
        f.type("psdTextField", QStringLiteral("new123"));
        f.type("againPsdTextField", QStringLiteral("new124"));
        f.click("saveBtn");
        // The mismatch is caught on the screen. The test reads the first `reset_password` request,
        // so one sent by this click would show up below with a confirmation of new124.
        QCOMPARE(f.toast(), QStringLiteral("密码不一致"));
        f.type("againPsdTextField", QStringLiteral("new123"));
        f.click("saveBtn");
        QVERIFY(f.waitFor(QStringLiteral("reset_password")));
        const auto reset = f.service.requestsFor("reset_password").first();
        QCOMPARE(reset.field("email"), QStringLiteral("me@mail.cn"));
        QCOMPARE(reset.field("token"), QStringLiteral("8888"));
        // What travels is the enciphered digest of the password, so the test deciphers the field
        // and compares digests.
        QCOMPARE(decipherField(reset.field("password")), passwordDigest(QStringLiteral("new123")));
        QCOMPARE(decipherField(reset.field("password_confirmation")), passwordDigest(QStringLiteral("new123")));
        QTRY_VERIFY(qobject_cast<ChangePsdSuccessViewController *>(f.top()));
        QVERIFY(AccountForms::isRememberedPassword(QStringLiteral("new123")));
        QVERIFY(!AccountForms::isRememberedPassword(QStringLiteral("old123")));
        // Only a salted digest is kept, never the password as typed.
        QVERIFY(!QFile(SecretStore::filePath()).open(QIODevice::ReadOnly) ||
                !QFile(SecretStore::filePath()).readAll().contains("new123"));
    }

    void changePasswordTestsLocallyThenSends()
    {
        ScreenFixture f;
        QVERIFY(f.start());
        // The member signed in here supplies the `user_id` 42 and the `vcode` tok that the request
        // is checked for below.
        signInWalker();
        QVERIFY(AccountForms::rememberPassword(QStringLiteral("old123")));
        // Held back until `sendDelayedNow`, which leaves time to edit the form while the request
        // is out.
        f.service.setReply(QStringLiteral("modify_password"), Reply::json(done()).held());
        RequestWatch watch;
        f.open(new ChangePasswordViewController);
        QVERIFY(!f.child<QPushButton>("saveBtn")->isEnabled());
        f.type("currentPsdTextField", QStringLiteral("wrong1"));
        f.type("inputNewPsdTextField", QStringLiteral("new123"));
        f.type("surePsdTextField", QStringLiteral("new123"));
        f.click("saveBtn");
        QCOMPARE(f.toast(), QStringLiteral("当前密码不正确"));
        QCOMPARE(watch.begun(), 0); // the test is local

        f.type("currentPsdTextField", QStringLiteral("old123"));
        f.click("saveBtn");
        // An edit while the request runs changes nothing of what was sent, nor what is kept.
        QTRY_COMPARE(f.service.requestsFor(QStringLiteral("modify_password")).size(), 1);
        f.type("surePsdTextField", QStringLiteral("edited9"));
        f.service.sendDelayedNow();
        QVERIFY(f.waitFor(QStringLiteral("modify_password")));
        const auto change = f.service.requestsFor("modify_password").first();
        QCOMPARE(change.field("user_id"), QStringLiteral("42"));
        QCOMPARE(change.field("vcode"), QStringLiteral("tok"));
        QCOMPARE(change.field("params"), QStringLiteral(""));
        QCOMPARE(decipherField(change.field("old_password")), passwordDigest(QStringLiteral("old123")));
        QCOMPARE(decipherField(change.field("password")), passwordDigest(QStringLiteral("new123")));
        QTRY_VERIFY(qobject_cast<ChangePsdSuccessViewController *>(f.top()));
        QVERIFY(AccountForms::isRememberedPassword(QStringLiteral("new123")));
        // What is kept must be the password that was sent. The confirmation field reads edited9
        // when the reply arrives, and remembering that would make the next local check refuse the
        // real password.
        QVERIFY(!AccountForms::isRememberedPassword(QStringLiteral("edited9")));
    }

    void confirmationReturnsToWhereTheFlowStarted_data()
    {
        QTest::addColumn<QString>("start");
        QTest::newRow("forgotten password, from the login screen") << "login";
        QTest::newRow("changed password, from account and security") << "account";
        QTest::newRow("neither on the stack: it stays") << "neither";
    }
    void confirmationReturnsToWhereTheFlowStarted()
    {
        QFETCH(QString, start);
        ScreenFixture f;
        QVERIFY(f.start());
        signInWalker();
        // Stays null when neither start screen is on the stack; the comparison at the end then
        // expects the confirmation itself.
        ViewController *flowStart = nullptr;
        QList<ViewController *> stack;
        if (start == QLatin1String("login")) {
            flowStart = new LoginViewController;
            stack << flowStart << new ResetPasswordViewController
                  << new SetNewPsdViewController(QStringLiteral("email"), QStringLiteral("8888"), QStringLiteral("me@mail.cn"));
        } else if (start == QLatin1String("account")) {
            flowStart = new AccountAndSecurityViewController;
            stack << flowStart << new ChangePasswordViewController;
        }
        auto *confirmation = new ChangePsdSuccessViewController;
        f.openStack(stack << confirmation);
        f.click("okBtn");
        // OK drops the screens between: of login, reset, set-new and confirmation, the login
        // screen is left on top. The pointers are compared, so a newly made login screen would
        // fail.
        QCOMPARE(f.top(), flowStart ? flowStart : confirmation);
        if (start == QLatin1String("login"))
            QVERIFY(qobject_cast<LoginViewController *>(f.top()));
        else if (start == QLatin1String("account"))
            QVERIFY(qobject_cast<AccountAndSecurityViewController *>(f.top()));
    }

    void eyeButtonsToggle()
    {
        ScreenFixture f;
        QVERIFY(f.start());
        auto *screen = new ChangePasswordViewController;
        f.open(screen);
        auto *field = f.child<QLineEdit>("inputNewPsdTextField");
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        f.click("newPsdLookBtn");
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
        // The flag is true while the text is hidden and false while it is shown. Index 1 belongs
        // to the new-password field.
        QVERIFY(!screen->lookFlag(1));
        f.click("newPsdLookBtn");
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QVERIFY(screen->lookFlag(1));
    }
};

KORVANE_TEST_MAIN(TestPasswordScreens)
#include "tst_passwordscreens.moc"
