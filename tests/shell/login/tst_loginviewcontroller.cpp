/*
 * Drives the login screen end to end: the app is launched signed out, the form is filled and
 * tapped, and a test service answers. A test builds a LoginFixture, prepares stored data and
 * replies, calls open(), types, then waits with pressLoginAndWait() for the request and with
 * replyHandled() for its outcome. Results are read from the toast, the alert box, the stored
 * member and password, and the requests received. In the replies, rule 1 offers a forced login
 * with or without a code key; otherwise a code key means refusal, and rule 0 with a member means
 * success.
 */
#include "shell/app/appharness.h"

#include "platform/config.h"
#include "platform/device.h"
#include "platform/documents.h"
#include "platform/secretstore.h"
#include "platform/settings.h"
#include "platform/ui/toast.h"
#include "platform/ui/webview.h"
#include "shell/account/registerviewcontroller.h"
#include "shell/account/resetpasswordviewcontroller.h"
#include "shell/cache/zrtcacheuntil.h"
#include "shell/client/fieldcipher.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "shell/ui/html5showviewcontroller.h"
#include "shell/ui/loadingview.h"
#include "shell/ui/myalertview.h"
#include "steps/device/utildevice.h"
#include "support/fingertap.h"
#include "support/begunrequests.h"
#include "support/testmain.h"
#include "support/testservice.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTest>

namespace {

// A successful login as the service words it: rule 0, no code key, and the member under info. The
// vcode1 value is what userInfo()->vcode() returns afterwards.
QJsonObject memberReply(int userId, int deviceType = 1)
{
    return QJsonObject{{QStringLiteral("rule"), 0},
                       {QStringLiteral("msg"), QStringLiteral("登录成功")},
                       {QStringLiteral("info"), QJsonObject{{QStringLiteral("user_id"), userId},
                                                            {QStringLiteral("username"), QStringLiteral("zhang")},
                                                            {QStringLiteral("vcode1"), QStringLiteral("token-1")},
                                                            {QStringLiteral("device_type"), deviceType}}}};
}

/// The page view of NoWebEngine.
class BlankPage final : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
Q_SIGNALS:
    void loadFinished(bool ok);
};

/// A web engine that loads nothing: the privacy page opens without the real engine.
class NoWebEngine final : public WebViewEngine
{
public:
    QWidget *createView(QWidget *parent) override { return new BlankPage(parent); }
    void load(QWidget *, const QUrl &url) override { loaded << url; }
    QList<QUrl> loaded;
};

/// The app launched signed out against a test service, its login screen up.
class LoginFixture
{
public:
    // Sets up what the app needs before launch but does not launch, so a test can still store
    // settings, devices and replies that the start must find.
    explicit LoginFixture(bool coprocessor = false)
        : harness(coprocessor)
    {
        QVERIFY(service.start());
        setTestConfig(service.baseUrl());
        // WebView is given a plain pointer to a member here, so the destructor takes it back
        // before the members are destroyed.
        WebView::setEngine(&web);
    }
    ~LoginFixture() { WebView::setEngine(nullptr); }

    /// Launches and waits for the login screen; false when none came.
    bool open()
    {
        harness.lifecycle.launch();
        harness.settle();
        login = Harness::presentedLogin();
        return login;
    }

    QLineEdit *field(const char *name) const { return login->findChild<QLineEdit *>(QString::fromLatin1(name)); }
    QPushButton *button(const char *name) const { return login->findChild<QPushButton *>(QString::fromLatin1(name)); }

    void type(const QString &name, const QString &password)
    {
        // Sets the texts directly, without giving a field the focus, so the form does not slide up
        // on a small screen.
        field("nameField")->setText(name);
        field("passwordField")->setText(password);
    }

    /// Presses the login button and waits until @p func has @p count requests.
    bool pressLoginAndWait(int count = 1)
    {
        const QString missed = FingerTap::tap(button("loginButton"));
        if (!missed.isEmpty())
            qWarning("%s", qPrintable(missed));
        // The count covers every login since the fixture was built, so a second one needs a higher
        // number: the default 1 is already met by the first. The wait ends when the request
        // arrives, not when the reply is handled.
        return missed.isEmpty() && TestWait::until([&] { return service.requestsFor(QStringLiteral("login")).size() >= count; });
    }

    /// Waits for the reply to have been handled (the loading view gone).
    bool replyHandled()
    {
        // The view is also absent before a login begins, so this says something only after
        // pressLoginAndWait(). Settling inside the poll lets the app work on the reply between
        // checks.
        return TestWait::until([&] {
            harness.settle();
            return LoadingView::onWindow(Harness::app().window()).isEmpty();
        });
    }

    // Gives a null string when no toast is up, which compares equal to an empty one; an expected
    // empty notice therefore means no toast.
    QString notice() const
    {
        Toast *toast = Toast::current(Harness::app().window());
        return toast ? toast->text() : QString();
    }

    // Members are destroyed from the bottom up, so the harness with the app outlives the service
    // and the web engine.
    Harness harness;
    TestService service;
    NoWebEngine web;
    // Turns null by itself when the screen is deleted. A test that brings up another login screen
    // has to point it there.
    QPointer<LoginViewController> login;
};

const QString kService = QStringLiteral("com.tessaly.korvane.password");

class TestLoginViewController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsRememberedNameNeverThePassword()
    {
        LoginFixture f;
        Settings::standard().setString(QStringLiteral("com.tessaly.korvane.account"), QStringLiteral("zhang"));
        // With a password in the store, the empty field below shows that the screen leaves it out,
        // not that there was none to show.
        QVERIFY(SecretStore::setPassword(kService, QStringLiteral("secret1")));
        QVERIFY(f.open());
        QCOMPARE(f.field("nameField")->text(), QStringLiteral("zhang"));
        QVERIFY(f.field("passwordField")->text().isEmpty());
        QCOMPARE(f.field("passwordField")->echoMode(), QLineEdit::Password);
        QCOMPARE(f.harness.lifecycle.statusBarStyle(), AppLifecycle::StatusBarStyle::Default);
    }

    void emptyInputsSendNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no name") << "" << "pw" << "请输入用户名！";
        QTest::newRow("no password") << "zhang" << "" << "请输入密码！";
        QTest::newRow("neither") << "" << "" << "请输入用户名！";
    }
    void emptyInputsSendNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, notice);
        LoginFixture f;
        QVERIFY(f.open());
        // Made after open(), so the watch spans the tap and not the requests of the launch.
        RequestWatch watch;
        f.type(name, password);
        FINGER_TAP(f.button("loginButton"));
        QCOMPARE(f.notice(), notice);
        QVERIFY(f.button("loginButton")->isEnabled());
        QCOMPARE(watch.begun(), 0);
    }

    void requestFields_data()
    {
        QTest::addColumn<bool>("coprocessor");
        QTest::addColumn<bool>("boundDevice");
        QTest::addColumn<bool>("tagged");
        // The ds tag needs both conditions: a coprocessor and no bound device. In the other rows
        // the field is still sent, but empty.
        QTest::newRow("coprocessor, no device: tagged") << true << false << true;
        QTest::newRow("coprocessor and a bound device") << true << true << false;
        QTest::newRow("no coprocessor") << false << false << false;
    }
    void requestFields()
    {
        QFETCH(bool, coprocessor);
        QFETCH(bool, boundDevice);
        QFETCH(bool, tagged);
        LoginFixture f(coprocessor);
        if (boundDevice)
            QVERIFY(UtilDevice::savePairDevice(DeviceInfo(3, QStringLiteral("1"), QStringLiteral("xiaomi"))));
        f.service.setReply(QStringLiteral("login"), TestService::Reply::json({{QStringLiteral("code"), 0}}));
        QVERIFY(f.open());
        // Typed texts are sent exactly as typed, blanks included.
        f.type(QStringLiteral(" zhang "), QStringLiteral("pass word"));
        QVERIFY(f.pressLoginAndWait());
        const TestService::Request request = f.service.requestsFor(QStringLiteral("login")).first();
        QCOMPARE(decipherField(request.field(QStringLiteral("username"))), QStringLiteral(" zhang "));
        // The password is digested first and then enciphered, so deciphering gives the digest and
        // not the typed text.
        QCOMPARE(decipherField(request.field(QStringLiteral("password"))), passwordDigest(QStringLiteral("pass word")));
        // These are the two ways a blank can be form-encoded; the plain password must show up in
        // neither.
        QVERIFY(!request.body.contains("pass+word") && !request.body.contains("pass%20word"));
        const QString id = Device::uniqueGlobalDeviceIdentifier();
        QCOMPARE(request.field(QStringLiteral("device_id")), id);
        QCOMPARE(request.field(QStringLiteral("ds")), tagged ? QStringLiteral("IH-370D9C01BAD9-") + id : QString());
        QVERIFY(request.hasField(QStringLiteral("ds")));
        // This field and the next belong to the forced login, so an ordinary one leaves them out
        // altogether.
        QVERIFY(!request.hasField(QStringLiteral("device_tokens")));
        QVERIFY(!request.hasField(QStringLiteral("force_unbind")));
        QCOMPARE(request.field(QStringLiteral("phone_manufacturer")), QStringLiteral("iPhone"));
        QVERIFY(f.replyHandled());
    }

    void successSignsInAndOpensTheChosenTab()
    {
        LoginFixture f;
        f.service.setReply(QStringLiteral("login"), TestService::Reply::json(memberReply(4711)));
        QVERIFY(ZRTcacheUntil::shareCaheUntil().writeObject(QVariantMap{{"feed", 1}}, QStringLiteral("community.plist")));
        int successes = 0;
        NotificationCenter::defaultCenter().addObserver(&f.harness.observer, QStringLiteral("notification_login_success"),
                                                        [&](const Notification &) { ++successes; });
        QVERIFY(f.open());
        f.login->cancelAction();
        f.harness.settle();
        // The tab gate presents a login screen that opens tab 2 afterwards.
        GWTabBarController *tabs = Harness::app().tabBarController();
        tabs->setSelectedIndex(2);
        Harness::app().tabbarController(tabs, 2);
        f.login = Harness::presentedLogin();
        QVERIFY(f.login);
        // The bar stands on tab 0 while the login screen is up, so the tab 2 found afterwards is
        // the work of the login.
        QCOMPARE(tabs->selectedIndex(), 0);

        f.type(QStringLiteral("zhang"), QStringLiteral("secret1"));
        QVERIFY(f.pressLoginAndWait());
        QVERIFY(f.replyHandled());
        QCOMPARE(successes, 1);
        QVERIFY(Harness::app().userInfo());
        QCOMPARE(Harness::app().userInfo()->userId(), 4711);
        QCOMPARE(Harness::app().userInfo()->vcode(), QStringLiteral("token-1"));
        QCOMPARE(tabs->selectedIndex(), 2);
        // The name is remembered in the settings and the password in the secret store, both as
        // typed; refused logins leave the store without one.
        QCOMPARE(Settings::standard().stringValue(QStringLiteral("com.tessaly.korvane.account")), QStringLiteral("zhang"));
        QVERIFY(SecretStore::verifyPassword(kService, QStringLiteral("secret1")));
        // Another member than the stored one (nobody): the history caches are emptied.
        QCOMPARE(ZRTcacheUntil::shareCaheUntil().objectFromFile(QStringLiteral("community.plist")).toMap(), QVariantMap());
        QVERIFY(!Harness::presentedLogin());
    }

    void sameMemberKeepsTheCaches()
    {
        LoginFixture f;
        // This id has to be the one Harness::signIn() stores. A different one, like 4711 in the
        // test above, makes the login empty the caches.
        f.service.setReply(QStringLiteral("login"), TestService::Reply::json(memberReply(10001)));
        QVERIFY(f.open());
        // The member is still stored (as when the profile editor asks for a new login).
        Harness::signIn();
        QVERIFY(ZRTcacheUntil::shareCaheUntil().writeObject(QVariantMap{{"feed", 1}}, QStringLiteral("community.plist")));
        f.type(QStringLiteral("zhang"), QStringLiteral("secret1"));
        QVERIFY(f.pressLoginAndWait());
        QVERIFY(f.replyHandled());
        QCOMPARE(ZRTcacheUntil::shareCaheUntil().objectFromFile(QStringLiteral("community.plist")).toMap(),
                 (QVariantMap{{"feed", 1}}));
    }

    void refusalsAndFailures_data()
    {
        // An index into the replies array of the test function, so the rows and the array have to
        // keep the same order.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("notice");
        QTest::newRow("code 0") << 0 << "密码错误";
        // This reply also carries rule 0, yet the service's message is shown: the presence of the
        // code key decides, not its value.
        QTest::newRow("any code key is a refusal, even 1") << 1 << "密码错误";
        QTest::newRow("transport failure") << 2 << "网络连接失败，请检查网络稍后重试";
        QTest::newRow("not json") << 3 << "网络连接失败，请检查网络稍后重试";
        // Rule 0 without info gives no member to sign in, so it is treated like a broken
        // connection.
        QTest::newRow("success without a member") << 4 << "网络连接失败，请检查网络稍后重试";
        // The long text is cut to 199 characters plus an ellipsis, 200 in all, out of 10485760
        // sent.
        QTest::newRow("a refusal of 10 MB is cut before it is shown")
            << 5 << QString(199, QLatin1Char('x')) + QChar(0x2026);
    }
    void refusalsAndFailures()
    {
        QFETCH(int, kind);
        QFETCH(QString, notice);
        LoginFixture f;
        const QString msg = QStringLiteral("密码错误");
        const TestService::Reply replies[] = {
            TestService::Reply::json({{QStringLiteral("code"), 0}, {QStringLiteral("msg"), msg}}),
            TestService::Reply::json({{QStringLiteral("code"), 1}, {QStringLiteral("msg"), msg}, {QStringLiteral("rule"), 0}}),
            TestService::Reply::drop(),
            TestService::Reply::garbage(),
            TestService::Reply::json({{QStringLiteral("rule"), 0}, {QStringLiteral("msg"), QStringLiteral("ok")}}),
            TestService::Reply::json({{QStringLiteral("code"), 0}, {QStringLiteral("msg"), QString(10 * 1024 * 1024, QLatin1Char('x'))}}),
        };
        f.service.setReply(QStringLiteral("login"), replies[kind]);
        QVERIFY(f.open());
        f.type(QStringLiteral("zhang"), QStringLiteral("secret1"));
        QVERIFY(f.pressLoginAndWait());
        // Checked while the login is still running: the button is blocked from the tap until the
        // reply has been handled, which keeps a second tap from sending again.
        QVERIFY(!f.button("loginButton")->isEnabled());
        QVERIFY(f.replyHandled());
        QCOMPARE(f.notice(), notice);
        QVERIFY(f.button("loginButton")->isEnabled());
        QVERIFY(!Harness::app().userInfo());
        QVERIFY(!SecretStore::hasPassword(kService));
        QCOMPARE(Harness::presentedLogin(), f.login.data());
    }

    void signedInElsewhereOffersTheForcedLogin_data()
    {
        QTest::addColumn<QString>("msg");
        QTest::addColumn<bool>("withCode");
        QTest::addColumn<QString>("notice");
        // This message brings up the dialog without a toast, while the message of the next row
        // brings up both.
        QTest::newRow("other device") << "该账号已在其他设备登录" << false << QString();
        QTest::newRow("other message is also a notice") << "账号异常" << false << "账号异常";
        // Rule 1 wins over the code key, so this is not taken as a plain refusal, unlike rule 0
        // with a code.
        QTest::newRow("rule 1 with a code key") << "该账号已在其他设备登录" << true << QString();
    }
    void signedInElsewhereOffersTheForcedLogin()
    {
        QFETCH(QString, msg);
        QFETCH(bool, withCode);
        QFETCH(QString, notice);
        LoginFixture f;
        QJsonObject elsewhere{{QStringLiteral("rule"), 1}, {QStringLiteral("msg"), msg}};
        if (withCode)
            elsewhere.insert(QStringLiteral("code"), 0);
        // The queued reply answers the first login once; after it the standing reply takes over
        // and lets the forced login succeed.
        f.service.enqueueReply(QStringLiteral("login"), TestService::Reply::json(elsewhere));
        f.service.setReply(QStringLiteral("login"), TestService::Reply::json(memberReply(4711)));
        // Leaves a device record behind, so that its removal can be seen once the rule 1 reply has
        // been handled.
        QVERIFY(UtilDevice::savePairDevice(DeviceInfo(3, QStringLiteral("1"), QStringLiteral("xiaomi"))));
        QVERIFY(f.open());
        Harness::app().setDeviceToken(QStringLiteral("tok"));
        GWTabBarController *tabs = Harness::app().tabBarController();
        // An ordinary login would open tab 3 afterwards; the forced one must not, so the bar is
        // expected on 0 at the end.
        f.login->setToTabIndex(3);
        f.type(QStringLiteral("zhang"), QStringLiteral("secret1"));
        QVERIFY(f.pressLoginAndWait());
        QVERIFY(f.replyHandled());

        // The forced re-login ran first: records gone, and no second login screen.
        QVERIFY(!Documents::exists(QStringLiteral("DeviceInfo.plist")));
        QCOMPARE(f.notice(), notice);
        QCOMPARE(Harness::presentedLogin(), f.login.data());
        // Counts the controllers in the whole window, since a second login screen might sit hidden
        // beneath the presented one.
        QCOMPARE(Harness::app().window()->findChildren<LoginViewController *>().size(), 1);
        const auto boxes = MyAlertView::onWindow(Harness::app().window());
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first()->message(), msg + QStringLiteral("，强制登录后旧设备上的数据不再有效"));
        QVERIFY(f.button("loginButton")->isEnabled());

        // Button 1 forces the login and button 0 cancels.
        auto *force = boxes.first()->findChild<QPushButton *>(QStringLiteral("myAlertButton1"));
        QCOMPARE(force->text(), QStringLiteral("强制登录"));
        FINGER_TAP(force);
        QVERIFY(f.button("loginButton")->isEnabled()); // takes touches again before the reply
        QVERIFY(TestWait::until([&] { return f.service.requestsFor(QStringLiteral("login")).size() == 2; }));
        const TestService::Request forced = f.service.requestsFor(QStringLiteral("login")).last();
        QCOMPARE(forced.field(QStringLiteral("force_unbind")), QStringLiteral("1"));
        QCOMPARE(forced.field(QStringLiteral("device_tokens")), QStringLiteral("tok"));
        QCOMPARE(decipherField(forced.field(QStringLiteral("username"))), QStringLiteral("zhang"));
        QVERIFY(f.replyHandled());
        QVERIFY(Harness::app().userInfo());
        // A forced login leaves the tab bar where it was.
        QCOMPARE(tabs->selectedIndex(), 0);
        QVERIFY(!Harness::presentedLogin());
    }

    void cancellingTheForceDialogSendsNothing()
    {
        LoginFixture f;
        f.service.setReply(QStringLiteral("login"),
                           TestService::Reply::json({{QStringLiteral("rule"), 1}, {QStringLiteral("msg"), QStringLiteral("x")}}));
        QVERIFY(f.open());
        f.type(QStringLiteral("zhang"), QStringLiteral("secret1"));
        QVERIFY(f.pressLoginAndWait());
        QVERIFY(f.replyHandled());
        const auto boxes = MyAlertView::onWindow(Harness::app().window());
        QCOMPARE(boxes.size(), 1);
        FINGER_TAP(boxes.first()->findChild<QPushButton *>(QStringLiteral("myAlertButton0")));
        f.harness.settle();
        QVERIFY(MyAlertView::onWindow(Harness::app().window()).isEmpty());
        QVERIFY(f.service.waitForAnswers());
        // Counted after outstanding answers have come in; the one request is the login that
        // brought up the dialog.
        QCOMPARE(f.service.requestsFor(QStringLiteral("login")).size(), 1);
        QVERIFY(f.button("loginButton")->isEnabled());
    }

    void aSecondTapWhileALoginRunsSignsInOnce_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::newRow("login, then login again") << false;
        QTest::newRow("forced login, then login") << true;
    }
    void aSecondTapWhileALoginRunsSignsInOnce()
    {
        QFETCH(bool, forced);
        LoginFixture f;
        // The queued rule 1 reply is not held back, so the dialog can come up while the success
        // reply stays held.
        if (forced)
            f.service.enqueueReply(QStringLiteral("login"), TestService::Reply::json({{QStringLiteral("rule"), 1},
                                                                                      {QStringLiteral("msg"), QStringLiteral("x")}}));
        // The held reply keeps the login running until sendDelayedNow(), which makes the extra tap
        // and the return key fall within it.
        f.service.setReply(QStringLiteral("login"), TestService::Reply::json(memberReply(4711)).held());
        int successes = 0;
        NotificationCenter::defaultCenter().addObserver(&f.harness.observer, QStringLiteral("notification_login_success"),
                                                        [&](const Notification &) { ++successes; });
        QVERIFY(f.open());
        f.type(QStringLiteral("zhang"), QStringLiteral("secret1"));
        QVERIFY(f.pressLoginAndWait());
        // Forced, the first login and the forced one make two; otherwise there is one. The extra
        // attempts must add nothing.
        const int sent = forced ? 2 : 1;
        if (forced) {
            QVERIFY(f.replyHandled());
            FINGER_TAP(MyAlertView::onWindow(Harness::app().window()).first()->findChild<QPushButton *>(
                                  QStringLiteral("myAlertButton1")));
            QVERIFY(TestWait::until([&] { return f.service.requestsFor(QStringLiteral("login")).size() == 2; }));
            // The button takes touches while the forced login runs.
            QTest::mouseClick(f.button("loginButton"), Qt::LeftButton);
        }
        // The return key reaches the action even while the button is disabled.
        QTest::keyClick(f.field("passwordField"), Qt::Key_Return);
        f.service.sendDelayedNow();
        QVERIFY(f.replyHandled());
        // Also waits for the work that follows an answer, so a second sign-in would have raised
        // the counter by now.
        QVERIFY(f.service.waitForAnswersAndTheirWork());
        QCOMPARE(f.service.requestsFor(QStringLiteral("login")).size(), sent);
        QCOMPARE(successes, 1);
    }

    void layoutFollowsTheScreenHeight_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("inputTop");
        QTest::addColumn<int>("shiftWhileTyping");
        // The shift of -88 is exactly how much shorter this screen is than the next one: 480 -
        // 568.
        QTest::newRow("320x480: the form moves up while typing") << "320x480" << 60 << -88;
        QTest::newRow("320x568") << "320x568" << 60 << 0;
        // 667 - 480 = 187. On the 568 screen the same sum would give 88, yet the inputs sit at 60,
        // so the distance from the bottom does not set their place there.
        QTest::newRow("375x667: inputs 480 pt above the bottom") << "375x667" << 187 << 0;
    }
    void layoutFollowsTheScreenHeight()
    {
        QFETCH(QString, screen);
        QFETCH(int, inputTop);
        QFETCH(int, shiftWhileTyping);
        // Set before the fixture is built, so the app starts with this screen size.
        Config::instance().setValue(QStringLiteral("ui/screenSize"), screen);
        LoginFixture f;
        QVERIFY(f.open());
        QCOMPARE(f.login->findChild<QWidget *>(QStringLiteral("inputContentView"))->y(), inputTop);
        // A field has the focus only in an active window, so activation has to come before the
        // tap.
        f.login->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.login->window(), int(TestWait::kTimeout.count())));
        FINGER_TAP(f.field("nameField"));
        QVERIFY(f.field("nameField")->hasFocus());
        QTRY_COMPARE(f.login->y(), shiftWhileTyping);
        QTest::mouseClick(f.login, Qt::LeftButton, {}, QPoint(5, 200));
        QTRY_COMPARE(f.login->y(), 0);
        Config::instance().setValue(QStringLiteral("ui/screenSize"), QString());
    }

    void noFieldTakesTheFocusUntilTapped()
    {
        // The smallest screen, where a field with the focus moves the whole form up.
        Config::instance().setValue(QStringLiteral("ui/screenSize"), QStringLiteral("320x480"));
        LoginFixture f;
        QVERIFY(f.open());
        // Activates the window again on each call, the moment at which Qt may hand the focus to a
        // child, and lets events run before looking.
        const auto untouched = [&] {
            f.login->window()->activateWindow();
            f.harness.settle();
            static_cast<void>(QTest::qWaitForWindowActive(f.login->window(), int(TestWait::kTimeout.count())));
            QCoreApplication::processEvents();
            // A field handed the focus by the activation would have begun the form's slide.
            return !f.field("nameField")->hasFocus() && !f.field("passwordField")->hasFocus() && f.login->y() == 0
                && f.login->findChildren<QPropertyAnimation *>(Qt::FindDirectChildrenOnly).isEmpty();
        };
        QVERIFY(untouched());

        // The organisation application, typed in and closed: its field's focus goes nowhere.
        FINGER_TAP(f.button("registerButton"));
        f.harness.settle();
        auto *form = qobject_cast<RegisterViewController *>(f.login->navigationController()->presentedViewController());
        QVERIFY(form);
        QLineEdit *formField = form->findChild<QLineEdit *>();
        FINGER_TAP(formField);
        QVERIFY(formField->hasFocus());
        form->goBack();
        f.harness.settle();
        // Carries out pending deleteLater() calls now, so that a focus change caused by the form's
        // deletion has happened before the second look.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(untouched());
        Config::instance().setValue(QStringLiteral("ui/screenSize"), QString());
    }

    void privacyPageAndOtherButtons()
    {
        LoginFixture f;
        QVERIFY(f.open());
        FINGER_TAP(f.button("privacyButton"));
        auto *page = qobject_cast<Html5ShowViewController *>(f.login->navigationController()->presentedViewController());
        QVERIFY(page);
        QCOMPARE(page->htmlTitle(), QStringLiteral("用户隐私协议"));
        QCOMPARE(page->htmlUrl(), f.service.baseUrl() + QStringLiteral("/service.html"));
        // The page has to be closed first: while it is up, the register button's presentation
        // would be refused.
        page->backBtnClicked();
        f.harness.settle();

        // The organisation application is presented over the login screen; the button and
        // the form each record "ID_GO_COMPANY_REGISTER".
        const int events = f.harness.analytics.calls().size();
        FINGER_TAP(f.button("registerButton"));
        f.harness.settle();
        auto *form = qobject_cast<RegisterViewController *>(f.login->navigationController()->presentedViewController());
        QVERIFY(form);
        int registerEvents = 0;
        const auto calls = f.harness.analytics.calls();
        // Starts at the number of calls before the tap, so earlier events of the launch are not
        // counted.
        for (int i = events; i < calls.size(); ++i)
            registerEvents += calls.at(i).name == QStringLiteral("ID_GO_COMPANY_REGISTER") ? 1 : 0;
        QCOMPARE(registerEvents, 2);
        form->goBack();
        f.harness.settle();
        QVERIFY(!f.login->navigationController()->presentedViewController());

        // The forgotten-password flow is pushed on the login screen's own stack.
        FINGER_TAP(f.button("forgetButton"));
        f.harness.settle();
        // Found on top of the stack and not as a presented controller, so it is left by a pop
        // instead of a close.
        QVERIFY(qobject_cast<ResetPasswordViewController *>(f.login->navigationController()->topViewController()));
        f.login->navigationController()->popViewController(false);
        f.harness.settle();
        QCOMPARE(Harness::presentedLogin(), f.login.data());

        FINGER_TAP(f.button("cancelButton"));
        f.harness.settle();
        QVERIFY(!Harness::presentedLogin());
        QVERIFY(!Harness::app().userInfo());
    }

    void aRefusedPresentationLeavesNoScreenBehind()
    {
        LoginFixture f;
        QVERIFY(f.open());
        FINGER_TAP(f.button("privacyButton"));
        f.harness.settle();
        QVERIFY(f.login->navigationController()->presentedViewController());
        // One presentation at a time: these are refused while the page is up.
        f.login->registerAction();
        f.login->checkUserPrivary();
        f.harness.settle();
        // Deletes whatever was handed to deleteLater(), so only screens that truly stay behind are
        // counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int forms = 0;
        int pages = 0;
        // Looks at every widget of the application, since a refused screen may hang in no window
        // and could not be found from there.
        for (QWidget *w : QApplication::allWidgets()) {
            forms += qobject_cast<RegisterViewController *>(w) ? 1 : 0;
            pages += qobject_cast<Html5ShowViewController *>(w) ? 1 : 0;
        }
        QCOMPARE(forms, 0);
        QCOMPARE(pages, 1);
    }
};

} // namespace

KORVANE_TEST_MAIN(TestLoginViewController)
#include "tst_loginviewcontroller.moc"
