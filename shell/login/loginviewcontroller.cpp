/*
 * Shows the login form and carries one login from the tap to the signed-in state. loginAction
 * checks the fields, sendLogin posts them, and handleReply stores the member, opens the force
 * dialog or shows the refusal. The dialog answers through myAlertView, which sends again with
 * force set. m_requestRunning spans each request and is cleared in both callbacks, so it decides
 * whether another may start. Apart from that, focus changes in the fields slide the whole screen
 * up and down on a 480-high display.
 */
#include "loginviewcontroller.h"

#include "loginrequest.h"

#include "platform/applifecycle.h"
#include "platform/config.h"
#include "platform/kits/analyticskit.h"
#include "platform/settings.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/account/registerviewcontroller.h"
#include "shell/account/resetpasswordviewcontroller.h"
#include "shell/client/apiclient.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "shell/ui/html5showviewcontroller.h"
#include "shell/ui/textfieldlook.h"
#include "platform/ui/shownlabel.h"
#include "platform/ui/outsidetext.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kInputHeight = 400;
// The y the whole screen slides to, not a step added to its present place, so repeated slides
// cannot add up.
constexpr int kKeyboardShift = -88;

QPushButton *linkButton(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: #20c1d7; border: none; font-size: 13px; }"));
    return button;
}

QLineEdit *inputField(const QString &placeholder, const QString &objectName, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    field->setMinimumHeight(44);
    // Only the member's tap gives a field the focus. Given it when the screen comes back (a
    // closed form handing the focus on, the window activated), the small screen's form would
    // rise for a keyboard nobody asked for.
    field->setFocusPolicy(Qt::ClickFocus);
    field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #d8d8d8; border-radius: 4px; padding: 0 10px;"
                                        " font-size: 15px; background: white; }"));
    TextFieldLook::apply(field);
    return field;
}

// Moves @p widget to the height @p y in 0.3 s.
void slideTo(QWidget *widget, int y)
{
    // With no start value set, the animation begins at the widget's current position, so a slide
    // that reverses another one halfway does not jump. The widget is its parent, so it cannot
    // outlive what it moves.
    auto *animation = new QPropertyAnimation(widget, "pos", widget);
    animation->setDuration(300);
    animation->setEndValue(QPoint(widget->x(), y));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
} // namespace

// Builds the widgets and connections only. The remembered name is filled in by viewDidLoad, and
// the places are set by layoutInputs, as they depend on the size.
LoginViewController::LoginViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(QStringLiteral("LoginViewController"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // The fields and links share this one container, so layoutInputs places the form as a whole.
    // The cancel button and the status strip are children of the screen itself and keep their
    // place at the top.
    m_inputContentView = new QWidget(this);
    m_inputContentView->setObjectName(QStringLiteral("inputContentView"));
    auto *layout = new QVBoxLayout(m_inputContentView);
    layout->setContentsMargins(30, 0, 30, 0);
    layout->setSpacing(12);

    auto *title = new ShownLabel(QStringLiteral("Tessaly健康"), m_inputContentView);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("QLabel { color: #20c1d7; font-size: 26px; font-weight: bold; }"));
    layout->addWidget(title);
    layout->addSpacing(16);

    m_nameField = inputField(QStringLiteral("用户名"), QStringLiteral("nameField"), m_inputContentView);
    m_passwordField = inputField(QStringLiteral("密码"), QStringLiteral("passwordField"), m_inputContentView);
    m_passwordField->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_nameField);
    layout->addWidget(m_passwordField);

    m_loginButton = new QPushButton(QStringLiteral("登录"), m_inputContentView);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setMinimumHeight(44);
    m_loginButton->setStyleSheet(QStringLiteral("QPushButton { background: #20c1d7; color: white; border: none;"
                                                " border-radius: 4px; font-size: 17px; }"));
    layout->addSpacing(8);
    layout->addWidget(m_loginButton);

    auto *row = new QHBoxLayout;
    QPushButton *registerButton = linkButton(QStringLiteral("企业申请"), QStringLiteral("registerButton"), m_inputContentView);
    QPushButton *forgetButton = linkButton(QStringLiteral("忘记密码？"), QStringLiteral("forgetButton"), m_inputContentView);
    row->addWidget(registerButton);
    row->addStretch();
    row->addWidget(forgetButton);
    layout->addLayout(row);
    layout->addStretch();
    QPushButton *privacyButton = linkButton(QStringLiteral("用户隐私协议"), QStringLiteral("privacyButton"), m_inputContentView);
    layout->addWidget(privacyButton, 0, Qt::AlignHCenter);

    m_cancelButton = linkButton(QStringLiteral("取消"), QStringLiteral("cancelButton"), this);
    // Replaces the link colour and size that linkButton has just set.
    m_cancelButton->setStyleSheet(QStringLiteral("QPushButton { color: #888888; border: none; font-size: 15px; }"));

    m_statusStrip = new QWidget(this);
    m_statusStrip->setObjectName(QStringLiteral("loginStatusStrip"));
    m_statusStrip->setAutoFillBackground(true);
    m_statusStrip->setPalette(pal);
    // Hidden until viewWillAppear gives it a size and brings it to the front.
    m_statusStrip->hide();

    connect(m_loginButton, &QPushButton::clicked, this, &LoginViewController::loginAction);
    // Return in the password field takes the same path as the button, but disabling the button
    // does not stop it; loginAction has its own check for that.
    connect(m_passwordField, &QLineEdit::returnPressed, this, &LoginViewController::loginAction);
    connect(m_cancelButton, &QPushButton::clicked, this, &LoginViewController::cancelAction);
    connect(registerButton, &QPushButton::clicked, this, &LoginViewController::registerAction);
    connect(forgetButton, &QPushButton::clicked, this, &LoginViewController::fogetPsdBtnClicked);
    connect(privacyButton, &QPushButton::clicked, this, &LoginViewController::checkUserPrivary);
}

LoginViewController::~LoginViewController() = default;

void LoginViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    m_nameField->setText(OutsideText::shortened(Settings::standard().stringValue(LoginRequest::accountKey())));
    // Only the name is remembered on screen; the password has to be typed each time.
    m_passwordField->clear();
    // Small screens have no room for the keyboard: the form moves up while one is typed in.
    if (Window::logicalScreenSize().height() == 480) {
        // The filter is what calls keyboardWillShow and keyboardWillHide, so at any other height
        // the form never slides and m_keyboardUp stays false.
        m_nameField->installEventFilter(this);
        m_passwordField->installEventFilter(this);
    }
}

void LoginViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    m_statusStrip->setGeometry(0, 0, width(), 20);
    m_statusStrip->show();
    // The form and the cancel button are siblings of the strip; raising it keeps it above them.
    m_statusStrip->raise();
    AppLifecycle::instance().setStatusBarStyle(AppLifecycle::StatusBarStyle::Default);
    layoutInputs();
}

void LoginViewController::viewWillDisappear(bool animated)
{
    FQBaseViewController::viewWillDisappear(animated);
    // Undoes the Default style set in viewWillAppear, so the two calls must stay a pair.
    AppLifecycle::instance().setStatusBarStyle(AppLifecycle::StatusBarStyle::LightContent);
}

void LoginViewController::resizeEvent(QResizeEvent *event)
{
    FQBaseViewController::resizeEvent(event);
    layoutInputs();
}

// Runs on each appearance and each resize, so it sets every place afresh and relies on none set
// earlier.
void LoginViewController::layoutInputs()
{
    const int screenHeight = Window::logicalScreenSize().height();
    // Tall screens leave 480 from the form's top to the screen's bottom: a height of 667 gives
    // 187. At 568 or less the top is 60, so the 400-high form ends at 460 and still fits a 480
    // screen.
    const int top = screenHeight > 568 ? screenHeight - 480 : 60;
    m_inputContentView->setGeometry(0, top, width(), kInputHeight);
    // Ends 10 from the right edge: at a width of 320 the button runs from 250 to 310.
    m_cancelButton->setGeometry(width() - 70, 24, 60, 32);
    m_statusStrip->setGeometry(0, 0, width(), 20);
}

bool LoginViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_nameField || watched == m_passwordField) {
        // When the focus goes from one field to the other, Qt has already moved it by the time
        // FocusOut arrives. The hasFocus checks see the other field holding it, so the form stays
        // up instead of dropping and rising again.
        if (event->type() == QEvent::FocusIn)
            keyboardWillShow();
        else if (event->type() == QEvent::FocusOut && !m_nameField->hasFocus() && !m_passwordField->hasFocus())
            keyboardWillHide();
    }
    // The event is only watched; passing it on lets the fields handle their focus as usual.
    return FQBaseViewController::eventFilter(watched, event);
}

void LoginViewController::keyboardWillShow()
{
    // Going from the name to the password brings a second FocusIn while the form is up; this keeps
    // it from starting another slide.
    if (m_keyboardUp)
        return;
    m_keyboardUp = true;
    slideTo(this, kKeyboardShift);
}

void LoginViewController::keyboardWillHide()
{
    // Without an earlier rise there is nothing to undo, so no slide to 0 is started.
    if (!m_keyboardUp)
        return;
    m_keyboardUp = false;
    slideTo(this, 0);
}

void LoginViewController::mousePressEvent(QMouseEvent *event)
{
    // A press that no child takes ends the typing; on a 480-high screen the lost focus also slides
    // the form back through eventFilter.
    dismissKeyboardAction();
    FQBaseViewController::mousePressEvent(event);
}

void LoginViewController::dismissKeyboardAction()
{
    m_nameField->clearFocus();
    m_passwordField->clearFocus();
}

void LoginViewController::loginAction()
{
    dismissKeyboardAction();
    // Return can get here while the button is disabled, so the flag and not the button keeps a
    // second request from starting.
    if (m_requestRunning)
        return;
    // Only an empty text is turned away; a name of blanks passes and is left for the server to
    // judge. Both checks come before the button is disabled, so an early return leaves it usable.
    if (m_nameField->text().isEmpty()) {
        showToast(QStringLiteral("请输入用户名！"));
        return;
    }
    if (m_passwordField->text().isEmpty()) {
        showToast(QStringLiteral("请输入密码！"));
        return;
    }
    // Enabled again by handleFailure and by each ending of handleReply except a stored login.
    m_loginButton->setEnabled(false);
    showLoadingView();
    sendLogin(false);
}

// Answers the dialog that handleReply opens. Any index but 1 leaves things as they are, with the
// button already enabled.
void LoginViewController::myAlertView(MyAlertView *alertView, int buttonIndex)
{
    Q_UNUSED(alertView)
    if (buttonIndex != 1 || m_requestRunning)
        return;
    showLoadingView();
    sendLogin(true);
    // The button may be enabled while the forced request is still out: loginAction turns a tap
    // away as long as m_requestRunning is set.
    m_loginButton->setEnabled(true);
}

void LoginViewController::sendLogin(bool force)
{
    // Read when sending, so a forced login takes what the fields hold when the dialog is answered.
    // The callback gets copies, so what is remembered afterwards is the pair that was sent, even
    // if the fields have been edited since.
    const QString name = m_nameField->text();
    const QString password = m_passwordField->text();
    // Set before the request is handed over, so that only a callback can be the one to clear it.
    m_requestRunning = true;
    // The screen is the request's context: no callback runs once it is gone.
    APIClient::sharedClient()->requestPath(
        QString(), LoginRequest::parameters(name, password, force),
        [this, force, name, password](const ReplyValue &reply) { handleReply(reply, force, name, password); },
        [this](const APIError &) { handleFailure(); }, this);
}

void LoginViewController::handleReply(const ReplyValue &reply, bool force, const QString &name, const QString &password)
{
    // Must be cleared before the force dialog opens, because myAlertView ignores its answer while
    // a request counts as running.
    m_requestRunning = false;
    hideLoadingView();
    QString message;
    // Reading the outcome also fills message, which the force dialog and the refusal toast below
    // show.
    switch (LoginRequest::outcome(reply, &message)) {
    case LoginRequest::Outcome::Success: {
        if (!LoginRequest::storeSignedInMember(name, password, reply)) {
            // A success without a member is a broken reply: nothing is stored.
            m_loginButton->setEnabled(true);
            showNetworkNotAvailable();
            return;
        }
        AppDelegate &app = AppDelegate::instance();
        // A forced login leaves the selected tab alone. A plain one selects it before loginSuccess
        // is called, and only if the tab bar exists.
        if (!force && app.tabBarController())
            app.tabBarController()->setSelectedIndex(m_toTabIndex);
        app.loginSuccess();
        return;
    }
    case LoginRequest::Outcome::SignedInElsewhere:
        // The forced re-login has already run while the reply was decoded.
        MyAlertView::showWithMessage(QStringLiteral("%1，强制登录后旧设备上的数据不再有效").arg(message), this,
                                     QStringLiteral("取消登录"), QStringLiteral("强制登录"));
        m_loginButton->setEnabled(true);
        return;
    case LoginRequest::Outcome::Refused:
        showToast(message);
        m_loginButton->setEnabled(true);
        return;
    }
}

// Serves plain and forced requests alike. The fields keep their text, so the member can try again
// at once.
void LoginViewController::handleFailure()
{
    m_requestRunning = false;
    m_loginButton->setEnabled(true);
    hideLoadingView();
    showNetworkNotAvailable();
}

void LoginViewController::cancelAction()
{
    dismissViewController(true);
}

void LoginViewController::fogetPsdBtnClicked()
{
    // Checked before the new screen is made, so without a navigation controller nothing is created
    // that would need an owner.
    if (navigationController())
        navigationController()->pushViewController(new ResetPasswordViewController, true);
}

void LoginViewController::registerAction()
{
    AnalyticsKit::instance().event(QStringLiteral("ID_GO_COMPANY_REGISTER"));
    // Presented over the login screen, unlike the password reset, which is pushed and so needs the
    // navigation controller.
    presentOrDiscard(new RegisterViewController);
}

void LoginViewController::checkUserPrivary()
{
    auto *page = new Html5ShowViewController;
    // Title and address are set before the page is handed over, as presentOrDiscard may delete it.
    page->setHtmlTitle(QStringLiteral("用户隐私协议"));
    page->setHtmlUrl(Config::instance().webHost() + QStringLiteral("/service.html"));
    presentOrDiscard(page);
}

// Takes the screen over in either case. Callers must not use the pointer afterwards, since a
// refused screen is already deleted on return.
void LoginViewController::presentOrDiscard(ViewController *screen)
{
    // A refused presentation (another screen is up) leaves the new screen to nobody.
    if (!presentViewController(screen, true))
        delete screen;
}

#include "moc_loginviewcontroller.cpp"
