#pragma once

#include "platform/ui/navigationcontroller.h"
#include "platform/ui/toast.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "shell/ui/fqbaseviewcontroller.h"
#include "shell/ui/loadingview.h"
#include "support/fingertap.h"
#include "support/grab.h"
#include "support/testconfig.h"
#include "support/testmain.h"
#include "support/testservice.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <memory>

/// Signs in member 42 ("walker", verification code "tok") with @p phone and @p deviceType.
inline void signInWalker(const QString &phone = QString(), int deviceType = 0)
{
    auto member = std::make_shared<UserInfo>();
    member->setUserId(42);
    member->setVcode(QStringLiteral("tok"));
    member->setUserName(QStringLiteral("walker"));
    member->setTelePhone(phone);
    member->setDeviceType(deviceType);
    AppDelegate::instance().setUserInfo(member);
}

/// A key window with a navigation controller and the test service behind the
/// client: the account screens are opened on it as the member meets them.
struct ScreenFixture {
    TestService service;
    Window window;
    NavigationController *nav = nullptr;

    bool start()
    {
        if (!service.start())
            return false;
        setTestConfig(service.baseUrl());
        return true;
    }
    /// Opens @p root as the bottom screen of a fresh navigation stack.
    void open(ViewController *root)
    {
        nav = new NavigationController(root);
        nav->setNavigationBarHidden(true);
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        QCoreApplication::processEvents();
    }
    /// Opens @p stack (bottom first) over an unrelated bottom screen, as a flow leaves it.
    void openStack(const QList<ViewController *> &stack)
    {
        open(new FQBaseViewController);
        for (ViewController *vc : stack)
            nav->pushViewController(vc, false);
        QCoreApplication::processEvents();
    }
    ViewController *top() const { return nav ? nav->topViewController() : nullptr; }
    template<typename T>
    T *child(const char *name) const
    {
        return top() ? top()->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    QString toast() const
    {
        Toast *t = Toast::current(const_cast<Window *>(&window));
        return t ? t->text() : QString();
    }
    bool loading() const { return !window.findChildren<LoadingView *>().isEmpty(); }
    /// Waits until @p count requests for @p func have arrived and their replies were handled.
    bool waitFor(const QString &func, int count = 1)
    {
        if (!TestWait::until([&] { return service.requestsFor(func).size() >= count; }))
            return false;
        return TestWait::until([&] { return !loading(); });
    }
    void type(const char *field, const QString &text)
    {
        QLineEdit *edit = child<QLineEdit>(field);
        QVERIFY2(edit, field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(edit, text);
        else
            edit->insert(text); // the key simulator types ASCII only
    }
    /// Fills the organisation application: a name, a region typed by hand, a contact and @p phone.
    void fillRegisterForm(const QString &phone)
    {
        type("govermentname", QStringLiteral("示例机构"));
        type("area", QStringLiteral("北京"));
        type("contactName", QStringLiteral("张三"));
        type("phone", phone);
    }
    void click(const char *button)
    {
        QAbstractButton *b = child<QAbstractButton>(button);
        QVERIFY2(b, button);
        QVERIFY2(b->isEnabled(), button);
        QTest::mouseClick(b, Qt::LeftButton);
    }
};
