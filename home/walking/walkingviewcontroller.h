#pragma once

#include "community/message/messageviewcontroller.h"
#include "competitions/ranking/todayrankviewcontroller.h"
#include "shell/ui/fqbaseviewcontroller.h"

#include <QJsonValue>

class Timer;
class WalkingPagesView;

/// The walking home screen, root of the first tab. Here only what the shell
/// relies on: its observers, the two 600 s timers it creates, the step upload,
/// the source and vendor-cloud checks, the version check and today's rank.
class WalkingViewController : public FQBaseViewController,
                              public MessageViewControllerDelegate,
                              public TodayRankViewControllerDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WalkingViewController)
public:
    static constexpr int kTimerSeconds = 600;
    static constexpr int kRankRetries = 3;

    explicit WalkingViewController(QWidget *parent = nullptr);
    ~WalkingViewController() override;

    /// Sends the day map with "upload_pace"; ignored within 1 s of the previous call.
    virtual void uploadAction();
    /// The observer of "notification_upload_pedometer_data".
    void uploadPedometerData();
    /// Without a motion coprocessor: the phone counter runs unless "mobileStepCounterOff" is set.
    void startMobileStepCounting();
    /// Phone counting for a signed-in member (at load and after login).
    void makeSureCount();
    /// Without a motion coprocessor, a bound device or the phone counter, tells the member steps cannot be counted.
    virtual void checkEquipmentStepCount();
    /// The vendor-cloud refresh, at most once per 5 s.
    virtual void checkXiaoMiOrMisfitBanding();
    /// The version check, at most once per 86400 s, for a member with a login token.
    virtual void checkVersion();
    /// Sends "today_rank"; a refused reply is asked again up to 3 times.
    virtual void loadTodayRankData();

    /// The refresh timer (fires updateDataInTime) and the counter-switch timer (fires timerHandle).
    Timer *refreshTimer() const { return m_refreshTimer; }
    Timer *counterTimer() const { return m_timer; }
    /// Today's rank reply ("info" of "today_rank"); undefined until one arrives. A copy of
    /// its own: keeping a view into the reply would keep the whole parsed reply alive.
    QJsonValue todayRank() const { return m_todayRank; }

    /// What the screen shows: the day pages, the rank panel, the badge and the sync feedback.
    WalkingPagesView *pagesView() const { return m_pagesView; }
    /// Recomputes the three days' figures from the store and draws the pages (queued).
    void refreshThreeDataUI();
    /// The observer of "notification_step_change": today's page follows the phone counter.
    void stepChanged();
    /// The member's today figures of the group (tag 100) and organisation (tag 200), handed to today's ranking.
    void setTodayRankModel(int tag, const TodayRankSummaryModel &model);

    void finishReadWithUnReadMessage(int count) override;
    void refreshTodayRankData() override;

Q_SIGNALS:
    /// The vendor-cloud refresh chose what to do for the member's device type (3, 7 or 10).
    void cloudRefreshStarted(int deviceType);
    /// "healthKitAuthorized" arrived: the coprocessor's steps are to be collected.
    void motionStepQueryRequested();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void updateDataInTime();
    void timerHandle();
    void queryMotionStepData();
    void loginSuccess();
    void push(ViewController *vc);
    void openTodayRank(int tag);
    void openHistory();
    void openMessages();

    Timer *m_refreshTimer = nullptr;
    Timer *m_timer = nullptr;
    QJsonValue m_todayRank{QJsonValue::Undefined};
    int m_todayRankRequestCount = 0;
    WalkingPagesView *m_pagesView = nullptr;
    std::optional<TodayRankSummaryModel> m_todayGroupModel;
    std::optional<TodayRankSummaryModel> m_todayCompanyModel;
};
