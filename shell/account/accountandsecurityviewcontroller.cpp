#include "accountandsecurityviewcontroller.h"

#include "platform/notificationcenter.h"
#include "platform/timer.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "shell/account/accountreplies.h"
#include "shell/account/accountsignout.h"
#include "shell/account/accountwidgets.h"
#include "shell/account/bundlingphoneviewcontroller.h"
#include "shell/account/changepasswordviewcontroller.h"
#include "shell/app/appdelegate.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/client/responsestate.h"
#include "shell/account/loginpresenter.h"
#include "shell/models/userinfo.h"
#include "steps/device/utildevice.h"
#include "steps/sync/uploadnotifications.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

// Every row, the account's included: a white band with a hairline under it and its title
// at the left in the rows' font.
const QString kRowLook = QStringLiteral("background: white; border: none; border-bottom: 1px solid #eeeeee;"
                                        " padding-left: 20px; font-size: 16px; color: #333333;");
// What a row shows at its right end, in the profile's value look.
const QString kValueLook = QStringLiteral("font-size: 15px; color: #7A7383;");

// Between 确定 and the login screen or the failure notice the member waits at most 10 s: the
// last upload is waited for this long, the logout's answer the rest. An upload given up keeps
// its steps for the member's next sign-in.
constexpr std::chrono::seconds kLastUploadWait{4};
constexpr std::chrono::seconds kConfirmedLogoutWait{5};

// The values' column ends where a row that opens a screen starts its chevron, so that the
// values stand in one column whether their row opens something or not.
constexpr int kColumnRight = 345;
constexpr int kChevronLeft = 350;

/// A row that opens a screen: its title at the left, a chevron at the right end.
QPushButton *row(QWidget *parent, const QString &name, const QString &title, int y)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setGeometry(0, y, Autoresizing::kDesignSize.width(), 50);
    Autoresizing::stretch(button);
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; %1 }").arg(kRowLook));
    ShownLabel *chevron = AccountWidgets::label(button, name + QStringLiteral("Chevron"), QStringLiteral("›"),
                                                QRect(kChevronLeft, 0, 15, 50), Autoresizing::FlexibleLeftMargin);
    chevron->setStyleSheet(QStringLiteral("font-size: 20px; color: #bbbbbb; background: transparent; border: none;"));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    return button;
}

} // namespace

AccountAndSecurityViewController::AccountAndSecurityViewController(QWidget *parent)
    : FQBaseViewController(parent)
    , m_accountLabel(AccountWidgets::label(this, QStringLiteral("accountLabel"), QString(),
                                           QRect(120, 80, kColumnRight - 120, 50), Autoresizing::FlexibleWidth))
    , m_bundlingLabel(AccountWidgets::label(this, QStringLiteral("bundlingLabel"), QStringLiteral("已绑定"),
                                            QRect(kColumnRight - 80, 130, 80, 50), Autoresizing::FlexibleLeftMargin))
{
    setObjectName(QStringLiteral("AccountAndSecurityViewController"));
    setHidesBottomBarWhenPushed(true);
    QPushButton *back = AccountWidgets::header(this, QStringLiteral("账号与安全"));
    // The account row is a band like the rows below it, its title in their font and margin.
    auto *accountRow = new QWidget(this);
    accountRow->setObjectName(QStringLiteral("accountRow"));
    accountRow->setAttribute(Qt::WA_StyledBackground);
    accountRow->setStyleSheet(QStringLiteral("#accountRow { %1 }").arg(kRowLook));
    accountRow->setGeometry(0, 80, Autoresizing::kDesignSize.width(), 50);
    Autoresizing::stretch(accountRow);
    QLabel *accountTitle = AccountWidgets::label(this, QStringLiteral("accountTitle"), QStringLiteral("账号"), QRect(20, 80, 100, 50));
    accountTitle->setStyleSheet(QStringLiteral("font-size: 16px; color: #333333;"));
    m_accountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_bundlingLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_accountLabel->setStyleSheet(kValueLook);
    m_bundlingLabel->setStyleSheet(kValueLook);
    QPushButton *phone = row(this, QStringLiteral("bundingPhoneBtn"), QStringLiteral("绑定手机"), 130);
    QPushButton *password = row(this, QStringLiteral("resetPasswordBtn"), QStringLiteral("修改密码"), 180);
    m_accountLabel->raise();
    m_bundlingLabel->raise();
    // The mark lies over the phone row: a tap on it opens the row.
    m_bundlingLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPushButton *logout = AccountWidgets::mainButton(this, QStringLiteral("loginOutBtn"), QStringLiteral("退出登录"), 300);
    AccountWidgets::setSelected(logout, true);
    connect(back, &QPushButton::clicked, this, &AccountAndSecurityViewController::backBtnClicked);
    connect(phone, &QPushButton::clicked, this, &AccountAndSecurityViewController::bundingPhoneBtnClicked);
    connect(password, &QPushButton::clicked, this, &AccountAndSecurityViewController::resetPasswordBtnClicked);
    connect(logout, &QPushButton::clicked, this, &AccountAndSecurityViewController::loginOutBtnClicked);
}

AccountAndSecurityViewController::~AccountAndSecurityViewController() = default;

void AccountAndSecurityViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    const auto member = AppDelegate::instance().userInfo();
    m_accountLabel->setText(member ? member->userName() : QString());
}

void AccountAndSecurityViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    const auto member = AppDelegate::instance().userInfo();
    m_bundlingLabel->setVisible(member && member->telePhone().size() == 11);
}


void AccountAndSecurityViewController::bundingPhoneBtnClicked()
{
    if (navigationController())
        navigationController()->pushViewController(new BundlingPhoneViewController, true);
}

void AccountAndSecurityViewController::resetPasswordBtnClicked()
{
    if (navigationController())
        navigationController()->pushViewController(new ChangePasswordViewController, true);
}

void AccountAndSecurityViewController::loginOutBtnClicked()
{
    const auto member = AppDelegate::instance().userInfo();
    const bool xiaomi = member && member->deviceType() == 7;
    if (!xiaomi && !UtilDevice::sharedUtilDevice().isUploadNewData()) {
        NotificationCenter::defaultCenter().post(kUploadRequested);
        QPointer<AccountAndSecurityViewController> self(this);
        auto *alert = new AlertView(QString(), QStringLiteral("您的数据还未上传完成,强制退出有可能会丢失数据,确定退出么?"),
                                    QStringLiteral("取消"), {QStringLiteral("确定")}, [self](AlertView *, int index) {
                                        if (self && index == 1)
                                            self->uploadThenLogOut();
                                    });
        alert->setObjectName(QStringLiteral("logoutConfirmation"));
        alert->showOn();
        return;
    }
    loginOutRequest();
}

void AccountAndSecurityViewController::uploadThenLogOut()
{
    // What was walked while the question was up goes first: the logout ends the token, and an
    // upload the service handles after it is refused. The logout follows once that upload has
    // ended however it ended, or once its wait is over: the sign-out keeps whatever the service
    // may not hold for the member's next sign-in.
    showLoadingViewOld();
    if (HUD())
        HUD()->setLabelText(QStringLiteral("正在上传步数…"));
    if (!m_uploadWait) {
        m_uploadWait = new Timer(this);
        connect(m_uploadWait, &Timer::timeout, this, &AccountAndSecurityViewController::lastUploadEnded);
    }
    m_uploadWait->start(kLastUploadWait, false);
    m_awaitingUpload = true;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, kUploadEnded, [this](const Notification &) { lastUploadEnded(); });
    center.post(kUploadRequested, {}, {{kBeforeSignOut, true}});
}

void AccountAndSecurityViewController::lastUploadEnded()
{
    if (!m_awaitingUpload)
        return;
    m_awaitingUpload = false;
    m_uploadWait->stop();
    NotificationCenter::defaultCenter().removeObserver(this, kUploadEnded);
    if (!AppDelegate::instance().userInfo()) {
        // The upload met a login the service had ended: the forced re-login signed the member
        // out, kept their steps and brings the login screen up.
        hideLoadingViewOld();
        loggedOut();
        return;
    }
    logOutWithin(kConfirmedLogoutWait);
}

QVariantMap AccountAndSecurityViewController::logoutFields()
{
    const auto member = AppDelegate::instance().userInfo();
    if (!member || member->userId() == 0)
        return {};
    return {{QStringLiteral("func"), QStringLiteral("logout")},
            {QStringLiteral("user_id"), QString::number(member->userId())},
            {QStringLiteral("vcode"), member->vcode()},
            {QStringLiteral("params"), QStringLiteral("")}};
}

void AccountAndSecurityViewController::loginOutRequest()
{
    const QVariantMap fields = logoutFields();
    if (fields.isEmpty())
        return;
    AccountReplies::send(this, fields, [this](const ReplyValue &reply) { logoutReplied(reply); });
}

void AccountAndSecurityViewController::logOutWithin(std::chrono::milliseconds bound)
{
    const QVariantMap fields = logoutFields();
    if (fields.isEmpty()) {
        hideLoadingViewOld();
        return;
    }
    if (HUD())
        HUD()->setLabelText(QStringLiteral("正在退出登录…"));
    // Whichever comes first, the answer or the bound, ends the wait. An answer after it that
    // says the login is over still signs the member out (the token is gone on the service,
    // and a later attempt's wait ends with it); any other late answer is dropped, and the
    // member stays signed in with nothing lost.
    const int attempt = ++m_logoutAttempt;
    const auto endAnyWait = [this] {
        ++m_logoutAttempt;
        hideLoadingViewOld();
    };
    const auto ends = [this, attempt, endAnyWait] {
        if (attempt != m_logoutAttempt)
            return false;
        endAnyWait();
        return true;
    };
    Timer::singleShot(bound, this, [this, ends] {
        if (ends())
            showToast(QStringLiteral("退出失败,请重试"));
    });
    APIClient::sharedClient()->requestPath(
        {}, fields,
        [this, ends, endAnyWait](const ReplyValue &reply) {
            if (ends()) {
                logoutReplied(reply);
            } else if (endsLogin(reply)) {
                endAnyWait();
                logoutReplied(reply);
            }
        },
        [this, ends](const APIError &) {
            if (ends())
                showNetworkNotAvailable();
        },
        this);
}

bool AccountAndSecurityViewController::endsLogin(const ReplyValue &reply)
{
    return AccountReplies::isDone(reply) || intForKey(reply, QStringLiteral("rule")) == 1;
}

void AccountAndSecurityViewController::logoutReplied(const ReplyValue &reply)
{
    if (!AccountReplies::isDone(reply)) {
        // A refused token: the service ended the login before this logout came. Decoding the
        // reply starts the forced re-login, which signs out here and keeps the member's steps.
        if (ResponseState::responseStateWithDic(reply).status() == 1 && !AppDelegate::instance().userInfo()) {
            loggedOut();
            return;
        }
        showToast(QStringLiteral("退出失败,请重试"));
        return;
    }
    if (!AccountSignOut::signOutLocally()) {
        showToast(QStringLiteral("退出失败"));
        return;
    }
    showToast(QStringLiteral("退出成功！"));
    loggedOut();
}

void AccountAndSecurityViewController::loggedOut()
{
    QPointer<AccountAndSecurityViewController> self(this);
    LoginPresenter::presentOverTabBar([self] {
        if (self && self->navigationController())
            self->navigationController()->popViewController(true);
    });
}
