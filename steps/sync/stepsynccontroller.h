#pragma once

#include "requestpacer.h"

#include <QHash>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class ReplyValue;
class UserInfo;

/// How a cloud band's pull animation ends.
enum class CloudSyncEnding
{
    Success,
    Failed,
    NoChange,
};

/// What the step sync shows on the home screen; every method may be left empty.
class StepSyncFeedback
{
public:
    virtual ~StepSyncFeedback() = default;
    /// The three day pages are recomputed from the store.
    virtual void refreshThreeDataUI() {}
    /// Today's phone count is shown again (the live labels).
    virtual void stepChanged() {}
    /// A coprocessor collection is to start.
    virtual void queryMotionStepData() {}
    /// The three sync result pictures are put in place (true) or removed (false).
    virtual void setSyncResultImages(bool present) { Q_UNUSED(present) }
    /// The step-source chooser shows "手机计步".
    virtual void showPhoneCounterTitle() {}
    /// A cloud band's (7 Xiaomi, 10 Misfit) pull animation starts or ends.
    virtual void startCloudUpdate(int deviceType) { Q_UNUSED(deviceType) }
    virtual void stopCloudUpdate(int deviceType, CloudSyncEnding ending)
    {
        Q_UNUSED(deviceType)
        Q_UNUSED(ending)
    }
    /// An own band's sync began: the title shows "设备计步" and its animation runs.
    virtual void equipmentSyncBegan() {}
    /// An own band's sync ended (only after equipmentSyncBegan()).
    virtual void equipmentSyncEnded(bool success) { Q_UNUSED(success) }
    /// An own band's connection ended without bringing records (only after equipmentSyncBegan()).
    virtual void equipmentSyncUnchanged() {}
    /// A band's data arrived: today's count is shown and the repeated-source notice hidden;
    /// for a cloud member the band's icon instead of the caption.
    virtual void equipmentDataArrived(bool cloudMember) { Q_UNUSED(cloudMember) }
    /// A cloud band was bound: today's count is shown and the repeated-source notice hidden.
    virtual void showTodayCount() {}
    /// A one-button ("确定") system alert; an empty title shows none.
    virtual void showAlert(const QString &title, const QString &message)
    {
        Q_UNUSED(title)
        Q_UNUSED(message)
    }
    virtual void showNetworkNotAvailable() {}
    virtual void showToast(const QString &text) { Q_UNUSED(text) }
};

/// The step sync half of the home screen: uploads the day map ("upload_pace"), rebuilds the
/// store from the service's last three days ("summary_day"), has the service pull a cloud
/// band ("pull_data") and tells whether it brought new data, applies the phone counter's
/// switch, follows the device link's sync and binding notices, and writes today's total
/// for the widget. It shows everything through its StepSyncFeedback.
class StepSyncController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StepSyncController)
public:
    static constexpr int kSummaryRetries = 3;
    static constexpr int kCloudPullDelaySeconds = 5;
    /// A summary the member's uploads wait for is asked again after 2 s, then twice as long
    /// each time, at most every 5 minutes.
    static constexpr int kSummaryBackoffFirstSeconds = 2;
    static constexpr int kSummaryBackoffMostSeconds = 300;

    explicit StepSyncController(StepSyncFeedback *feedback, QObject *parent = nullptr);
    ~StepSyncController() override;

    /// The signed-in member when it has an id and a login token (the guard of every
    /// request of the home screen), else nullptr.
    static std::shared_ptr<UserInfo> memberWithToken();

    /// Sends the day map; dropped within 1 s of the previous call, without a member or data, and
    /// while the member's first summary after the sign-in has not been applied.
    void uploadAction();
    /// The last upload before a sign-out: sent whatever the debounce says, and
    /// "notification_upload_pedometer_data_ended" posted once it has ended (accepted, refused or
    /// failed), or at once when nothing went (no data, no member, the summary still awaited).
    void uploadBeforeSignOut();
    /// Follows "notification_upload_pedometer_data": uploadBeforeSignOut() when its details hold
    /// "beforeSignOut" true, else uploadAction().
    void followUploadRequests();
    /// Sends "summary_day" (1 s debounce) and rebuilds the store from its reply.
    void loadThreeDayData();
    /// Sends the summary at once (within its 1 s debounce) when the member's uploads wait for it
    /// and none is out: at load, when home or the Me tab is shown, when the app comes to the
    /// front, and whenever the service answers another request of the member.
    void resumeAwaitedSummary();
    /// Sends "pull_data"; a pull accepted by the service is followed by "summary_day" after 5 s.
    void loadXiaoMiOrMisfitData();
    /// The cloud-band refresh (at most once per 5 s): pulls a Xiaomi or Misfit band, or only
    /// reloads the summary for the pedometer app.
    void checkXiaoMiOrMisfitBanding();
    /// Ends the cloud pull animation from a "summary_day" reply (success or no change) or
    /// from none (failure).
    void checkXiaoMiOrMisfitDataChangeWithDic(const ReplyValue *reply);
    /// Writes today's total as "MyNumberKey" into the settings shared with the widget; while
    /// the start holds the writes, once they are released.
    void updateTodayExtension();

    /// Without a coprocessor: starts or stops the phone counter by "mobileStepCounterOff",
    /// then refreshes the live labels (startMobileStepCounting) or the day pages.
    void startMobileStepCounting();
    void mobileStepCounterStartStop();
    void makeSureCount() { startMobileStepCounting(); }
    /// Without a coprocessor: warns when neither a device nor the phone counter counts.
    void checkEquipmentStepCount();
    /// The step-source chooser: false when @p tag is the chosen one already.
    bool changeType(int tag);
    int stepCounterType() const { return m_stepCounterType; }
    /// Reads "stepCounterType" from the settings (at load).
    void loadStepCounterType();

    // The device link's and binding notices.
    void equipmentDataUpdateBegin();
    void equipmentDataUpdateDone();
    void equipmentDataUpdateFailed();
    /// "pedometerDataWorkingNoChange": the band's connection ended with nothing to book.
    void equipmentDataUnchanged();
    void bandingDeviceSucceed();
    void deleteDeviceSucceed();

    /// At login: the summary retries start again and no unbinding is pending.
    void resetForLogin();
    /// At load: no refresh is waiting and no unbinding pending.
    void resetFlags();

    bool isCheck() const { return m_isCheck; }
    bool isDeleteDevice() const { return m_isDeleteDevice; }
    bool isEquipment() const { return m_isEquipment; }
    int threeDayRequestCount() const { return m_threeDayRequestCount; }

private:
    enum class Upload
    {
        Debounced,     // dropped within 1 s of the previous upload
        Now,           // a day's service figures came, or a paused retry: sent whatever the debounce says
        BeforeSignOut, // sent whatever the debounce says; its end is told
    };
    /// False when no request went out.
    bool upload(Upload kind);
    /// Asks "calendar_day" for each day whose service figures the app does not hold yet (one
    /// request a day at a time, paced); an answer is merged into the day, which then goes up.
    void askServiceDays(const UserInfo &member);
    /// Tries the uploads and questions again once @p ms have passed (one retry waits at a time).
    void retryAfter(qint64 ms);
    void uploadEnded();
    void sendSummary();
    void summaryReplied(const ReplyValue &reply);
    void summaryFailed();
    /// False when the cloud member's second send failed too (nothing resent).
    bool summaryRefusedByCloudMember();
    /// While the member's uploads wait for the summary: asks again after the backoff.
    void retryAwaitedSummary();
    void sendPull();
    void pullFailed(const QString &message, bool transport);
    void equipmentEnded(CloudSyncEnding ending);
    void unbindLocally(const QString &message);
    void applyCounterSwitch();
    /// The moment a debounce's key holds less now, in seconds (single precision, as the
    /// debounces compare it): on the steady clock when this controller stamped it, else
    /// from the stored moment, where one ahead of now (the clock was set back) holds nothing.
    std::optional<float> secondsFromNow(const QString &key) const;
    /// Stores now under a debounce's key, and notes the steady clock's reading.
    void stampNow(const QString &key);

    StepSyncFeedback *m_feedback;
    QHash<QString, qint64> m_stamps; // monotonic milliseconds of each stampNow() by key
    bool m_isCheck = false;
    bool m_isDeleteDevice = false;
    bool m_isLoadXiaomiOrMisfitDataSecond = false;
    bool m_isLoadXiaomiOrMisfitRequestSecond = false;
    bool m_isEquipment = false;
    int m_threeDayRequestCount = 0;
    int m_summaryBackoff = 0;
    bool m_todayExtensionWaits = false;
    bool m_summaryRetryArmed = false;
    bool m_summaryOut = false;
    /// The days whose "calendar_day" is out.
    QSet<int> m_serviceDaysAsked;
    /// Paces the uploads ("upload") and each day's questions ("day yyyyMMdd").
    RequestPacer m_pacer;
    bool m_retryArmed = false;
    /// Counts the sign-ins: a summary asked for before the last one answers nobody.
    int m_session = 0;
    int m_stepCounterType = 0;
};
