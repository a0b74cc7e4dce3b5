// The application delegate's launch sequence, lifecycle, tab gate, login success and
// forced re-login. Its member state lives in appdelegate.cpp.
#include "appdelegate.h"

#include "devicenametable.h"
#include "zrtonline.h"

#include "community/feed/communityviewcontroller.h"
#include "competitions/list/competitionsviewcontroller.h"
#include "home/walking/walkingviewcontroller.h"
#include "me/tab/meviewcontroller.h"
#include "platform/applifecycle.h"
#include "platform/audiosession.h"
#include "platform/config.h"
#include "platform/device.h"
#include "platform/documents.h"
#include "platform/kits/analyticskit.h"
#include "platform/kits/feedbackkit.h"
#include "platform/kits/misfitcloudkit.h"
#include "platform/kits/sharekit.h"
#include "platform/mainqueue.h"
#include "platform/notificationcenter.h"
#include "platform/pedometer.h"
#include "platform/settings.h"
#include "platform/timer.h"
#include "platform/uithread.h"
#include "platform/ui/alertview.h"
#include "platform/ui/firstframe.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/phonestyle.h"
#include "platform/ui/toast.h"
#include "platform/ui/window.h"
#include "shell/client/apiclient.h"
#include "shell/globaldata/fqglobaldata.h"
#include "shell/login/loginviewcontroller.h"
#include "shell/models/userinfo.h"
#include "shell/services/pedometerrecordfile.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "shell/ui/advertview.h"
#include "shell/util/util.h"
#include "steps/cloud/jibuqimangager.h"
#include "steps/cloud/misfitmanager.h"
#include "steps/cloud/xiaomimanager.h"
#include "steps/counter/phonecounterswitch.h"
#include "steps/counter/stepmanager.h"
#include "steps/device/utildevice.h"

#include <QCoreApplication>

using namespace std::chrono_literals;

namespace {

const QString kLoginAgain = QStringLiteral("notification_loginAgain");
// Far longer than any first frame takes.
constexpr std::chrono::seconds kLaunchRequestsHeldAtMost{1};
const QString kOtherDeviceMessage = QStringLiteral("该账号已在其他设备登录");

bool hasMotionCoprocessor()
{
    return Pedometer::instance().isStepCountingAvailable();
}

QString shortVersion()
{
    return QCoreApplication::applicationVersion();
}

void pauseTimer(Timer *timer)
{
    if (timer)
        timer->pause();
}

void fireTimerNow(Timer *timer)
{
    if (timer)
        timer->fireDateNow();
}

} // namespace

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate()
{
    // At process exit the application object may be gone already, and widgets cannot
    // be destroyed without it: the window is then left to the operating system.
    if (!QCoreApplication::instance())
        (void)m_window.release();
}

bool AppDelegate::didFinishLaunching(const QVariantMap &launchOptions)
{
    // What the launch stores reaches the disk once the first frame is on screen: each
    // settings file is then written once, not once for each step that changes it. What it
    // asks of the service leaves then too, in the order it was asked, and the phone counter
    // starts then.
    Settings::holdWrites();
    APIClient::sharedClient()->holdRequests();
    StepManager::sharedManager().holdStarts();
    AppLifecycle &application = AppLifecycle::instance();
    isOpenBackgroundFetch();
    application.setMinimumBackgroundFetchInterval(AppLifecycle::BackgroundFetchIntervalMinimum);
    m_deviceToken = QStringLiteral("");

    if (!launchOptions.isEmpty()) {
        m_remoteNotification = launchOptions.value(QStringLiteral("remoteNotification")).toMap();
        if (m_remoteNotification.value(QStringLiteral("type")).toString().isEmpty())
            m_remoteNotification.clear();
    }

    Util::lanchInitOnceUserDefalut();
    // The phone counts unless a device is bound, whatever an older version left switched.
    PhoneCounterSwitch::followBoundDevice();
    application.setStatusBarStyle(AppLifecycle::StatusBarStyle::LightContent);

    installUncaughtExceptionHandler();
    uploadCrashLog();

    const auto devices = UtilDevice::getPairDevices();
    if (!devices.isEmpty() && UtilDevice::isOwnBleDevice(devices.first()))
        UtilDevice::sharedUtilDevice().initVandrySDK();
    initMisfit();

    initKits(launchOptions);
    setIphoneType(platform());
    AnalyticsKit &analytics = AnalyticsKit::instance();
    analytics.start(Config::instance().value(QStringLiteral("kits/analyticsAppKey")), 6, shortVersion());
    analytics.updateOnlineConfig();

    buildWindow();
    afterFirstFrame(m_window.get(), [] {
        Settings::releaseWrites();
        APIClient::sharedClient()->releaseRequests();
        StepManager::sharedManager().releaseStarts();
    });
    // A window that is never painted (the app started in the background) does not keep the
    // requests or the counter waiting.
    Timer::singleShot(kLaunchRequestsHeldAtMost, this, [] {
        APIClient::sharedClient()->releaseRequests();
        StepManager::sharedManager().releaseStarts();
    });

    NotificationCenter::defaultCenter().addObserver(this, kLoginAgain,
                                                    [this](const Notification &n) { loginAgain(n); });

    // Members signed in by a version older than 2.0.0 sign in again.
    Settings &settings = Settings::standard();
    const QString oldVersion = settings.stringValue(QStringLiteral("oldVersion"));
    if (!oldVersion.isEmpty() && ZRTOnline::compareVersions(oldVersion, QStringLiteral("1.9.9")) <= 0)
        setUserInfo(nullptr);
    login();

    if (hasMotionCoprocessor() && settings.contains(QStringLiteral("launchHealthKit")))
        m_isFirstLaunch = true;
    settings.setInt(QStringLiteral("launchHealthKit"), 1);
    settings.sync();
    initTimer();

    if (userInfo())
        AdvertView::showAdvertView();
    if (!ZRTOnline::AppISInReview()) {
        if (WalkingViewController *walking = walkingViewController())
            walking->checkVersion();
    }
    return true;
}

bool AppDelegate::isOpenBackgroundFetch()
{
    if (AppLifecycle::instance().backgroundRefreshStatus() == AppLifecycle::BackgroundRefreshStatus::Available)
        return true;
    auto *alert = new AlertView(QString(),
                                QStringLiteral("您没有开启后台刷新，请在 设置->通用->应用程序后台刷新 中开启."),
                                QStringLiteral("确定"));
    // No window exists yet at launch: the alert waits for the key window.
    MainQueue::async(alert, [alert] {
        if (!alert->showOn())
            alert->deleteLater();
    });
    return false;
}

void AppDelegate::initMisfit()
{
    MisfitManager &misfit = MisfitManager::sharedMisfitManager();
    misfit.isMisfitAppInstalled();
    if (misfit.isConnectedMisfit())
        misfit.getProfileUserInfo();
}

void AppDelegate::initKits(const QVariantMap &launchOptions)
{
    const Config &config = Config::instance();
    const QString appKey = config.value(QStringLiteral("kits/analyticsAppKey"));
    ShareKit::instance().setAppKey(appKey);
    FeedbackKit::instance().setAppKey(appKey);
    initPushService(launchOptions);
    ShareKit::instance().setWXAppId(config.value(QStringLiteral("kits/wechatAppId")),
                                    config.value(QStringLiteral("kits/wechatAppSecret")),
                                    config.webHost() + QLatin1Char('/'));
    // A dev setting: the cloud kits answer by themselves, so a cloud binding runs against the dev service.
    const bool kitsAnswer = config.value(QStringLiteral("kits/cloudKitsAnswer")) == QLatin1String("true");
    MisfitCloudKit::instance().setAnswersByItself(kitsAnswer);
    XiaomiAccountKit::setAnswersByItself(kitsAnswer);
    ShareKit::instance().setDevSharing(config.value(QStringLiteral("kits/devShare")) == QLatin1String("true"));
}

void AppDelegate::initTimer()
{
    if (hasMotionCoprocessor())
        return;
    // Errors are ignored: the counter then simply stops in the background.
    AudioSession &session = AudioSession::instance();
    session.setCategory(QStringLiteral("playback"));
    session.setActive(true);
}

void AppDelegate::buildWindow()
{
    // The style comes before the first widget: set later, it polishes every screen built so
    // far a second time, style sheets and all.
    PhoneStyle::install();
    const QList<ViewController *> roots = m_tabRootsFactory
        ? m_tabRootsFactory()
        : QList<ViewController *>{new WalkingViewController, new CompetitionsViewController, new CommunityViewController,
                                  new MeViewController};
    QList<ViewController *> navigationControllers;
    for (ViewController *root : roots)
        navigationControllers << new NavigationController(root, nullptr, NavigationController::Bar::Hidden);
    auto *tabBar = new GWTabBarController;
    tabBar->setViewControllers(navigationControllers);
    m_tabBarController = tabBar;

    m_window = std::make_unique<Window>();
    auto *root = new NavigationController(tabBar, nullptr, NavigationController::Bar::Hidden);
    m_navigationController = root;
    m_window->setRootViewController(root);
    m_window->makeKeyAndVisible();
    tabBar->setDelegate(this);
}

NavigationController *AppDelegate::navigationController() const
{
    return m_navigationController;
}

GWTabBarController *AppDelegate::tabBarController() const
{
    return m_tabBarController;
}

WalkingViewController *AppDelegate::walkingViewController() const
{
    if (!m_tabBarController || m_tabBarController->viewControllers().isEmpty())
        return nullptr;
    auto *nav = qobject_cast<NavigationController *>(m_tabBarController->viewControllers().first());
    if (!nav || nav->viewControllers().isEmpty())
        return nullptr;
    return qobject_cast<WalkingViewController *>(nav->viewControllers().first());
}

QString AppDelegate::platform() const
{
    return marketingName(Device::hardwareModel());
}

void AppDelegate::applicationDidBecomeActive()
{
    Settings::group().setWriteGap(Settings::kGroupWriteGapInFront);
    fireTimerNow(m_refreshTimer);
    if (const auto member = userInfo()) {
        refreshUserData();
        if (hasMotionCoprocessor() && m_isFirstLaunch) {
            m_isFirstLaunch = false;
            NotificationCenter::defaultCenter().post(QStringLiteral("healthKitAuthorized"));
        }
        if (!member->vcode().isNull()) {
            WalkingViewController *walking = walkingViewController();
            if (walking && !ZRTOnline::AppISInReview() && m_isFirstBeActive)
                walking->checkVersion();
            if (walking && m_isFirstBeActive)
                walking->checkXiaoMiOrMisfitBanding();
        }
        m_isFirstBeActive = true;
    }
    MisfitManager::sharedMisfitManager().handleDidBecomeActive();
}

void AppDelegate::applicationWillResignActive()
{
    // Out of front the widget may be on screen: it gets the count now and every gap after.
    Settings::group().setWriteGap(Settings::kGroupWriteGap);
    Settings::writeWaiting();
}

void AppDelegate::refreshUserData()
{
    WalkingViewController *walking = walkingViewController();
    if (!walking)
        return;
    if (!hasMotionCoprocessor())
        walking->uploadAction();
    walking->resumeAwaitedSummary();
    walking->loadTodayRankData();
    walking->checkEquipmentStepCount();
}

void AppDelegate::loadUserFavorites()
{
    if (userInfo())
        FQGlobalData::sharedInstance().loadFavoriteSports();
}

void AppDelegate::applicationDidEnterBackground()
{
    Settings::releaseWrites(); // a start that never showed a frame writes before it rests
    Settings::writeWaiting(); // the widget shows the count the member left with
    if (hasMotionCoprocessor())
        m_isFirstLaunch = true;
    fireTimerNow(m_timer);
    pauseTimer(m_refreshTimer);
    if (!hasMotionCoprocessor() && m_backgroundTask == AppLifecycle::InvalidBackgroundTask) {
        m_backgroundTask = AppLifecycle::instance().beginBackgroundTask([this] {
            MainQueue::async(this, [this] { endBackgroundTask(); });
        });
    }
}

void AppDelegate::endBackgroundTask()
{
    AppLifecycle::instance().endBackgroundTask(m_backgroundTask);
    m_backgroundTask = AppLifecycle::InvalidBackgroundTask;
}

void AppDelegate::applicationWillTerminate()
{
    Settings::releaseWrites();
    Settings::writeWaiting();
    UtilDevice::sharedUtilDevice().savePedometerDataFile();
}

void AppDelegate::performFetch(std::function<void(FetchResult)> completion)
{
    if (completion)
        completion(FetchResult::NewData);
}

NavigationController *AppDelegate::makeLoginScreen(int toTabIndex, bool isLaunch)
{
    auto *login = new LoginViewController;
    login->setToTabIndex(toTabIndex);
    login->setIsLaunch(isLaunch);
    return new NavigationController(login, nullptr, NavigationController::Bar::Hidden);
}

void AppDelegate::login()
{
    if (userInfo())
        return;
    MainQueue::async(this, [this] {
        ViewController *root = m_window ? m_window->rootViewController() : nullptr;
        if (!root || userInfo())
            return;
        NavigationController *nav = makeLoginScreen(0, true);
        // Refused while a login screen (or any screen) is presented: one login screen at a time.
        if (!root->presentViewController(nav, true))
            delete nav;
    });
}

void AppDelegate::showLogin(bool animated, int tabIndex)
{
    setUserInfo(nullptr);
    ViewController *root = m_window ? m_window->rootViewController() : nullptr;
    if (root) {
        NavigationController *nav = makeLoginScreen(tabIndex, false);
        if (!root->presentViewController(nav, animated))
            delete nav;
    }
    NotificationCenter::defaultCenter().post(QStringLiteral("notification_sign_out"));
}

void AppDelegate::tabbarController(GWTabBarController *controller, int index)
{
    AnalyticsKit::instance().event(QStringLiteral("ID_GO_CLICK_MAIN_TAB_CHANGE"));
    if (userInfo())
        return;
    if (controller)
        controller->setSelectedIndex(0);
    showLogin(true, index);
}

void AppDelegate::loginSuccess()
{
    Util::initRemoteNotificationUserdefault();
    Settings &settings = Settings::standard();
    settings.setString(QStringLiteral("oldVersion"), shortVersion());
    settings.sync();
    setIphoneType(platform());

    const auto member = userInfo();
    // The steps counted on the login screen are nobody's; the store waits for this member's summary.
    if (member) {
        UtilDevice::sharedUtilDevice().memberSignedIn(member->userId());
        StepManager::sharedManager().setTodayStep(0);
    }
    switch (member ? member->deviceType() : 0) {
    case 3:
        JibuqiMangager::sharedJibuqiMangager().saveJibuqiDeviceLogin();
        break;
    case 10:
        MisfitManager::sharedMisfitManager().saveMisfitDeviceLogin();
        break;
    case 7:
        XiaomiManager::sharedXiaomiManager().saveXiaomiDeviceLogin();
        break;
    default:
        break;
    }
    // The member's cloud band is recorded by now: the phone counts unless a device is bound,
    // whatever the member before had bound or switched.
    PhoneCounterSwitch::followBoundDevice();
    NotificationCenter::defaultCenter().post(QStringLiteral("notification_login_success"));
    Documents::remove(PedometerRecordFile::fileName());
    uploadPushDeviceToken();
    fireTimerNow(m_refreshTimer);
    fireTimerNow(m_timer);
    if (ViewController *root = m_window ? m_window->rootViewController() : nullptr)
        root->dismissViewController(true);
    AdvertView::showAdvertView();
}

void AppDelegate::loginAgain(const Notification &notification)
{
    UiThread::check(Q_FUNC_INFO);
    pauseTimer(m_refreshTimer);
    pauseTimer(m_timer);
    // What the member walked and the service has not accepted waits for their next sign-in.
    if (const auto member = userInfo())
        UtilDevice::sharedUtilDevice().keepUnsentSteps(member->userId());
    setUserInfo(nullptr);
    UtilDevice::sharedUtilDevice().deletePedometerDataFile();
    StepManager::sharedManager().setTodayStep(0);
    // The cloud-band links post without a message: then there is nothing to show.
    const QString message = notification.object.toString();
    if (!message.isEmpty() && message != kOtherDeviceMessage)
        Toast::showText(message, 2s, m_window.get());
    login();
}

void AppDelegate::resetLifecycle()
{
    Settings::releaseWrites();
    NotificationCenter::defaultCenter().removeObserver(this);
    m_window.reset();
    m_timer.clear();
    m_refreshTimer.clear();
    m_isFirstLaunch = false;
    m_isFirstBeActive = false;
    m_backgroundTask = AppLifecycle::InvalidBackgroundTask;
    m_userInfo.reset();
    m_staleArchive = false;
    m_remoteNotification.clear();
    m_notificationInfo.clear();
    StepManager::sharedManager().dropHeldStart();
}
