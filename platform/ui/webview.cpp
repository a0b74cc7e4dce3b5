#include "webview.h"

#include "platform/pluginloader.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QResizeEvent>

Q_LOGGING_CATEGORY(lcWebView, "korvane.webview", QtWarningMsg)

// QtGui's setter of the context every OpenGL context of the process shares with, exported
// but left out of its public headers; the getter is QOpenGLContext::globalShareContext().
void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {
WebViewEngine *s_engine = nullptr;
bool s_pluginTried = false;

void deleteShareContext()
{
    QOpenGLContext *context = QOpenGLContext::globalShareContext();
    qt_gl_set_global_share_context(nullptr);
    delete context;
}

/// Gives the web engine the shared OpenGL context it draws pages through, made before the
/// engine's libraries load and look for it. Qt::AA_ShareOpenGLContexts set before the
/// application would have Qt make it at every start, loading OpenGL (under a virtual display
/// a software renderer with a compiler of some 57 MiB) for the engine alone.
void shareOpenGLContexts()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto *context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    // Without OpenGL (offscreen, no display) creating fails and the engine draws in software.
    context->create();
    qt_gl_set_global_share_context(context);
    // After the engine has shut down: post routines run last added, first run.
    qAddPostRoutine(deleteShareContext);
}

WebViewEngine *loadPlugin()
{
    return qobject_cast<WebViewEngine *>(AppPlugins::load(QStringLiteral("korvanewebengine")));
}
} // namespace

WebView::WebView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("webView"));
}

WebView::~WebView() = default;

bool WebView::isAllowed(const QUrl &url)
{
    return WebNavigation::isWebAddress(url);
}

bool WebView::load(const QUrl &url)
{
    if (!isAllowed(url)) {
        qCWarning(lcWebView) << "refused to open a page that is not http(s)";
        return false;
    }
    WebViewEngine *e = engine();
    if (!e)
        return false;
    if (!m_view) {
        m_view = e->createView(this);
        m_view->setGeometry(rect());
        m_view->show();
        if (m_view->metaObject()->indexOfSignal("loadFinished(bool)") >= 0)
            connect(m_view, SIGNAL(loadFinished(bool)), this, SIGNAL(loadFinished(bool)));
        if (m_view->metaObject()->indexOfSignal("contentHeightChanged(int)") >= 0)
            connect(m_view, SIGNAL(contentHeightChanged(int)), this, SLOT(contentHeightReported(int)));
        if (m_view->metaObject()->indexOfSignal("linkClicked(QUrl)") >= 0)
            connect(m_view, SIGNAL(linkClicked(QUrl)), this, SIGNAL(linkClicked(QUrl)));
        if (!m_scrollEnabled)
            e->setScrollEnabled(m_view, false);
        if (m_linksHandedOut)
            e->setLinksHandedOut(m_view, true);
    }
    m_url = url;
    e->load(m_view, url);
    return true;
}

void WebView::setScrollEnabled(bool enabled)
{
    m_scrollEnabled = enabled;
    if (m_view && s_engine)
        s_engine->setScrollEnabled(m_view, enabled);
}

void WebView::setLinksHandedOut(bool handedOut)
{
    m_linksHandedOut = handedOut;
    if (m_view && s_engine)
        s_engine->setLinksHandedOut(m_view, handedOut);
}

void WebView::contentHeightReported(int height)
{
    m_contentHeight = std::max(0, height);
    Q_EMIT contentHeightChanged(m_contentHeight);
}

bool WebView::isEngineLoaded()
{
    return s_engine != nullptr;
}

void WebView::setEngine(WebViewEngine *engine)
{
    s_engine = engine;
    s_pluginTried = engine != nullptr;
}

WebViewEngine *WebView::engine()
{
    if (!s_engine && !s_pluginTried) {
        s_pluginTried = true;
        shareOpenGLContexts();
        s_engine = loadPlugin();
    }
    return s_engine;
}

void WebView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect());
}

#include "moc_webview.cpp"
