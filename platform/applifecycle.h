#pragma once

#include "replaceableinstance.h"
#include "timer.h"
#include "ui/weakdelegate.h"

#include <QHash>
#include <QObject>
#include <QVariantMap>

#include <chrono>
#include <functional>

class QGuiApplication;
class QWidget;

/// What the application tells its delegate; every method has an empty default.
class ApplicationDelegate
{
public:
    enum class FetchResult { NewData, NoData, Failed };

    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(const QVariantMap &launchOptions)
    {
        Q_UNUSED(launchOptions)
        return true;
    }
    virtual void applicationDidBecomeActive() {}
    virtual void applicationWillResignActive() {}
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    virtual void applicationWillTerminate() {}
    virtual void performFetch(std::function<void(FetchResult)> completion) { completion(FetchResult::NoData); }
};

/// The application's lifecycle (launch, active, inactive, background, terminate),
/// background tasks and fetch, and the few application-wide switches.
///
/// Transitions go through launch(), becomeActive(), resignActive(), enterBackground()
/// and terminate(): in the app Qt drives them (attach(), watchWindow()), tests call them
/// directly. Each transition happens once: becoming active twice tells the delegate once.
class AppLifecycle final : public QObject, public ReplaceableInstance<AppLifecycle>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppLifecycle)
public:
    enum class State { NotRunning, Inactive, Active, Background };
    enum class BackgroundRefreshStatus { Available, Denied, Restricted };
    enum class StatusBarStyle { Default, LightContent };
    /// The identifier of no background task.
    static constexpr int InvalidBackgroundTask = 0;
    /// The shortest interval the system allows between background fetches.
    static constexpr double BackgroundFetchIntervalMinimum = 0;

    AppLifecycle();
    ~AppLifecycle() override = default;

    /// The delegate is held weakly: one that is also a QObject clears itself when it goes.
    void setDelegate(ApplicationDelegate *delegate) { m_delegate.set(delegate); }
    ApplicationDelegate *delegate() const { return m_delegate.get(); }
    State state() const { return m_state; }

    bool launch(const QVariantMap &launchOptions = {});
    /// While held (the start holds it until its first frame is on screen), becomeActive()
    /// only notes that it was asked: what becoming active sets off (the refresh, the upload
    /// and the field cipher's library it loads, the checks) does not stand before that frame.
    void holdActivation() { m_activationHeld = true; }
    /// Ends the hold and becomes active when that was asked meanwhile and not taken back
    /// (resigned or sent to the background) since.
    void releaseActivation();
    void becomeActive();
    void resignActive();
    void enterBackground();
    void terminate();
    void performFetch(std::function<void(ApplicationDelegate::FetchResult)> completion);

    /// Lets Qt's application state and quitting drive the lifecycle.
    void attach(QGuiApplication *app);
    /// What attach() does with a change of Qt's application state. On the desktop focus
    /// passing between the app's own windows and popups briefly leaves none of them
    /// active: the app resigns only when it stays inactive for kInactiveGrace, so coming
    /// back within it is no new activation. Hidden or suspended is the background at once.
    void applicationStateChanged(Qt::ApplicationState state);
    static constexpr std::chrono::milliseconds kInactiveGrace{500};
    /// Minimising @p window sends the app to the background; showing or restoring it makes it active.
    void watchWindow(QWidget *window);

    int beginBackgroundTask(std::function<void()> expirationHandler);
    void endBackgroundTask(int identifier);
    int backgroundTaskCount() const { return int(m_backgroundTasks.size()); }
    /// The system's "background time is up": every running task's expiration handler runs.
    void expireBackgroundTasks();

    BackgroundRefreshStatus backgroundRefreshStatus() const { return m_refreshStatus; }
    void setBackgroundRefreshStatus(BackgroundRefreshStatus status) { m_refreshStatus = status; }
    double minimumBackgroundFetchInterval() const { return m_fetchInterval; }
    void setMinimumBackgroundFetchInterval(double seconds) { m_fetchInterval = seconds; }
    StatusBarStyle statusBarStyle() const { return m_statusBarStyle; }
    void setStatusBarStyle(StatusBarStyle style) { m_statusBarStyle = style; }
    /// Whether the app asked to hide the status bar (a desktop window has none to hide).
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarHidden(bool hidden) { m_statusBarHidden = hidden; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WeakDelegate<ApplicationDelegate> m_delegate;
    Timer m_inactiveGrace;
    State m_state = State::NotRunning;
    QHash<int, std::function<void()>> m_backgroundTasks;
    int m_nextTask = 1;
    BackgroundRefreshStatus m_refreshStatus = BackgroundRefreshStatus::Available;
    double m_fetchInterval = 0;
    StatusBarStyle m_statusBarStyle = StatusBarStyle::Default;
    bool m_statusBarHidden = false;
    bool m_activationHeld = false;
    bool m_activationAsked = false;
};
