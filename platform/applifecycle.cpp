/*
 * Keeps the application's state and tells the delegate about each change of it. Qt's application
 * state, the events of watched windows and quitting all end in the same few transition methods,
 * which return early when there is nothing to change, so overlapping sources do not report twice.
 * launch() has to come first, since the other transitions do nothing in NotRunning. Going inactive
 * waits for a timer; going to the background does not.
 */
#include "applifecycle.h"

#include "notificationcenter.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <utility>

AppLifecycle::AppLifecycle()
{
    connect(&m_inactiveGrace, &Timer::timeout, this, &AppLifecycle::resignActive);
}

bool AppLifecycle::launch(const QVariantMap &launchOptions)
{
    // A repeated launch reports success without asking the delegate again.
    if (m_state != State::NotRunning)
        return true;
    m_state = State::Inactive;
    return m_delegate ? m_delegate->didFinishLaunching(launchOptions) : true;
}

void AppLifecycle::releaseActivation()
{
    m_activationHeld = false;
    // The hold is already off here; otherwise becomeActive() would only note the request again.
    if (std::exchange(m_activationAsked, false))
        becomeActive();
}

void AppLifecycle::becomeActive()
{
    if (m_state == State::Active || m_state == State::NotRunning)
        return;
    if (m_activationHeld) {
        m_activationAsked = true;
        return;
    }
    if (m_state == State::Background) {
        // The state is still Background while the delegate and the observers hear of the return.
        if (m_delegate)
            m_delegate->applicationWillEnterForeground();
        NotificationCenter::defaultCenter().post(QStringLiteral("UIApplicationWillEnterForegroundNotification"));
    }
    m_state = State::Active;
    if (m_delegate)
        m_delegate->applicationDidBecomeActive();
}

void AppLifecycle::resignActive()
{
    // Cleared before the state check: during a hold the app is usually not Active yet, and the
    // early return would leave the request standing.
    m_activationAsked = false;
    if (m_state != State::Active)
        return;
    m_state = State::Inactive;
    if (m_delegate)
        m_delegate->applicationWillResignActive();
}

void AppLifecycle::enterBackground()
{
    m_activationAsked = false;
    if (m_state == State::Background || m_state == State::NotRunning)
        return;
    // From Active the delegate hears of resigning first, then of the background; from Inactive
    // only of the background.
    resignActive();
    m_state = State::Background;
    if (m_delegate)
        m_delegate->applicationDidEnterBackground();
    NotificationCenter::defaultCenter().post(QStringLiteral("UIApplicationDidEnterBackgroundNotification"));
}

void AppLifecycle::terminate()
{
    if (m_state == State::NotRunning)
        return;
    if (m_delegate)
        m_delegate->applicationWillTerminate();
    m_state = State::NotRunning;
}

void AppLifecycle::performFetch(std::function<void(ApplicationDelegate::FetchResult)> completion)
{
    if (m_delegate)
        m_delegate->performFetch(std::move(completion));
    else if (completion)
        completion(ApplicationDelegate::FetchResult::NoData);
}

void AppLifecycle::attach(QGuiApplication *app)
{
    connect(app, &QGuiApplication::applicationStateChanged, this, &AppLifecycle::applicationStateChanged);
    connect(app, &QCoreApplication::aboutToQuit, this, &AppLifecycle::terminate);
}

void AppLifecycle::applicationStateChanged(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        // Back before the grace ran out: focus only moved between the app's own windows.
        m_inactiveGrace.stop();
        becomeActive();
        break;
    case Qt::ApplicationInactive:
        if (m_state == State::Active && !m_inactiveGrace.isValid())
            m_inactiveGrace.start(kInactiveGrace, false);
        break;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        // A leftover timeout could resign an app that a restored window has made active again.
        m_inactiveGrace.stop();
        enterBackground();
        break;
    }
}

void AppLifecycle::watchWindow(QWidget *window)
{
    window->installEventFilter(this);
}

bool AppLifecycle::eventFilter(QObject *watched, QEvent *event)
{
    auto *window = qobject_cast<QWidget *>(watched);
    // Minimised is tested first because Qt counts a minimised window as visible too.
    if (window && (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show)) {
        if (window->isMinimized())
            enterBackground();
        else if (window->isVisible())
            becomeActive();
    }
    return QObject::eventFilter(watched, event);
}

int AppLifecycle::beginBackgroundTask(std::function<void()> expirationHandler)
{
    const int id = m_nextTask++;
    m_backgroundTasks.insert(id, std::move(expirationHandler));
    return id;
}

void AppLifecycle::endBackgroundTask(int identifier)
{
    m_backgroundTasks.remove(identifier);
}

void AppLifecycle::expireBackgroundTasks()
{
    // Runs over a copy, since a handler may call endBackgroundTask() and change the table. Tasks
    // are not removed here.
    const auto tasks = m_backgroundTasks;
    for (auto it = tasks.cbegin(); it != tasks.cend(); ++it) {
        if (it.value())
            it.value()();
    }
}
