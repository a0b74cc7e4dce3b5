#include "stepsynccontroller.h"

#include "servicedays.h"
#include "shell/app/memberfields.h"
#include "uploadnotifications.h"

#include "platform/clock.h"
#include "platform/mainqueue.h"
#include "platform/notificationcenter.h"
#include "platform/pedometer.h"
#include "platform/settings.h"
#include "platform/timer.h"
#include "shell/app/appdelegate.h"
#include "shell/client/apiclient.h"
#include "shell/client/fieldcipher.h"
#include "shell/client/nullreplace.h"
#include "shell/client/responsestate.h"
#include "shell/models/userinfo.h"
#include "steps/counter/phonecounterswitch.h"
#include "steps/counter/stepmanager.h"
#include "steps/device/utildevice.h"

#include <algorithm>
#include <optional>

using namespace std::chrono_literals;

namespace {
const QString kUploadDateOnce = QStringLiteral("uploadDateOnce");
const QString kLoadDateOnce = QStringLiteral("loadDateOnce");
const QString kGetXiaoMiOrMisfit = QStringLiteral("getXiaoMiOrMisfit");
const QString kStepCounterType = QStringLiteral("stepCounterType");
const QString kMyNumberKey = QStringLiteral("MyNumberKey");
const QString kUploadKey = QStringLiteral("upload");
constexpr int kPedometerApp = 3;
constexpr int kXiaomi = 7;
constexpr int kMisfit = 10;

bool isCloudBand(int deviceType)
{
    return deviceType == kXiaomi || deviceType == kMisfit;
}

int memberDeviceType()
{
    const auto member = AppDelegate::instance().userInfo();
    return member ? member->deviceType() : 0;
}

} // namespace

StepSyncController::StepSyncController(StepSyncFeedback *feedback, QObject *parent)
    : QObject(parent)
    , m_feedback(feedback)
{
    // A service that answers the member again ends the wait for their summary at once, not at
    // the next step of the backoff.
    connect(APIClient::sharedClient(), &APIClient::memberReplied, this, &StepSyncController::resumeAwaitedSummary);
}

StepSyncController::~StepSyncController() = default;

std::shared_ptr<UserInfo> StepSyncController::memberWithToken()
{
    auto member = AppDelegate::instance().userInfo();
    if (!member || member->userId() == 0 || member->vcode().isEmpty())
        return nullptr;
    return member;
}

void StepSyncController::uploadAction()
{
    upload(Upload::Debounced);
}

void StepSyncController::uploadBeforeSignOut()
{
    if (!upload(Upload::BeforeSignOut))
        uploadEnded();
}

void StepSyncController::followUploadRequests()
{
    NotificationCenter::defaultCenter().addObserver(this, kUploadRequested, [this](const Notification &notification) {
        if (notification.userInfo.value(kBeforeSignOut).toBool())
            uploadBeforeSignOut();
        else
            uploadAction();
    });
}

void StepSyncController::uploadEnded()
{
    NotificationCenter::defaultCenter().post(kUploadEnded);
}

bool StepSyncController::upload(Upload kind)
{
    const bool beforeSignOut = kind == Upload::BeforeSignOut;
    // Before the member's summary is applied the store holds only what was walked since the
    // sign-in: sent now, it would replace the member's days on the service.
    if (UtilDevice::sharedUtilDevice().awaitsSummary())
        return false;
    // A stored moment in the future does not block. The last upload before a sign-out goes
    // whatever the debounce says: what was walked since the previous one would be lost.
    const float since = secondsFromNow(kUploadDateOnce).value_or(-5.0f);
    if (kind == Upload::Debounced && since >= -1.0f && since <= 0.0f)
        return false;
    stampNow(kUploadDateOnce);
    if (!AppDelegate::instance().userInfo())
        return false;
    // A kept day goes up once the service's own figures of it are merged in; the others go now.
    if (const auto member = memberWithToken(); member && !beforeSignOut)
        askServiceDays(*member);
    const QString paces = UtilDevice::sharedUtilDevice().getPedometerDataForServer();
    if (paces.isEmpty() || paces == QLatin1String("{}"))
        return false;
    const auto member = memberWithToken();
    if (!member)
        return false;
    // After a failure, or at the minute's bound, the upload waits its pause. The last one
    // before a sign-out goes all the same: what it holds would be lost.
    if (const qint64 wait = m_pacer.waitMs(kUploadKey); wait > 0 && !beforeSignOut) {
        retryAfter(wait);
        return false;
    }
    m_pacer.sent(kUploadKey);
    QVariantMap fields = memberFields(QStringLiteral("upload_pace"), *member);
    fields.insert(QStringLiteral("paces"), encryptField(paces));
    fields.insert(QStringLiteral("device"), QStringLiteral("1"));
    // Read directly, not through the reply status: its "rule" 1 starts no forced re-login,
    // except before a sign-out, where the login it reports over is the one being ended.
    APIClient::sharedClient()->requestPath(
        {}, fields,
        [this, paces, beforeSignOut](const ReplyValue &reply) {
            const int code = intForKey(reply, QStringLiteral("code"));
            const int rule = intForKey(reply, QStringLiteral("rule"));
            if (code == 1) {
                m_pacer.succeeded(kUploadKey);
                UtilDevice::sharedUtilDevice().clearThreeDayBeforeDataAfterUpload(paces);
                AppDelegate::instance().setUpDataString(paces);
            } else {
                m_pacer.failed(kUploadKey);
            }
            if (code == 0 && rule == 3) {
                unbindLocally(textForKey(reply, QStringLiteral("msg")));
            } else if (beforeSignOut && rule == 1) {
                ResponseState::responseStateWithDic(reply); // the forced re-login keeps the steps
            }
            if (beforeSignOut)
                uploadEnded();
        },
        [this, beforeSignOut](const APIError &error) {
            m_pacer.failed(kUploadKey);
            if (error.kind != APIError::Kind::MemberChanged)
                m_feedback->showNetworkNotAvailable();
            if (beforeSignOut)
                uploadEnded();
        },
        this);
    return true;
}

void StepSyncController::askServiceDays(const UserInfo &member)
{
    for (const int day : UtilDevice::sharedUtilDevice().serviceDaysAwaited()) {
        const QString key = QStringLiteral("day %1").arg(day);
        if (m_serviceDaysAsked.contains(day))
            continue;
        // A day asked after a failure, or often within a minute, waits its pause.
        if (const qint64 wait = m_pacer.waitMs(key); wait > 0) {
            retryAfter(wait);
            continue;
        }
        m_pacer.sent(key);
        m_serviceDaysAsked.insert(day);
        const QString date = QString::number(day);
        QVariantMap fields = memberFields(QStringLiteral("calendar_day"), member);
        fields.insert(QStringLiteral("day"), date.left(4) + QLatin1Char('-') + date.mid(4, 2) + QLatin1Char('-') + date.mid(6));
        // A day whose figures do not come, or cannot be read or kept, waits and is asked again
        // after its pause.
        const auto answered = [this, day, session = m_session, userId = member.userId()] {
            const auto now = memberWithToken();
            if (session != m_session || !now || now->userId() != userId)
                return false;
            m_serviceDaysAsked.remove(day);
            return true;
        };
        const auto failed = [this, key] {
            m_pacer.failed(key);
            retryAfter(m_pacer.waitMs(key));
        };
        APIClient::sharedClient()->requestPath(
            {}, fields,
            [this, day, key, answered, failed](const ReplyValue &reply) {
                if (!answered())
                    return;
                if (!ResponseState::responseStateWithDic(reply).isSuccess()
                    || !UtilDevice::sharedUtilDevice().takeServiceDay(day, objectForKeyNotNull(reply, QStringLiteral("info")))) {
                    failed();
                    return;
                }
                m_pacer.succeeded(key);
                upload(Upload::Now);
            },
            [answered, failed](const APIError &) {
                if (answered())
                    failed();
            },
            this);
    }
}

void StepSyncController::retryAfter(qint64 ms)
{
    if (m_retryArmed)
        return;
    m_retryArmed = true;
    Timer::singleShot(std::chrono::milliseconds(std::max<qint64>(ms, 1)), this, [this, session = m_session] {
        m_retryArmed = false;
        if (session == m_session && memberWithToken())
            upload(Upload::Now);
    });
}

void StepSyncController::unbindLocally(const QString &message)
{
    UtilDevice &link = UtilDevice::sharedUtilDevice();
    UtilDevice::removeDevicePlist();
    link.stopDataReceive();
    link.stopSearch();
    link.clearTodayDataAfterUnbindingDevice();
    m_feedback->refreshThreeDataUI();
    m_feedback->showAlert(QStringLiteral("提示"), message);
    NotificationCenter::defaultCenter().post(QStringLiteral("pedometerDeviceDeleteSuccess"));
}

void StepSyncController::loadThreeDayData()
{
    const std::optional<float> since = secondsFromNow(kLoadDateOnce);
    if (since && *since >= -1.0f)
        return;
    sendSummary();
}

void StepSyncController::sendSummary()
{
    stampNow(kLoadDateOnce);
    const auto member = memberWithToken();
    if (!member)
        return;
    m_summaryOut = true;
    APIClient::sharedClient()->requestPath(
        {}, memberFields(QStringLiteral("summary_day"), *member),
        [this, session = m_session](const ReplyValue &reply) {
            // The same member signed out and in again meanwhile: this day is an earlier
            // session's, and the new session's own summary is what its store is built from.
            if (session != m_session)
                return;
            m_summaryOut = false;
            if (ResponseState::responseStateWithDic(reply).isSuccess())
                summaryReplied(reply);
            else
                summaryFailed();
        },
        [this, session = m_session](const APIError &error) {
            if (session != m_session)
                return;
            m_summaryOut = false;
            if (error.kind == APIError::Kind::MemberChanged)
                return; // asked for a member who has left: the next member's summary is their own
            bool resent = false;
            if (isCloudBand(memberDeviceType()))
                resent = summaryRefusedByCloudMember();
            else if (hasCoprocessor())
                m_feedback->queryMotionStepData();
            if (!resent)
                retryAwaitedSummary();
        },
        this);
}

std::optional<float> StepSyncController::secondsFromNow(const QString &key) const
{
    Clock *clock = Clock::current();
    if (const auto stamped = m_stamps.constFind(key); stamped != m_stamps.cend())
        return float(*stamped - clock->monotonicMSecs()) / 1000.0f;
    const QDateTime stored = Settings::standard().dateValue(key);
    if (!stored.isValid())
        return std::nullopt;
    const qint64 ahead = clock->now().msecsTo(stored);
    if (ahead > 0)
        return std::nullopt;
    return float(ahead) / 1000.0f;
}

void StepSyncController::stampNow(const QString &key)
{
    m_stamps.insert(key, Clock::current()->monotonicMSecs());
    Settings &settings = Settings::standard();
    settings.setDate(key, Clock::current()->now());
    settings.sync();
}

void StepSyncController::retryAwaitedSummary()
{
    const auto member = memberWithToken();
    if (!member || m_summaryRetryArmed || !UtilDevice::sharedUtilDevice().awaitsSummary())
        return;
    // 2 s, 4 s, 8 s ... up to 5 min: uploads wait for this summary, so it is asked until it comes.
    const int seconds = std::min(kSummaryBackoffFirstSeconds << std::min(m_summaryBackoff, 16), kSummaryBackoffMostSeconds);
    ++m_summaryBackoff;
    m_summaryRetryArmed = true;
    Timer::singleShot(std::chrono::seconds(seconds), this, [this, userId = member->userId()] {
        m_summaryRetryArmed = false;
        const auto now = memberWithToken();
        if (now && now->userId() == userId && UtilDevice::sharedUtilDevice().awaitsSummary())
            sendSummary();
    });
}

void StepSyncController::resumeAwaitedSummary()
{
    if (!m_summaryOut && UtilDevice::sharedUtilDevice().awaitsSummary())
        loadThreeDayData();
}

void StepSyncController::summaryReplied(const ReplyValue &reply)
{
    UtilDevice &link = UtilDevice::sharedUtilDevice();
    const bool awaited = link.awaitsSummary();
    if (m_isDeleteDevice && memberDeviceType() != kPedometerApp && !awaited)
        return;
    if (m_isCheck && !m_isDeleteDevice) {
        m_isCheck = false;
        checkXiaoMiOrMisfitDataChangeWithDic(&reply);
    }
    const bool walked = link.saveThreeDaysInfoFromServer(reply);
    m_feedback->refreshThreeDataUI();
    if (hasCoprocessor())
        m_feedback->queryMotionStepData();
    m_threeDayRequestCount = 0;
    m_summaryBackoff = 0;
    // What the member walked before the summary came waited for it: it goes up now.
    if (walked)
        uploadAction();
}

void StepSyncController::summaryFailed()
{
    if (isCloudBand(memberDeviceType())) {
        if (!summaryRefusedByCloudMember())
            retryAwaitedSummary();
        return;
    }
    if (hasCoprocessor())
        m_feedback->queryMotionStepData();
    // A resend goes out whatever the 1 s debounce says, so a quick refusal is resent too.
    if (m_threeDayRequestCount <= kSummaryRetries - 1) {
        ++m_threeDayRequestCount;
        MainQueue::async(this, [this] { sendSummary(); });
        return;
    }
    retryAwaitedSummary();
}

bool StepSyncController::summaryRefusedByCloudMember()
{
    // A cloud band's summary goes out twice at most: the second failure ends the refresh.
    if (m_isLoadXiaomiOrMisfitDataSecond) {
        if (m_isCheck && !m_isDeleteDevice) {
            m_isCheck = false;
            checkXiaoMiOrMisfitDataChangeWithDic(nullptr);
        }
        return false;
    }
    m_isLoadXiaomiOrMisfitDataSecond = true;
    MainQueue::async(this, [this] { sendSummary(); });
    return true;
}

void StepSyncController::loadXiaoMiOrMisfitData()
{
    m_isDeleteDevice = false;
    sendPull();
}

void StepSyncController::sendPull()
{
    const auto member = memberWithToken();
    if (!member)
        return;
    QVariantMap fields = memberFields(QStringLiteral("pull_data"), *member);
    fields.insert(QStringLiteral("params"), QString());
    APIClient::sharedClient()->requestPath(
        {}, fields,
        [this](const ReplyValue &reply) {
            const ResponseState state = ResponseState::responseStateWithDic(reply);
            if (intForKey(reply, QStringLiteral("code")) == 1) {
                // By then the service has fetched the cloud's data.
                Timer::singleShot(std::chrono::seconds(kCloudPullDelaySeconds), this, [this] { loadThreeDayData(); });
                return;
            }
            pullFailed(state.message(), false);
        },
        [this](const APIError &error) {
            if (error.kind != APIError::Kind::MemberChanged)
                pullFailed(QStringLiteral("请稍后重试"), true);
        },
        this);
}

void StepSyncController::pullFailed(const QString &message, bool transport)
{
    if (!m_isLoadXiaomiOrMisfitRequestSecond) {
        m_isLoadXiaomiOrMisfitRequestSecond = true;
        sendPull();
        return;
    }
    const int type = memberDeviceType();
    if (isCloudBand(type) || transport)
        m_feedback->showToast(message);
    if (isCloudBand(type))
        m_feedback->stopCloudUpdate(type, CloudSyncEnding::Failed);
}

void StepSyncController::checkXiaoMiOrMisfitBanding()
{
    m_feedback->setSyncResultImages(true);
    m_isCheck = true;
    m_isLoadXiaomiOrMisfitDataSecond = false;
    m_isLoadXiaomiOrMisfitRequestSecond = false;
    const std::optional<float> since = secondsFromNow(kGetXiaoMiOrMisfit);
    if (since && *since >= -5.0f)
        return;
    stampNow(kGetXiaoMiOrMisfit);
    if (!AppDelegate::instance().userInfo())
        return;
    const int type = memberDeviceType();
    if (type == kPedometerApp) {
        loadThreeDayData();
    } else if (isCloudBand(type)) {
        m_feedback->startCloudUpdate(type);
        loadXiaoMiOrMisfitData();
    }
}

void StepSyncController::checkXiaoMiOrMisfitDataChangeWithDic(const ReplyValue *reply)
{
    const int type = memberDeviceType();
    if (!isCloudBand(type))
        return;
    if (!reply) {
        m_feedback->stopCloudUpdate(type, CloudSyncEnding::Failed);
        return;
    }
    const QDateTime now = Clock::current()->now();
    const ReplyValue info = objectForKeyNotNull(*reply, QStringLiteral("info"));
    const auto servicePace = [&info](const QDateTime &moment) {
        return int64ValueOf(objectForKeyNotNull(objectForKeyNotNull(info, ServiceDays::dayKey(moment)), QStringLiteral("pace")));
    };
    const UtilDevice &link = UtilDevice::sharedUtilDevice();
    const auto sameDay = [&](int days) {
        return servicePace(ServiceDays::dayBefore(now, days))
               == link.getTotalNumberByDate(ServiceDays::storeMomentOfDayBefore(now, days));
    };
    const bool same = servicePace(now) == link.getTodayTotalNumber() && sameDay(1) && sameDay(2);
    m_feedback->stopCloudUpdate(type, same ? CloudSyncEnding::NoChange : CloudSyncEnding::Success);
}

void StepSyncController::updateTodayExtension()
{
    // The start holds the writes until its first frame: the count is set when they go, and
    // the file shared with the widget is not read on the way to that frame.
    if (Settings::writesHeld()) {
        if (!m_todayExtensionWaits) {
            m_todayExtensionWaits = true;
            Settings::whenWritesReleased(this, [this] {
                m_todayExtensionWaits = false;
                updateTodayExtension();
            });
        }
        return;
    }
    Settings &group = Settings::group();
    // Steps counted while nobody is signed in are no member's count.
    if (AppDelegate::instance().userInfo())
        group.setIntLazily(kMyNumberKey, UtilDevice::sharedUtilDevice().getTodayTotalNumber());
    else
        group.remove(kMyNumberKey);
    // A walk changes the total about twice a second: the totals of a write gap go in one
    // write, made on the writing thread (sign-out, the background and the end write at once),
    // and only the last of them is set in the settings, as they are written.
    group.syncSoon();
}

void StepSyncController::applyCounterSwitch()
{
    if (PhoneCounterSwitch::isOff())
        StepManager::sharedManager().stopCounting();
    else
        StepManager::sharedManager().startCounting();
}

void StepSyncController::startMobileStepCounting()
{
    if (hasCoprocessor())
        return;
    m_feedback->showPhoneCounterTitle();
    applyCounterSwitch();
    m_feedback->stepChanged();
}

void StepSyncController::mobileStepCounterStartStop()
{
    if (hasCoprocessor())
        return;
    applyCounterSwitch();
    m_feedback->refreshThreeDataUI();
}

void StepSyncController::checkEquipmentStepCount()
{
    if (hasCoprocessor())
        return;
    if (UtilDevice::getPairDevices().isEmpty() && PhoneCounterSwitch::isOff())
        m_feedback->showAlert({}, QStringLiteral("无法计步，请开启手机计步或者绑定设备"));
}

bool StepSyncController::changeType(int tag)
{
    if (tag == m_stepCounterType)
        return false;
    m_stepCounterType = tag;
    Settings &settings = Settings::standard();
    settings.setInt(kStepCounterType, tag);
    settings.sync();
    startMobileStepCounting();
    return true;
}

void StepSyncController::loadStepCounterType()
{
    m_stepCounterType = Settings::standard().intValue(kStepCounterType);
}

void StepSyncController::equipmentDataUpdateBegin()
{
    m_feedback->equipmentSyncBegan();
    m_isEquipment = true;
}

void StepSyncController::equipmentDataUpdateDone()
{
    const bool cloud = isCloudBand(memberDeviceType());
    m_feedback->equipmentDataArrived(cloud);
    if (cloud)
        return;
    m_feedback->refreshThreeDataUI();
    equipmentEnded(CloudSyncEnding::Success);
    uploadAction();
}

void StepSyncController::equipmentDataUpdateFailed()
{
    equipmentEnded(CloudSyncEnding::Failed);
}

void StepSyncController::equipmentDataUnchanged()
{
    equipmentEnded(CloudSyncEnding::NoChange);
}

void StepSyncController::equipmentEnded(CloudSyncEnding ending)
{
    // No picture without a running sync: a "done" after an unbinding must not flash success.
    if (!m_isEquipment)
        return;
    if (ending == CloudSyncEnding::NoChange)
        m_feedback->equipmentSyncUnchanged();
    else
        m_feedback->equipmentSyncEnded(ending == CloudSyncEnding::Success);
    m_isEquipment = false;
}

void StepSyncController::bandingDeviceSucceed()
{
    // The device counts from now on: the phone stops at once, not when the Me tab shows again.
    PhoneCounterSwitch::followBoundDevice();
    const QList<UtilDevice::PairDevice> devices = UtilDevice::getPairDevices();
    if (devices.isEmpty() || UtilDevice::isOwnBleDevice(devices.first()))
        return;
    m_isDeleteDevice = false;
    m_feedback->showTodayCount();
    checkXiaoMiOrMisfitBanding();
}

void StepSyncController::deleteDeviceSucceed()
{
    m_feedback->stopCloudUpdate(kMisfit, CloudSyncEnding::NoChange);
    m_feedback->stopCloudUpdate(kXiaomi, CloudSyncEnding::NoChange);
    m_feedback->setSyncResultImages(false);
    m_isDeleteDevice = true;
    m_feedback->queryMotionStepData();
}

void StepSyncController::resetForLogin()
{
    ++m_session;
    m_serviceDaysAsked.clear();
    m_summaryOut = false;
    m_threeDayRequestCount = 0;
    m_summaryBackoff = 0;
    m_isDeleteDevice = false;
}

void StepSyncController::resetFlags()
{
    m_isCheck = false;
    m_isDeleteDevice = false;
    m_isLoadXiaomiOrMisfitDataSecond = false;
    m_isLoadXiaomiOrMisfitRequestSecond = false;
}

#include "moc_stepsynccontroller.cpp"
