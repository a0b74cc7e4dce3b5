#include "walkingviewcontroller.h"

#include "threesummary.h"
#include "todayrankpanel.h"
#include "walkingpagesview.h"

#include "home/history/sporthistoryviewcontroller.h"
#include "platform/clock.h"
#include "platform/kits/analyticskit.h"
#include "platform/mainqueue.h"
#include "platform/notificationcenter.h"
#include "platform/pedometer.h"
#include "platform/settings.h"
#include "platform/timer.h"
#include "platform/ui/alertview.h"
#include "platform/ui/autoresizing.h"
#include "platform/ui/navigationcontroller.h"
#include "shell/app/appdelegate.h"
#include "shell/cache/zrtcacheuntil.h"
#include "shell/client/apiclient.h"
#include "shell/client/fieldcipher.h"
#include "shell/client/nullreplace.h"
#include "shell/client/responsestate.h"
#include "shell/models/userinfo.h"
#include "shell/tabbar/gwtabbar.h"
#include "steps/counter/stepmanager.h"
#include "steps/device/utildevice.h"

using namespace std::chrono_literals;

namespace {
const QString kUploadDateOnce = QStringLiteral("uploadDateOnce");
const QString kGetXiaoMiOrMisfit = QStringLiteral("getXiaoMiOrMisfit");
const QString kUpdateTime = QStringLiteral("updateTime");

/// True when the moment stored under @p key lies less than @p seconds ago.
/// A missing moment counts as long ago.
bool isRecent(const QString &key, qint64 seconds)
{
    const QDateTime last = Settings::standard().dateValue(key);
    const QDateTime now = Clock::current()->now();
    return last.isValid() && last <= now && last.secsTo(now) < seconds;
}

/// As isRecent(); when not recent, now is stored under @p key.
bool debounced(const QString &key, qint64 seconds)
{
    if (isRecent(key, seconds))
        return true;
    Settings &settings = Settings::standard();
    settings.setDate(key, Clock::current()->now());
    settings.sync();
    return false;
}

QString userIdText(const UserInfo &member)
{
    return QString::number(member.userId());
}
} // namespace

WalkingViewController::WalkingViewController(QWidget *parent)
    : FQBaseViewController(parent)
    , m_pagesView(new WalkingPagesView(this))
{
    setObjectName(QStringLiteral("WalkingViewController"));
    // Between the status strip and the tab bar, which lies over the bottom of every tab root.
    const QSize design = Autoresizing::kDesignSize;
    m_pagesView->setGeometry(0, kStatusStripHeight, design.width(), design.height() - kStatusStripHeight - GWTabBar::kHeight);
    Autoresizing::setMask(m_pagesView, Autoresizing::Flags(Autoresizing::FlexibleWidth) | Autoresizing::FlexibleHeight);
    connect(m_pagesView, &WalkingPagesView::rankTapped, this, &WalkingViewController::openTodayRank);
    connect(m_pagesView, &WalkingPagesView::historyClicked, this, &WalkingViewController::openHistory);
    connect(m_pagesView, &WalkingPagesView::messagesClicked, this, &WalkingViewController::openMessages);
    connect(m_pagesView, &WalkingPagesView::pageSettled, this,
            [] { AnalyticsKit::instance().event(QStringLiteral("ID_GO_CLICK_MAIN_THREED_DATA_CHANGE")); });
}

WalkingViewController::~WalkingViewController() = default;

void WalkingViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    const bool coprocessor = Pedometer::instance().isStepCountingAvailable();
    if (coprocessor)
        StepManager::sharedManager().stopCounting();
    refreshThreeDataUI();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("notification_login_success"), [this](const Notification &) { loginSuccess(); });
    center.addObserver(this, QStringLiteral("healthKitAuthorized"), [this](const Notification &) { queryMotionStepData(); });
    center.addObserver(this, QStringLiteral("notification_upload_pedometer_data"),
                       [this](const Notification &) { uploadPedometerData(); });

    if (AppDelegate::instance().userInfo() && !coprocessor)
        makeSureCount();

    m_refreshTimer = new Timer(this);
    connect(m_refreshTimer, &Timer::timeout, this, &WalkingViewController::updateDataInTime);
    m_refreshTimer->start(std::chrono::seconds(kTimerSeconds), true);
    m_timer = new Timer(this);
    connect(m_timer, &Timer::timeout, this, &WalkingViewController::timerHandle);
    m_timer->start(std::chrono::seconds(kTimerSeconds), true);
    AppDelegate::instance().setRefreshTimer(m_refreshTimer);
    AppDelegate::instance().setTimer(m_timer);
    if (!AppDelegate::instance().userInfo()) {
        m_refreshTimer->pause();
        m_timer->pause();
    }
    // A push the app was launched with is opened once the first screen stands.
    if (!AppDelegate::instance().remoteNotification().isEmpty())
        AppDelegate::instance().showRemoteNotification();
}

void WalkingViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    AppDelegate::instance().setIsShowToash(true);
    m_pagesView->initializationSetting();
    stepChanged();
}

void WalkingViewController::uploadAction()
{
    if (debounced(kUploadDateOnce, 1))
        return;
    const auto member = AppDelegate::instance().userInfo();
    if (!member)
        return;
    const QString paces = UtilDevice::sharedUtilDevice().getPedometerDataForServer();
    const QVariantMap fields{{QStringLiteral("func"), QStringLiteral("upload_pace")},
                             {QStringLiteral("user_id"), userIdText(*member)},
                             {QStringLiteral("vcode"), member->vcode()},
                             {QStringLiteral("paces"), encryptField(paces)},
                             {QStringLiteral("device"), QStringLiteral("1")}};
    APIClient::sharedClient()->requestPath(
        {}, fields,
        [paces](const ReplyValue &reply) {
            if (intForKey(reply, QStringLiteral("code")) == 1)
                AppDelegate::instance().setUpDataString(paces);
        },
        [this](const APIError &) { showNetworkNotAvailable(); }, this);
}

void WalkingViewController::uploadPedometerData()
{
    uploadAction();
}

void WalkingViewController::startMobileStepCounting()
{
    if (Pedometer::instance().isStepCountingAvailable())
        return;
    if (Settings::standard().boolValue(QStringLiteral("mobileStepCounterOff")))
        StepManager::sharedManager().stopCounting();
    else
        StepManager::sharedManager().startCounting();
}

void WalkingViewController::makeSureCount()
{
    startMobileStepCounting();
}

void WalkingViewController::checkEquipmentStepCount()
{
    if (Pedometer::instance().isStepCountingAvailable())
        return;
    if (UtilDevice::getPairDevices().isEmpty() && Settings::standard().boolValue(QStringLiteral("mobileStepCounterOff")))
        AlertView::showMessage({}, QStringLiteral("无法计步，请开启手机计步或者绑定设备"), QStringLiteral("确定"));
}

void WalkingViewController::checkXiaoMiOrMisfitBanding()
{
    if (debounced(kGetXiaoMiOrMisfit, 5))
        return;
    const auto member = AppDelegate::instance().userInfo();
    if (!member)
        return;
    const int type = member->deviceType();
    if (type == 3 || type == 7 || type == 10)
        Q_EMIT cloudRefreshStarted(type);
}

void WalkingViewController::checkVersion()
{
    // "updateTime" is written only when the member takes an update, so a declined offer comes back.
    if (isRecent(kUpdateTime, 86400))
        return;
    const auto member = AppDelegate::instance().userInfo();
    if (!member || member->vcode().isEmpty())
        return;
    const QVariantMap fields{{QStringLiteral("func"), QStringLiteral("check")},
                             {QStringLiteral("user_id"), userIdText(*member)},
                             {QStringLiteral("vcode"), member->vcode()},
                             {QStringLiteral("type"), QStringLiteral("1")}};
    APIClient::sharedClient()->requestPath({}, fields, [](const ReplyValue &) {}, [](const APIError &) {}, this);
}

void WalkingViewController::loadTodayRankData()
{
    const auto member = AppDelegate::instance().userInfo();
    if (!member)
        return;
    const QVariantMap fields{{QStringLiteral("func"), QStringLiteral("today_rank")},
                             {QStringLiteral("user_id"), userIdText(*member)},
                             {QStringLiteral("vcode"), member->vcode()},
                             {QStringLiteral("params"), QString()}};
    APIClient::sharedClient()->requestPath(
        {}, fields,
        [this](const ReplyValue &reply) {
            if (ResponseState::responseStateWithDic(reply).isSuccess()) {
                m_todayRankRequestCount = 0;
                m_todayRank = objectForKeyNotNull(reply, QStringLiteral("info")).toJsonValue();
            } else if (m_todayRankRequestCount < kRankRetries) {
                ++m_todayRankRequestCount;
                loadTodayRankData();
            }
        },
        [this](const APIError &) { showNetworkNotAvailable(); }, this);
}

void WalkingViewController::updateDataInTime()
{
    loadTodayRankData();
    ZRTcacheUntil &caches = ZRTcacheUntil::shareCaheUntil();
    caches.writeObject(QVariantMap(), QStringLiteral("sportWeek.plist"));
    caches.writeObject(QVariantMap(), QStringLiteral("sportMonth.plist"));
}

void WalkingViewController::timerHandle()
{
}

void WalkingViewController::queryMotionStepData()
{
    Q_EMIT motionStepQueryRequested();
}

void WalkingViewController::loginSuccess()
{
    m_pagesView->resetTodayLabels();
    if (!Pedometer::instance().isStepCountingAvailable())
        makeSureCount();
    m_todayRankRequestCount = 0;
    loadTodayRankData();
}

void WalkingViewController::refreshThreeDataUI()
{
    const auto member = AppDelegate::instance().userInfo();
    const UtilDevice &store = UtilDevice::sharedUtilDevice();
    const QDateTime now = Clock::current()->now();
    const ThreeSummary today = ThreeSummary::forSteps(store.getTodayTotalNumber(), member.get());
    // The phone counter goes on from the store's total.
    StepManager::sharedManager().setTodayStep(today.pace.toInt());
    const ThreeSummary yesterday = ThreeSummary::forSteps(store.getTotalNumberByDate(now.addSecs(-57600)), member.get());
    const ThreeSummary bfYesterday = ThreeSummary::forSteps(store.getTotalNumberByDate(now.addSecs(-144000)), member.get());
    // Drawn on a later turn, so that several refreshes in a row draw in order.
    MainQueue::async(m_pagesView, [view = m_pagesView, today, yesterday, bfYesterday] {
        view->showSummaries(today, yesterday, bfYesterday);
    });
}

void WalkingViewController::stepChanged()
{
    if (Pedometer::instance().isStepCountingAvailable())
        return;
    m_pagesView->setTitle(QStringLiteral("手机计步"));
    m_pagesView->stepChanged(StepManager::sharedManager());
}

void WalkingViewController::setTodayRankModel(int tag, const TodayRankSummaryModel &model)
{
    (tag == TodayRankPanel::kCompanyTag ? m_todayCompanyModel : m_todayGroupModel) = model;
}

void WalkingViewController::finishReadWithUnReadMessage(int count)
{
    m_pagesView->setUnreadCount(count);
}

void WalkingViewController::refreshTodayRankData()
{
    loadTodayRankData();
}

void WalkingViewController::push(ViewController *vc)
{
    if (NavigationController *navigation = navigationController())
        navigation->pushViewController(vc, true);
    else
        vc->deleteLater();
}

void WalkingViewController::openTodayRank(int tag)
{
    const bool company = tag == TodayRankPanel::kCompanyTag;
    AnalyticsKit::instance().event(company ? QStringLiteral("ID_GO_CLICK_TODAY_COMPANY_RANK_ITEM")
                                           : QStringLiteral("ID_GO_CLICK_TODAY_GROUP_RANK_ITEM"));
    auto *rank = new TodayRankViewController(company ? 2 : 1, company ? m_todayCompanyModel : m_todayGroupModel, this);
    push(rank);
}

void WalkingViewController::openHistory()
{
    if (!AppDelegate::instance().userInfo()) {
        AppDelegate::instance().showLogin(false, 0);
        return;
    }
    push(new SportHistoryViewController);
}

void WalkingViewController::openMessages()
{
    if (!AppDelegate::instance().userInfo())
        return;
    auto *messages = new MessageViewController;
    messages->setDelegate(this);
    push(messages);
}

#include "moc_walkingviewcontroller.cpp"
