// korvane: wires the long-lived objects together and starts the application delegate.
#include "platform/applifecycle.h"
#include "platform/config.h"
#include "platform/datapaths.h"
#include "platform/documents.h"
#include "platform/heap.h"
#include "platform/mainqueue.h"
#include "platform/pedometer.h"
#include "platform/sensors/accelerometer.h"
#include "platform/system/endrequest.h"
#include "platform/system/sessionbuswarmup.h"
#include "platform/ui/appfont.h"
#include "platform/ui/firstframe.h"
#include "platform/ui/fontwarmup.h"
#include "platform/ui/toast.h"
#include "platform/ui/window.h"
#include "platform/webengine/websandbox.h"
#include "shell/app/appdelegate.h"
#include "shell/app/startrefusal.h"
#include "shell/client/apiclient.h"
#include "shell/services/urlentry.h"
#include "steps/counter/stepmanager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <ctime>

#include <link.h>

namespace {

const char *const kBenchmarkFlag = "--benchmark-startup";

/// The peak resident memory of this process in KiB (Linux), 0 when unknown.
qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

/// The Qt modules the app loads only with the feature that first needs them (its plugins'),
/// among those mapped now, as "Network,Sensors" (or "-" for none): none belongs to a first frame.
QByteArray onDemandModulesLoaded()
{
    QByteArray loaded;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            static const char *const kModules[] = {"Network", "Bluetooth", "Sensors", "Positioning", "WebEngineCore"};
            const QByteArrayView path(info->dlpi_name);
            for (const char *module : kModules) {
                if (path.contains(QByteArray("/libQt6") + module + ".so")) {
                    auto *out = static_cast<QByteArray *>(data);
                    *out += (out->isEmpty() ? "" : ",") + QByteArray(module);
                }
            }
            return 0;
        },
        &loaded);
    return loaded.isEmpty() ? QByteArrayLiteral("-") : loaded;
}

/// For the start-up benchmark: reports the first painted frame of the tab shell (or of
/// the login screen over it) on standard output, then quits.
class FirstFrameProbe final : public QObject
{
public:
    explicit FirstFrameProbe(const QElapsedTimer &clock, QObject *parent)
        : QObject(parent), m_clock(clock)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done && insideTabShell(watched)) {
            m_done = true;
            m_ms = m_clock.elapsed();
            // Reported once this frame has finished painting, ahead of the work the app
            // itself queued for after its first frame: that work is not part of the frame.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        return QObject::eventFilter(watched, event);
    }

    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        // The time first: the benchmark stops its clock when it reads it.
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        QTextStream out(stdout);
        out << "first-frame-ms " << m_ms << Qt::flush;
        // Every thread's CPU time to this frame: on a phone's fewer cores it is the member's wait.
        out << " cpu-ms " << (cpu.tv_sec * 1000 + cpu.tv_nsec / 1000000);
        out << " peak-rss-kib " << peakResidentKiB();
        out << " on-demand-loaded " << onDemandModulesLoaded() << Qt::endl;
        // The start ends with its first frame, as the floor's does: what the app queued for
        // after it (the consent prompt, the held writes and requests) is not part of it. The
        // app then closes as it always does, writing what it keeps.
        QCoreApplication::removePostedEvents(nullptr);
        QCoreApplication::exit(0);
        return true;
    }

private:
    static bool insideTabShell(QObject *object)
    {
        for (QObject *o = object; o; o = o->parent()) {
            // Signed out, the login screen covers the shell before its first frame.
            if (o->inherits("GWTabBarController") || o->inherits("LoginViewController"))
                return true;
        }
        return false;
    }

    QElapsedTimer m_clock;
    qint64 m_ms = 0;
    bool m_done = false;
};

bool hasFlag(int argc, char **argv, const char *flag)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], flag) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer startClock;
    startClock.start();
    Heap::setUp();
    const bool benchmark = hasFlag(argc, argv, kBenchmarkFlag);

    // Web pages (privacy agreement, adverts) share an OpenGL context that WebView makes on
    // the first page: Qt::AA_ShareOpenGLContexts set here would load OpenGL at every start.
    QApplication app(argc, argv);
    // The font database is read on a thread of its own while the first screen is built; it
    // is done, and waited for, before the application object goes.
    const std::jthread fonts = FontWarmUp::begin();
    // The web engine reads its sandbox setting when its first page opens, long after this.
    // Set here rather than before the application object: its logging category would set up
    // Qt's logging rules a first time, and the application object sets them up again.
    WebSandbox::configure();
    // And the session bus, which the accessibility connects to once the first widgets show.
    std::jthread sessionBus;
    if (SessionBusWarmUp::worthBeginning())
        sessionBus = SessionBusWarmUp::begin();
    QApplication::setApplicationName(QStringLiteral("korvane"));
    QApplication::setOrganizationName(QStringLiteral("tessaly"));
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    AppFont::apply();
    // Ended by the session (logout, a process manager), the app ends as a closed window
    // ends it: what it holds is written, and its private settings copies are removed.
    EndRequest::install(&app);

    // The data folder is the app's own: a link in its place (whose target would be made
    // owner-only and written) or a file there is refused before anything touches it.
    QString error;
    if (!DataPaths::checkRoot(&error))
        return StartRefusal::tell(StartRefusal::kDataFolderRefused, error);
    // A folder of the app's found a link (or worse) while it runs stops only what needs it;
    // the member is told once, besides the log.
    DataPaths::setRefusalNotice([](const QString &folder) {
        MainQueue::async([name = QFileInfo(folder).fileName()] {
            Toast::showText(QStringLiteral("文件夹“%1”已不是本应用自己的，其中的数据不再保存").arg(name),
                            std::chrono::seconds(3));
        });
    });

    // One running app per data folder: a second start hands its URLs to the first and ends,
    // before it needs a configuration of its own (the widget starts it with none).
    // The start benchmark takes these steps too: they are part of every member's start.
    UrlEntry urls;
    switch (urls.start(app.arguments())) {
    case UrlEntry::Start::Run:
        break;
    case UrlEntry::Start::HandedOver:
        return 0;
    case UrlEntry::Start::Busy:
        // The running app may answer on a later try.
        return StartRefusal::tell(StartRefusal::kRunningAppBusy,
                                  QStringLiteral("korvane runs on this data folder already and did not answer; try again"));
    }
    if (!Config::instance().load(&error)) {
        std::fprintf(stderr, "korvane: %s\n", qPrintable(error));
        std::fprintf(stderr, "korvane: see config/korvane.sample.ini; set KORVANE_CONFIG to your copy\n");
        return 78; // configuration error
    }
    // The one network manager of the app lives in the shared service client.
    APIClient::sharedClient();
    // The step counter's sensor: the device's own, or a recorded walk where there is none.
    const std::unique_ptr<Accelerometer> accelerometer = Accelerometer::fromConfig(Config::instance());
    Accelerometer::setInstance(accelerometer.get());
    // The motion coprocessor: none here, unless a simulated one is asked for.
    const std::unique_ptr<Pedometer> pedometer = Pedometer::fromConfig(Config::instance());
    Pedometer::setInstance(pedometer.get());

    AppDelegate &delegate = AppDelegate::instance();
    AppLifecycle &lifecycle = AppLifecycle::instance();
    lifecycle.setDelegate(&delegate);
    lifecycle.attach(&app);

    if (benchmark) {
        // Watches every paint until the tab shell's first one; installed before launch.
        app.installEventFilter(new FirstFrameProbe(startClock, &app));
    }
    // What a member's start does not need for its first frame comes after it: becoming
    // active (the refresh, the upload with the field cipher's library, the checks) and the
    // sweep of what an earlier run refused or left half written (off the UI thread; only the
    // one running app sweeps, never a start that hands its URLs over).
    lifecycle.holdActivation();
    lifecycle.launch();
    if (Window *window = delegate.window()) {
        lifecycle.watchWindow(window);
        afterFirstFrame(window, [window, &lifecycle] {
            lifecycle.releaseActivation();
            if (window->isVisible() && !window->isMinimized())
                lifecycle.becomeActive();
            Documents::sweepLeftoversLater();
        });
    } else {
        lifecycle.releaseActivation();
        Documents::sweepLeftoversLater();
    }
    // The URLs this start was given (the desktop runs "korvane %u"), once the app is up.
    MainQueue::async(&app, [&urls] { urls.deliverLaunchUrls(); });
    const int status = app.exec();
    lifecycle.terminate();
    lifecycle.setDelegate(nullptr);
    delegate.resetLifecycle();
    StepManager::sharedManager().stopCounting();
    Accelerometer::setInstance(nullptr);
    Pedometer::setInstance(nullptr);
    return status;
}
