#pragma once

#include "platform/ui/progresshud.h" // FQBaseViewController::HUD() needs the whole class
#include "shell/ui/fqbaseviewcontroller.h"
#include "shell/ui/myalertview.h"

#include "shell/client/replyvalue.h"
#include <QPointer>

class QLineEdit;
class QPushButton;
class QWidget;

/// The login screen: signs a member in with a login name and a password, and offers
/// the forced login when the account is signed in on another device. It is always the
/// root of a bar-less navigation controller presented over the main tab bar.
class LoginViewController final : public FQBaseViewController, public MyAlertVideDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginViewController)
public:
    explicit LoginViewController(QWidget *parent = nullptr);
    ~LoginViewController() override;

    /// The tab the main tab bar selects after a login through the login button.
    int toTabIndex() const { return m_toTabIndex; }
    void setToTabIndex(int index) { m_toTabIndex = index; }
    bool isLaunch() const { return m_isLaunch; }
    void setIsLaunch(bool launch) { m_isLaunch = launch; }

    /// The force dialog's report: index 1 ("强制登录") sends the forced login.
    void myAlertView(MyAlertView *alertView, int buttonIndex) override;

    void loginAction();
    void cancelAction();
    void fogetPsdBtnClicked();
    void registerAction();
    void checkUserPrivary();
    void dismissKeyboardAction();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sendLogin(bool force);
    void handleReply(const ReplyValue &reply, bool force, const QString &name, const QString &password);
    void handleFailure();
    void presentOrDiscard(ViewController *screen);
    void layoutInputs();
    void keyboardWillShow();
    void keyboardWillHide();

    QWidget *m_statusStrip = nullptr;
    QPointer<QWidget> m_inputContentView;
    QLineEdit *m_nameField = nullptr;
    QLineEdit *m_passwordField = nullptr;
    QPushButton *m_loginButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    int m_toTabIndex = 0;
    bool m_isLaunch = false;
    /// A login request is on its way: a second one would sign in twice.
    bool m_requestRunning = false;
    bool m_keyboardUp = false;
};
