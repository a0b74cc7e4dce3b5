#pragma once

#include "shell/ui/fqbaseviewcontroller.h"
#include "platform/ui/shownlabel.h"

#include <QVariantMap>

#include <chrono>

class QLabel;
class ReplyValue;
class Timer;

/// The signed-in member's account menu: the login name, whether a phone is bound,
/// the bound-phone page, the change-password screen, and logout.
class AccountAndSecurityViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountAndSecurityViewController)
public:
    explicit AccountAndSecurityViewController(QWidget *parent = nullptr);
    ~AccountAndSecurityViewController() override;

    void backBtnClicked() { backAction(); }
    void bundingPhoneBtnClicked();
    void resetPasswordBtnClicked();
    void loginOutBtnClicked();
    void loginOutRequest();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    /// The confirmed sign-out: the last upload first, the logout once it has ended, each
    /// waited for a few seconds at most under an overlay saying what is under way.
    void uploadThenLogOut();
    void lastUploadEnded();
    /// "logout"'s fields; empty without a member id.
    static QVariantMap logoutFields();
    /// Sends "logout" and ends with its answer or, after @p bound, with the failure notice.
    void logOutWithin(std::chrono::milliseconds bound);
    /// A logout answer that says the member's login is over: accepted, or its token refused.
    static bool endsLogin(const ReplyValue &reply);
    void logoutReplied(const ReplyValue &reply);
    void loggedOut();

    ShownLabel *m_accountLabel;
    QLabel *m_bundlingLabel;
    /// Armed while the last upload before the logout runs; its timeout sends the logout anyway.
    Timer *m_uploadWait = nullptr;
    bool m_awaitingUpload = false;
    /// Counts the bounded logouts sent: an answer or a bound of an earlier one is stale.
    int m_logoutAttempt = 0;
};
