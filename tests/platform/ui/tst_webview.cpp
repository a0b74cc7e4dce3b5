#include "platform/ui/webview.h"
#include "platform/webengine/websandbox.h"
#include "support/grab.h"
#include "support/testservice.h"

#include <QApplication>
#include <QFile>
#include <QOpenGLContext>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

/// The real web engine, loaded from its plugin by the first page.
class TestWebView : public QObject
{
    Q_OBJECT

    static bool mapped(const QByteArray &library)
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
    }
    static bool engineMapped() { return mapped("libQt6WebEngineCore"); }

private Q_SLOTS:
    // First: what the app's start pays before any page (under a display, OpenGL is a
    // software stack whose compiler alone is some 57 MiB).
    void startLoadsNoOpenGL()
    {
        QWidget window;
        window.resize(375, 667);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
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

    void firstPageLoadsTheEngine()
    {
        // The engine finds the shared OpenGL context it needs already there when it loads.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("initialized from a plugin")));
        TestService service;
        QVERIFY(service.start());
        service.setStaticFile(QStringLiteral("/service.html"),
                              QByteArrayLiteral("<html><body><h1>用户隐私协议</h1></body></html>"),
                              QByteArrayLiteral("text/html; charset=utf-8"));
        WebView view;
        view.resize(375, 600);
        view.show();
        QSignalSpy finished(&view, &WebView::loadFinished);
        QVERIFY(view.load(QUrl(service.baseUrl() + QStringLiteral("/service.html"))));
        QVERIFY(WebView::isEngineLoaded());
        QVERIFY(engineMapped());
        QVERIFY(QOpenGLContext::globalShareContext());
        // Under a display it is a working context: the engine composites pages through it.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            QVERIFY(QOpenGLContext::globalShareContext()->isValid());
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(service.requests().last().path, QStringLiteral("/service.html"));
        QTest::qWait(300); // the first frame comes after loadFinished
        grabForEyes(&view, QStringLiteral("web-page-") + QGuiApplication::platformName());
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
