#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

#include <QJsonValue>

class Timer;

/// The walking home screen, root of the first tab. Here only what the shell
/// relies on: its observers, the two 600 s timers it creates, the step upload,
/// the source and vendor-cloud checks, the version check and today's rank.
class WalkingViewController : public FQBaseViewController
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

    Timer *m_refreshTimer = nullptr;
    Timer *m_timer = nullptr;
    QJsonValue m_todayRank{QJsonValue::Undefined};
    int m_todayRankRequestCount = 0;
};
