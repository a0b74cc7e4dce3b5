#include "platform/ui/webview.h"
#include "platform/webengine/websandbox.h"
#include "support/grab.h"
#include "support/testservice.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

/// The real web engine, loaded from its plugin by the first page.
class TestWebView : public QObject
{
    Q_OBJECT

    static bool engineMapped()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
    }

private Q_SLOTS:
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
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(service.requests().last().path, QStringLiteral("/service.html"));
        QTest::qWait(300); // the first frame comes after loadFinished
        grabForEyes(&view, QStringLiteral("web-page"));
    }
};

int main(int argc, char **argv)
{
    // As the app does: the test environment does not turn the sandbox off for it.
    WebSandbox::configure();
    // The web engine shares its GL context with the application's; it must be said first.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWebView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webview.moc"
