#include "walkingviewcontroller.h"

#include "syncfeedback.h"
#include "threesummary.h"
#include "todayrankpanel.h"
#include "walkingpagesview.h"

#include "home/history/sporthistoryviewcontroller.h"
#include "platform/applifecycle.h"
#include "platform/clock.h"
#include "platform/kits/analyticskit.h"
#include "platform/mainqueue.h"
#include "platform/notificationcenter.h"
#include "platform/pedometer.h"
#include "platform/timer.h"
#include "platform/ui/alertview.h"
#include "platform/ui/autoresizing.h"
#include "platform/ui/firstframe.h"
#include "platform/ui/navigationcontroller.h"
#include "shell/app/appdelegate.h"
#include "shell/cache/zrtcacheuntil.h"
#include "shell/models/userinfo.h"
#include "shell/tabbar/gwtabbar.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "steps/counter/stepmanager.h"
#include "steps/device/utildevice.h"
#include "steps/sync/servicedays.h"

#include <algorithm>

namespace {
const QString kPhoneCounting = QStringLiteral("手机计步");
const QString kDeviceCounting = QStringLiteral("设备计步");
} // namespace

WalkingViewController::WalkingViewController(QWidget *parent, HomeAlertPresenter *presenter, const QString &systemVersion)
    : FQBaseViewController(parent)
    , m_stepSync(new StepSyncController(this, this))
    , m_coprocessor(new CoprocessorCollector(this, systemVersion, this))
    , m_requests(new HomeRequests(this, presenter, this))
    , m_presenter(presenter)
    , m_pagesView(new WalkingPagesView(this))
{
    setObjectName(QStringLiteral("WalkingViewController"));
    showPages();
}

WalkingViewController::~WalkingViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    UtilDevice::sharedUtilDevice().stopDataReceive();
}

void WalkingViewController::addObserver(const QString &name, void (WalkingViewController::*handler)())
{
    NotificationCenter::defaultCenter().addObserver(this, name, [this, handler](const Notification &) { (this->*handler)(); });
}

void WalkingViewController::showPages()
{
    // Between the status strip and the tab bar, which lies over the bottom of every tab root.
    const QSize design = Autoresizing::kDesignSize;
    m_pagesView->setGeometry(0, kStatusStripHeight, design.width(), design.height() - kStatusStripHeight - GWTabBar::kHeight);
    Autoresizing::setMask(m_pagesView, Autoresizing::Flags(Autoresizing::FlexibleWidth) | Autoresizing::FlexibleHeight);
    WalkingPagesView *pages = m_pagesView;
    connect(pages, &WalkingPagesView::rankTapped, this, &WalkingViewController::openTodayRank);
    connect(pages, &WalkingPagesView::historyClicked, this, &WalkingViewController::openHistory);
    connect(pages, &WalkingPagesView::messagesClicked, this, &WalkingViewController::openMessages);
    connect(pages, &WalkingPagesView::pageSettled, this,
            [] { AnalyticsKit::instance().event(QStringLiteral("ID_GO_CLICK_MAIN_THREED_DATA_CHANGE")); });

    connect(this, &WalkingViewController::todayLabelsReset, pages, &WalkingPagesView::resetTodayLabels);
    connect(this, &WalkingViewController::layoutRequested, pages, &WalkingPagesView::initializationSetting);
    connect(this, &WalkingViewController::dateChangeRequested, pages, &WalkingPagesView::initializationSetting);
    connect(this, &WalkingViewController::unreadCountChanged, pages, &WalkingPagesView::setUnreadCount);
    connect(this, &WalkingViewController::stepSourceTitleChanged, pages, &WalkingPagesView::setTitle);
    connect(this, &WalkingViewController::rankTextsChanged, pages, [pages](int type, const QString &nums, const QString &rank) {
        pages->rankPanel()->setHalfTexts(type == 2 ? TodayRankPanel::kCompanyTag : TodayRankPanel::kGroupTag, nums, rank);
    });
    connect(this, &WalkingViewController::repeatedSourceNoticeShown, pages, [pages] { pages->healthDataRepetRemindView()->show(); });
    connect(this, &WalkingViewController::todayCountShown, pages, [pages](bool cloudMember) {
        pages->healthDataRepetRemindView()->hide();
        pages->syncFeedback()->showTodayCaption(cloudMember);
    });
    connect(this, &WalkingViewController::stepSourceMarksRequested, pages, [pages](int deviceType) {
        pages->syncFeedback()->showStepSourceMarks(deviceType, !pages->healthDataRepetRemindView()->isHidden());
    });

    SyncFeedback *feedback = pages->syncFeedback();
    connect(this, &WalkingViewController::equipmentSyncStarted, feedback, &SyncFeedback::startEquipmentUpdate);
    connect(this, &WalkingViewController::equipmentSyncStopped, feedback, [feedback](bool success) {
        success ? feedback->equipmentSuccess() : feedback->equipmentFailed();
    });
    connect(this, &WalkingViewController::equipmentSyncStoppedUnchanged, feedback, &SyncFeedback::equipmentNoChange);
    connect(this, &WalkingViewController::syncResultImagesChanged, feedback, &SyncFeedback::setResultImages);
    connect(this, &WalkingViewController::cloudUpdateStarted, feedback, [feedback](int deviceType) {
        deviceType == 10 ? feedback->startMisfitUpdate() : feedback->startXiaoMiUpdate();
    });
    connect(this, &WalkingViewController::cloudUpdateStopped, feedback, [feedback](int deviceType, CloudSyncEnding ending) {
        const bool misfit = deviceType == 10;
        if (ending == CloudSyncEnding::NoChange)
            misfit ? feedback->stopMisfitNoChange() : feedback->stopXiaoMiNoChange();
        else
            misfit ? feedback->stopMisfitUpdateSuccess(ending == CloudSyncEnding::Success)
                   : feedback->stopXiaoMiUpdateSuccess(ending == CloudSyncEnding::Success);
    });
}

void WalkingViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    const bool coprocessor = hasCoprocessor();
    // The coprocessor counts instead: the phone counter stops before any step is shown.
    if (coprocessor) {
        StepManager::sharedManager().stopCounting();
        queryMotionStepData();
    }
    m_stepSync->resetFlags();
    refreshThreeDataUI();
    StepSyncController *sync = m_stepSync;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("pedometerDataWorkingDone"), [sync](const Notification &) { sync->equipmentDataUpdateDone(); });
    center.addObserver(this, QStringLiteral("pedometerDataWorkingBegin"), [sync](const Notification &) { sync->equipmentDataUpdateBegin(); });
    center.addObserver(this, QStringLiteral("pedometerDataWorkingFailed"), [sync](const Notification &) { sync->equipmentDataUpdateFailed(); });
    center.addObserver(this, QStringLiteral("pedometerDataWorkingNoChange"), [sync](const Notification &) { sync->equipmentDataUnchanged(); });
    m_stepSync->checkXiaoMiOrMisfitBanding();
    center.addObserver(this, QStringLiteral("pedometerDeviceBandingSuccess"), [sync](const Notification &) { sync->bandingDeviceSucceed(); });
    addObserver(QStringLiteral("healthKitAuthorized"), &WalkingViewController::queryMotionStepData);
    center.addObserver(this, QStringLiteral("pedometerDeviceDeleteSuccess"), [sync](const Notification &) { sync->deleteDeviceSucceed(); });
    CoprocessorCollector *collector = m_coprocessor;
    center.addObserver(this, QStringLiteral("healthkitDataWorkingDone"), [collector](const Notification &) { collector->healthDataUpdateDone(); });
    addObserver(QStringLiteral("notification_login_success"), &WalkingViewController::loginSuccess);
    addObserver(QStringLiteral("notification_step_change"), &WalkingViewController::stepChanged);
    addObserver(QStringLiteral("notification_date_change"), &WalkingViewController::dateChanged);
    center.addObserver(this, QStringLiteral("MobileStepCounterStartStop"), [sync](const Notification &) { sync->mobileStepCounterStartStop(); });
    m_stepSync->followUploadRequests();
    addObserver(QStringLiteral("UIApplicationWillEnterForegroundNotification"), &WalkingViewController::catchUpPages);

    m_stepSync->loadStepCounterType();
    AppDelegate &app = AppDelegate::instance();
    const auto member = app.userInfo();
    if (member && !coprocessor)
        makeSureCount();

    m_refreshTimer = new Timer(this);
    connect(m_refreshTimer, &Timer::timeout, this, &WalkingViewController::updateDataInTime);
    m_refreshTimer->start(std::chrono::seconds(kTimerSeconds), true);
    m_timer = new Timer(this);
    connect(m_timer, &Timer::timeout, this, &WalkingViewController::timerHandle);
    m_timer->start(std::chrono::seconds(kTimerSeconds), true);
    app.setRefreshTimer(m_refreshTimer);
    app.setTimer(m_timer);
    m_midnightTimer = new Timer(this);
    connect(m_midnightTimer, &Timer::timeout, this, [this] {
        StepManager::sharedManager().noticeDayChange();
        armMidnightTimer();
    });
    // A clock or zone set across midnight changes the day without a midnight or a step.
    connect(m_midnightTimer, &Timer::wallClockChecked, this, [] { StepManager::sharedManager().noticeDayChange(); });
    armMidnightTimer();
    if (!member) {
        m_refreshTimer->pause();
        m_timer->pause();
    }
    loadTodayRankData();
    loadUnReadMessageData();
    // The consent alert covers the home screen: it comes once that screen is on the glass,
    // so the first frame does not wait for the alert's fonts. The member may have gone by then.
    if (member && member->userId() != 0) {
        afterFirstFrame(window(), [self = QPointer<WalkingViewController>(this), userId = member->userId()] {
            const auto now = AppDelegate::instance().userInfo();
            if (self && now && now->userId() == userId)
                self->m_requests->showUserPrivacyAlert();
        });
    }
    // A push the app was launched with is opened once the first screen stands.
    if (!app.remoteNotification().isEmpty())
        app.showRemoteNotification();
    m_stepSync->updateTodayExtension();
    m_stepSync->resumeAwaitedSummary();
}

void WalkingViewController::armMidnightTimer()
{
    m_midnightTimer->startAtTimeOfDay(QTime(0, 0));
}

void WalkingViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    AppDelegate &app = AppDelegate::instance();
    app.setIsShowToash(true);
    m_stepSync->mobileStepCounterStartStop();
    Q_EMIT layoutRequested();
    stepChanged();
    if (!UtilDevice::getPairDevices().isEmpty()) {
        UtilDevice::sharedUtilDevice().startDataReceive();
        setStepSourceTitle(kDeviceCounting);
    }
    // Through the controller: the screen that hid the bar left its wish there, and the bar
    // is drawn from that wish again whenever the stack changes.
    if (GWTabBarController *tabs = GWTabBarController::mainTabBarController())
        tabs->setTabBarHidden(false);
    m_requests->getConfigInfoFromServer();
    resumeAwaitedSummary();
    const auto member = app.userInfo();
    Q_EMIT stepSourceMarksRequested(member ? member->deviceType() : 0);
    AnalyticsKit::instance().event(QStringLiteral("ID_GO_COME_MAIN_PAGE"));
}

void WalkingViewController::loginSuccess()
{
    Q_EMIT todayLabelsReset();
    if (!hasCoprocessor())
        makeSureCount();
    m_requests->resetForLogin();
    m_stepSync->resetForLogin();
    loadUnReadMessageData();
    m_stepSync->loadThreeDayData();
    loadTodayRankData();
    m_requests->showUserPrivacyAlert();
    stopCloudUpdate(10, CloudSyncEnding::NoChange);
    stopCloudUpdate(7, CloudSyncEnding::NoChange);
    setSyncResultImages(false);
    m_stepSync->checkXiaoMiOrMisfitBanding();
}

void WalkingViewController::dateChanged()
{
    Q_EMIT dateChangeRequested();
    refreshThreeDataUI();
    loadUnReadMessageData();
    loadTodayRankData();
    m_stepSync->mobileStepCounterStartStop();
}

void WalkingViewController::updateDataInTime()
{
    loadUnReadMessageData();
    loadTodayRankData();
    // The sport history loads afresh after each refresh, a visit under way too.
    ZRTcacheUntil::shareCaheUntil().emptyHistoryReplies();
}

void WalkingViewController::timerHandle()
{
    m_stepSync->mobileStepCounterStartStop();
}

void WalkingViewController::uploadAction()
{
    m_stepSync->uploadAction();
}

void WalkingViewController::resumeAwaitedSummary()
{
    m_stepSync->resumeAwaitedSummary();
}

void WalkingViewController::makeSureCount()
{
    m_stepSync->makeSureCount();
}

void WalkingViewController::checkEquipmentStepCount()
{
    m_stepSync->checkEquipmentStepCount();
}

void WalkingViewController::checkXiaoMiOrMisfitBanding()
{
    m_stepSync->checkXiaoMiOrMisfitBanding();
}

void WalkingViewController::checkVersion()
{
    m_requests->checkVersion();
}

void WalkingViewController::loadTodayRankData()
{
    m_requests->loadTodayRankData();
}

void WalkingViewController::loadUnReadMessageData()
{
    m_requests->loadUnReadMessageData();
}

void WalkingViewController::queryMotionStepData()
{
    m_coprocessor->queryMotionStepData();
}

void WalkingViewController::refreshThreeDataUI()
{
    const auto member = AppDelegate::instance().userInfo();
    const UtilDevice &store = UtilDevice::sharedUtilDevice();
    const QDateTime now = Clock::current()->now();
    const ThreeSummary today = ThreeSummary::forSteps(store.getTodayTotalNumber(), member.get());
    // The phone counter goes on from the store's total.
    StepManager::sharedManager().setTodayStep(today.pace.toInt());
    // The days the pages' date labels name, by the calendar.
    const auto dayTotal = [&store, &now](int days) {
        return store.getTotalNumberByDate(ServiceDays::storeMomentOfDayBefore(now, days));
    };
    const ThreeSummary yesterday = ThreeSummary::forSteps(dayTotal(1), member.get());
    const ThreeSummary bfYesterday = ThreeSummary::forSteps(dayTotal(2), member.get());
    // Drawn on a later turn, so that several refreshes in a row draw in order.
    MainQueue::async(m_pagesView, [view = m_pagesView, today, yesterday, bfYesterday] {
        view->showSummaries(today, yesterday, bfYesterday);
    });
    Q_EMIT refreshThreeDataRequested();
    m_stepSync->updateTodayExtension();
}

void WalkingViewController::stepChanged()
{
    if (hasCoprocessor())
        return;
    m_stepSync->updateTodayExtension();
    setStepSourceTitle(kPhoneCounting);
    // In the background nobody sees the pages: they catch up when the app comes back.
    if (AppLifecycle::instance().state() == AppLifecycle::State::Background) {
        m_pagesBehind = true;
        return;
    }
    m_pagesView->stepChanged(StepManager::sharedManager());
    Q_EMIT stepChangeRequested();
}

void WalkingViewController::catchUpPages()
{
    if (!m_pagesBehind)
        return;
    m_pagesBehind = false;
    m_pagesView->catchUp(StepManager::sharedManager());
    Q_EMIT stepChangeRequested();
}

void WalkingViewController::finishReadWithUnReadMessage(int count)
{
    setUnreadCount(count);
}

void WalkingViewController::refreshTodayRankData()
{
    loadTodayRankData();
}

void WalkingViewController::finishHealthGoSetBtnClicked()
{
    m_coprocessor->finishHealthGoSetBtnClicked();
}

void WalkingViewController::finishHealthIgnoreBtnClicked()
{
    m_coprocessor->finishHealthIgnoreBtnClicked();
}

void WalkingViewController::setSyncResultImages(bool present)
{
    Q_EMIT syncResultImagesChanged(present);
}

void WalkingViewController::setStepSourceTitle(const QString &title)
{
    if (m_stepSourceTitle == title)
        return;
    m_stepSourceTitle = title;
    Q_EMIT stepSourceTitleChanged(title);
}

void WalkingViewController::showPhoneCounterTitle()
{
    setStepSourceTitle(kPhoneCounting);
}

void WalkingViewController::startCloudUpdate(int deviceType)
{
    Q_EMIT cloudUpdateStarted(deviceType);
}

void WalkingViewController::stopCloudUpdate(int deviceType, CloudSyncEnding ending)
{
    Q_EMIT cloudUpdateStopped(deviceType, ending);
}

void WalkingViewController::equipmentSyncBegan()
{
    setStepSourceTitle(kDeviceCounting);
    Q_EMIT equipmentSyncStarted();
}

void WalkingViewController::equipmentSyncEnded(bool success)
{
    Q_EMIT equipmentSyncStopped(success);
}

void WalkingViewController::equipmentSyncUnchanged()
{
    Q_EMIT equipmentSyncStoppedUnchanged();
}

void WalkingViewController::equipmentDataArrived(bool cloudMember)
{
    Q_EMIT todayCountShown(cloudMember);
}

void WalkingViewController::showTodayCount()
{
    const auto member = AppDelegate::instance().userInfo();
    const int type = member ? member->deviceType() : 0;
    Q_EMIT todayCountShown(type == 7 || type == 10);
}

void WalkingViewController::motionCollectionAsked(bool cloudMember)
{
    Q_EMIT todayCountShown(cloudMember);
}

void WalkingViewController::showRepeatedSourceNotice()
{
    Q_EMIT repeatedSourceNoticeShown();
}

void WalkingViewController::showAlert(const QString &title, const QString &message)
{
    HomeAlertPresenter real;
    HomeAlertPresenter &presenter = m_presenter ? *m_presenter : real;
    presenter.present({HomeAlertPresenter::Kind::System, 0, title, message, QStringLiteral("确定"), {}}, [](int) {});
}

void WalkingViewController::showNetworkNotAvailable()
{
    FQBaseViewController::showNetworkNotAvailable();
}

void WalkingViewController::showToast(const QString &text)
{
    FQBaseViewController::showToast(text);
}

void WalkingViewController::showHealthReminder()
{
    ZRTHealthRemindView::showWithType(0, this);
}

void WalkingViewController::dismissHealthReminders()
{
    ZRTHealthRemindView::dissmiss();
}

void WalkingViewController::setUnreadCount(int count)
{
    m_unreadCount = count;
    Q_EMIT unreadCountChanged(count);
}

void WalkingViewController::setRankTexts(int type, const QString &nums, const QString &rank)
{
    Q_EMIT rankTextsChanged(type, nums, rank);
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
    push(new TodayRankViewController(company ? 2 : 1,
                                     company ? m_requests->todayCompanyModel() : m_requests->todayGroupModel(), this));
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
