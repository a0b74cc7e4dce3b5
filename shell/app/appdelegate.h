#pragma once

#include "platform/applifecycle.h"
#include "platform/timer.h"
#include "shell/tabbar/gwtabbarcontroller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class NavigationController;
class UserInfo;
class ViewController;
class WalkingViewController;
class Window;
struct Notification;

/// The application's root object, reached everywhere through instance(): it holds the
/// signed-in member and the small process-wide state other parts read (push token,
/// device marketing name, launch push payload, last accepted step data), runs the
/// launch sequence and the lifecycle, owns the window and the tab bar controller,
/// closes the tabs to visitors, and takes login success and forced re-login.
class AppDelegate final : public QObject, public ApplicationDelegate, public GWTabBarControllerDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)
public:
    static AppDelegate &instance();

    /// The signed-in member, or nullptr when nobody is signed in. When none is in memory
    /// the archive "user_info.plist" is read back (a missing or unreadable one: nobody).
    std::shared_ptr<UserInfo> userInfo();
    /// Stores the member (after every change of it): keeps it in memory, archives it
    /// (nullptr removes the archive) and writes its deviceType (0 for nobody) to the
    /// widget's shared settings. False when the archive or settings could not be written.
    /// Signing out holds even when the archive cannot be removed: it is emptied instead,
    /// and while neither works it is not read back (and removing it is tried again).
    bool setUserInfo(std::shared_ptr<UserInfo> userInfo);

    /// The push token as hexadecimal text; "" until one is delivered.
    QString deviceToken() const { return m_deviceToken; }
    void setDeviceToken(const QString &token) { m_deviceToken = token; }
    /// The device's marketing name, sent with every request as "phone_model".
    QString iphoneType() const { return m_iphoneType; }
    void setIphoneType(const QString &type);
    /// The push payload the app was launched with (empty when none).
    QVariantMap remoteNotification() const { return m_remoteNotification; }
    void setRemoteNotification(const QVariantMap &payload) { m_remoteNotification = payload; }
    /// The compact JSON text of the last day map the service accepted.
    QString upDataString() const { return m_upDataString; }
    void setUpDataString(const QString &text) { m_upDataString = text; }
    /// The last push payload shown as an alert.
    QVariantMap notificationInfo() const { return m_notificationInfo; }
    void setNotificationInfo(const QVariantMap &payload) { m_notificationInfo = payload; }
    /// Set by the walking home screen each time it comes on screen.
    bool isShowToash() const { return m_isShowToash; }
    void setIsShowToash(bool show) { m_isShowToash = show; }

    // --- Lifecycle -------------------------------------------------------------------
    /// The launch sequence; the window shows the four-tab shell when it returns.
    bool didFinishLaunching(const QVariantMap &launchOptions) override;
    void applicationDidBecomeActive() override;
    void applicationWillResignActive() override;
    void applicationDidEnterBackground() override;
    void applicationWillTerminate() override;
    /// Completes at once with new data and does no work.
    void performFetch(std::function<void(FetchResult)> completion) override;

    /// Presents the login screen, on a later main-queue pass, when nobody is signed in.
    void login();
    /// Signs out and presents at once a login screen that opens tab @p tabIndex after login.
    void showLogin(bool animated, int tabIndex);
    /// Called by the login screen after it stored the new member.
    void loginSuccess();
    /// Forced re-login: the observer of "notification_loginAgain" (object: the service's
    /// message text, or none).
    void loginAgain(const Notification &notification);
    /// The signed-in part of activation: upload (without a coprocessor), today's rank, step-source check.
    void refreshUserData();
    /// For a signed-in member, asks the global lookup data to load the favourite sports.
    void loadUserFavorites();
    /// The tab gate: reported by the tab bar controller after a tab was chosen.
    void tabbarController(GWTabBarController *controller, int index) override;
    /// The marketing name of this machine (the device name table of its hardware model).
    QString platform() const;

    /// The app window, the bar-less root navigation controller and the main tab bar.
    Window *window() const { return m_window.get(); }
    NavigationController *navigationController() const;
    GWTabBarController *tabBarController() const;
    /// The walking home screen: the first screen of tab 0's navigation controller.
    WalkingViewController *walkingViewController() const;

    /// The walking home screen's two 600 s timers; held here, never owned.
    Timer *timer() const { return m_timer; }
    void setTimer(Timer *timer) { m_timer = timer; }
    Timer *refreshTimer() const { return m_refreshTimer; }
    void setRefreshTimer(Timer *timer) { m_refreshTimer = timer; }

    /// The coprocessor-collection mark: the next activation posts "healthKitAuthorized".
    bool isFirstLaunch() const { return m_isFirstLaunch; }
    /// True after the first activation with a signed-in member.
    bool isFirstBeActive() const { return m_isFirstBeActive; }

    /// How the four tab roots are made (tests put recording fakes in); the default makes
    /// the walking home, competitions, community and Me screens, in that order.
    using TabRootsFactory = std::function<QList<ViewController *>()>;
    void setTabRootsFactory(TabRootsFactory factory) { m_tabRootsFactory = std::move(factory); }
    /// Drops the window, the screens and the lifecycle state, as at process start
    /// (the member record on disk is kept). Tests launch again after it.
    void resetLifecycle();

    // --- Push, opened URLs and crash reports (shell/services does the work) ------------
    void initPushService(const QVariantMap &launchOptions);
    /// Sends the push token with "sync_data" when the service does not have it yet.
    void uploadPushDeviceToken();
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &token);
    void didReceiveRemoteNotification(const QVariantMap &payload);
    /// Handles the launch push payload once a member is signed in (the walking home screen calls it).
    void showRemoteNotification();
    /// An opened URL (the share kit's and Misfit's returns, the widget's, the app's own scheme).
    bool openURL(const QString &url);
    /// The older entry: only the Misfit link is asked.
    bool handleOpenURL(const QString &url);
    /// Installs the crash reporter, whose reports name this member, app and device.
    void installUncaughtExceptionHandler();
    void uploadCrashLog();

private:
    AppDelegate();
    ~AppDelegate() override;

    /// Removes the member archive, or empties it when it cannot be removed; false when
    /// it is still there whole.
    bool forgetArchive();
    bool isOpenBackgroundFetch();
    void initMisfit();
    void initTimer();
    /// The share, feedback and push kits, and the messaging app's id.
    void initKits(const QVariantMap &launchOptions);
    void buildWindow();
    void endBackgroundTask();
    /// A login screen in its own bar-less navigation controller.
    NavigationController *makeLoginScreen(int toTabIndex, bool isLaunch);

    std::shared_ptr<UserInfo> m_userInfo;
    bool m_staleArchive = false; // signed out, but the archive on disk still holds the member
    QString m_deviceToken = QStringLiteral("");
    QString m_iphoneType;
    QVariantMap m_remoteNotification;
    QString m_upDataString;
    QVariantMap m_notificationInfo;
    bool m_isShowToash = false;

    std::unique_ptr<Window> m_window;
    QPointer<NavigationController> m_navigationController;
    QPointer<GWTabBarController> m_tabBarController;
    QPointer<Timer> m_timer;
    QPointer<Timer> m_refreshTimer;
    TabRootsFactory m_tabRootsFactory;
    bool m_isFirstLaunch = false;
    bool m_isFirstBeActive = false;
    int m_backgroundTask = AppLifecycle::InvalidBackgroundTask;
};
