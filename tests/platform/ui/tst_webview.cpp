#include "platform/ui/webview.h"
#include "platform/webengine/websandbox.h"
#include "support/grab.h"
#include "support/testservice.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QOpenGLContext>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {
// The engine logs from its own threads too, while the test reads the lines on its own.
QMutex s_reachedTerminalLock;
QStringList s_reachedTerminal;
QtMessageHandler s_testHandler = nullptr;

/// Stands between the engine and the test's own log: what gets here would reach the terminal.
void reachTerminal(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString line = QString::fromLatin1(context.category ? context.category : "") + QStringLiteral(": ") + message;
    {
        const QMutexLocker locker(&s_reachedTerminalLock);
        s_reachedTerminal << line;
    }
    s_testHandler(type, context, message);
}

QStringList reachedTerminal()
{
    const QMutexLocker locker(&s_reachedTerminalLock);
    return s_reachedTerminal;
}
} // namespace

/// The real web engine, loaded from its plugin by the first page.
class TestWebView : public QObject
{
    Q_OBJECT

    QStringList m_handedToDesktop;

    static bool requested(const TestService &service, const QString &path)
    {
        const auto requests = service.requests();
        return std::any_of(requests.cbegin(), requests.cend(), [&](const TestService::Request &r) { return r.path == path; });
    }

    static bool mapped(const QByteArray &library)
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
    }
    static bool engineMapped() { return mapped("libQt6WebEngineCore"); }

    /// Whether @p widget, drawn as it stands, has a dark pixel: text on a light page.
    static bool showsDarkText(QWidget *widget)
    {
        const QImage shot = widget->grab().toImage();
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (qGray(shot.pixel(x, y)) < 64)
                    return true;
            }
        }
        return false;
    }

public Q_SLOTS:
    // Stands in for the desktop's opener of the schemes a page might hand over.
    void openOnDesktop(const QUrl &url) { m_handedToDesktop << url.toString(); }

private Q_SLOTS:
    // First: what the app's start pays before any page (under a display, OpenGL is a
    // software stack whose compiler alone is some 57 MiB).
    void startLoadsNoOpenGL()
    {
        QWidget window;
        window.resize(375, 667);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, 30000));
        QVERIFY(!QOpenGLContext::globalShareContext());
        QVERIFY(!mapped("libLLVM"));
        QVERIFY(!mapped("libGLX_mesa"));
    }

    void refusedAddressLoadsNoEngine()
    {
        WebView view;
        QVERIFY(!view.load(QUrl(QStringLiteral("file:///etc/hostname"))));
        QVERIFY(!WebView::isEngineLoaded());
        QVERIFY(!engineMapped());
        QVERIFY(!view.pageView());
    }

    void navigationRule_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("same origin, other page") << "http://web.example.test:8080/match.php?user_id=7" << true << true;
        QTest::newRow("host in capitals") << "http://WEB.example.test:8080/a" << true << true;
        QTest::newRow("other host") << "http://other.example.test:8080/" << true << false;
        QTest::newRow("other port") << "http://web.example.test:8081/" << true << false;
        QTest::newRow("https of the same host") << "https://web.example.test:8080/" << true << false;
        QTest::newRow("mailto") << "mailto:someone@example.test" << true << false;
        QTest::newRow("ssh") << "ssh://web.example.test/" << true << false;
        QTest::newRow("file") << "file:///etc/passwd" << true << false;
        QTest::newRow("frame from another origin") << "https://maps.example.test/tile" << false << true;
        QTest::newRow("frame of data") << "data:text/html,<p>x</p>" << false << false;
    }
    void navigationRule()
    {
        QFETCH(QString, target);
        QFETCH(bool, mainFrame);
        QFETCH(bool, allowed);
        const QUrl opened(QStringLiteral("http://web.example.test:8080/service.html"));
        QCOMPARE(WebNavigation::isAllowed(opened, QUrl(target), mainFrame), allowed);
    }

    void firstPageLoadsTheEngine()
    {
        // The engine finds what it needs to draw pages already there when it loads.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("initialized from a plugin")));
        TestService service;
        QVERIFY(service.start());
        service.setStaticFile(QStringLiteral("/service.html"),
                              QByteArrayLiteral("<html><body><h1>用户隐私协议</h1></body></html>"),
                              QByteArrayLiteral("text/html; charset=utf-8"));
        s_testHandler = qInstallMessageHandler(reachTerminal);
        // As in the app: the page opens inside a window that has been on screen without one.
        QWidget window;
        window.resize(375, 667);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, 30000));
        const QWindow *handle = window.windowHandle();
        const WId id = window.winId();
        auto *view = new WebView(&window);
        view->setGeometry(0, 64, 375, 603);
        view->show();
        QSignalSpy finished(view, &WebView::loadFinished);
        QVERIFY(view->load(QUrl(service.baseUrl() + QStringLiteral("/service.html"))));
        QVERIFY(WebView::isEngineLoaded());
        QVERIFY(engineMapped());
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(service.requests().last().path, QStringLiteral("/service.html"));
        // The first frame comes after loadFinished: the page's dark heading shows.
        QTRY_VERIFY_WITH_TIMEOUT(showsDarkText(view), 30000);
        // The window the member was looking at is still the same one: it was not torn down
        // and made again (under a window manager a flash and a jump).
        QCOMPARE(window.windowHandle(), handle);
        QCOMPARE(window.winId(), id);
        // What the engine says of its start goes to the app's web engine category, not out.
        for (const QString &line : reachedTerminal()) {
            QVERIFY2(!line.startsWith(QLatin1String("qt.webengine")) && !line.contains(QLatin1String("Sandboxing")),
                     qPrintable(line));
        }
        grabForEyes(&window, QStringLiteral("web-page-") + QGuiApplication::platformName());
    }

    // A page's links to another scheme and to another origin go nowhere; a link on
    // its own origin still works.
    void pageStaysOnItsOrigin()
    {
        TestService service;
        TestService other;
        QVERIFY(service.start() && other.start());
        other.setStaticFile(QStringLiteral("/away.html"), QByteArrayLiteral("<html><body>away</body></html>"),
                            QByteArrayLiteral("text/html"));
        service.setStaticFile(QStringLiteral("/stay.html"), QByteArrayLiteral("<html><body>stay</body></html>"),
                              QByteArrayLiteral("text/html"));
        service.setStaticFile(QStringLiteral("/ping"), QByteArrayLiteral("{}"), QByteArrayLiteral("application/json"));
        // Links one above the other, 100 px high each, and a button that only calls home:
        // it shows when the clicks before it have been dealt with, without leaving the page.
        const QString link = QStringLiteral("<a href=\"%1\" style=\"display:block;height:100px\">%1</a>");
        const QString page = QStringLiteral("<html><body style=\"margin:0\">%1%2%3"
                                            "<div onclick=\"fetch('/ping')\" style=\"height:100px\">ping</div>%4</body></html>")
                                 .arg(link.arg(QStringLiteral("mailto:someone@example.test")),
                                      link.arg(QStringLiteral("ssh://host.example.test/")),
                                      link.arg(other.baseUrl() + QStringLiteral("/away.html")),
                                      link.arg(QStringLiteral("/stay.html")));
        service.setStaticFile(QStringLiteral("/links.html"), page.toUtf8(), QByteArrayLiteral("text/html"));
        static constexpr const char *kSchemes[] = {"mailto", "ssh", "http", "https"};
        for (const char *scheme : kSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openOnDesktop");
        const auto unsetHandlers = qScopeGuard([] {
            for (const char *scheme : kSchemes)
                QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        });

        WebView view;
        view.resize(375, 600);
        view.show();
        QSignalSpy finished(&view, &WebView::loadFinished);
        QVERIFY(view.load(QUrl(service.baseUrl() + QStringLiteral("/links.html"))));
        QVERIFY(finished.wait(30000));
        QWidget *input = view.pageView()->focusProxy();
        QVERIFY(input);
        QTRY_VERIFY(input->isVisible());
        // Clicks before the page's first frame go nowhere: they are repeated until one lands.
        const auto clickUntil = [&](std::initializer_list<int> ys, const QString &path) {
            for (int y : ys)
                QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(20, y));
            return requested(service, path);
        };
        QTRY_VERIFY_WITH_TIMEOUT(clickUntil({50, 150, 250, 350}, QStringLiteral("/ping")), 30000);
        // A link on the page's own origin still opens.
        QTRY_VERIFY_WITH_TIMEOUT(clickUntil({450}, QStringLiteral("/stay.html")), 30000);
        QVERIFY(!requested(other, QStringLiteral("/away.html")));
        QCOMPARE(m_handedToDesktop, QStringList());
    }
};

int main(int argc, char **argv)
{
    // As the app starts: the test environment does not turn the sandbox off for it, and
    // nothing is said about OpenGL before the application exists.
    WebSandbox::configure();
    QApplication app(argc, argv);
    TestWebView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webview.moc"
