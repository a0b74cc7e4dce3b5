// The web engine behind WebView, built as a plugin so that its libraries load
// only when the first page opens.
#include "platform/ui/webview.h"

#include <QLoggingCategory>
#include <QObject>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSizeF>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cmath>
#include <memory>

Q_LOGGING_CATEGORY(lcEngine, "korvane.webengine", QtWarningMsg)

namespace {

QtMessageHandler s_appHandler = nullptr;

/// The engine's own messages (what it found at start-up, its drawing set-up, its notes on
/// pages) go to the app's web engine category, off unless asked for, not to the terminal.
void engineMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const char *category = context.category ? context.category : "";
    // The app itself logs through its own categories only, never through the default one.
    const bool engines = qstrncmp(category, "qt.webengine", 12) == 0 || qstrcmp(category, "js") == 0
                         || (qstrcmp(category, "default") == 0 && (type == QtDebugMsg || type == QtInfoMsg));
    if (engines && type != QtCriticalMsg && type != QtFatalMsg) {
        qCDebug(lcEngine, "%s: %s", category, qUtf8Printable(message));
        return;
    }
    if (s_appHandler)
        s_appHandler(type, context, message);
}

// The engine's view, with the reports WebView forwards: the content height and tapped links.
class EngineView final : public QWebEngineView
{
    Q_OBJECT
public:
    using QWebEngineView::QWebEngineView;

Q_SIGNALS:
    void contentHeightChanged(int height);
    void linkClicked(const QUrl &url);
};

// A page that keeps to the app's rule for web pages: the engine asks it before every
// navigation, links to other schemes (mail, ssh...) included, which it would
// otherwise hand to the desktop.
class WebEnginePage final : public QWebEnginePage
{
public:
    explicit WebEnginePage(EngineView *view)
        : QWebEnginePage(view)
        , m_view(view)
    {
        settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        // A phone shows no scroll bars, in pages neither.
        settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        connect(this, &QWebEnginePage::contentsSizeChanged, view,
                [view](const QSizeF &size) { Q_EMIT view->contentHeightChanged(int(std::ceil(size.height()))); });
        connect(this, &QWebEnginePage::loadFinished, view, [this, view](bool) {
            if (!m_scrollEnabled)
                runJavaScript(QStringLiteral("document.documentElement.style.overflow = 'hidden';"));
            // A view without height may never see its contents size change: ask the page.
            runJavaScript(QStringLiteral("document.documentElement.scrollHeight"),
                          [alive = m_alive, view](const QVariant &height) {
                              if (*alive && height.canConvert<double>())
                                  Q_EMIT view->contentHeightChanged(int(std::ceil(height.toDouble())));
                          });
        });
    }
    // The engine answers scripts still waiting while the page goes, when its view (the
    // page's parent) is already half torn down: those answers must not reach it.
    ~WebEnginePage() override { *m_alive = false; }

    void setScrollEnabled(bool enabled)
    {
        m_scrollEnabled = enabled;
    }
    void setLinksHandedOut(bool handedOut) { m_linksHandedOut = handedOut; }

    void open(const QUrl &url)
    {
        m_opened = url;
        load(url);
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (m_linksHandedOut && type == NavigationTypeLinkClicked) {
            Q_EMIT m_view->linkClicked(url);
            return false;
        }
        return WebNavigation::isAllowed(m_opened, url, isMainFrame);
    }

private:
    EngineView *m_view;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QUrl m_opened;
    bool m_scrollEnabled = true;
    bool m_linksHandedOut = false;
};

} // namespace

class WebEnginePlugin final : public QObject, public WebViewEngine
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WebViewEngine_iid)
    Q_INTERFACES(WebViewEngine)
public:
    WebEnginePlugin()
    {
        s_appHandler = qInstallMessageHandler(engineMessage);
        // Pages are composed in software: an OpenGL view would make the app's window, on
        // screen since start-up without OpenGL, be destroyed and made again (a flash, a jump).
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    QWidget *createView(QWidget *parent) override
    {
        auto *view = new EngineView(parent);
        view->setObjectName(QStringLiteral("webEngineView"));
        view->setPage(new WebEnginePage(view));
        return view;
    }

    void setScrollEnabled(QWidget *view, bool enabled) override
    {
        if (WebEnginePage *page = pageOf(view))
            page->setScrollEnabled(enabled);
    }

    void setLinksHandedOut(QWidget *view, bool handedOut) override
    {
        if (WebEnginePage *page = pageOf(view))
            page->setLinksHandedOut(handedOut);
    }

    void load(QWidget *view, const QUrl &url) override
    {
        if (WebEnginePage *page = pageOf(view))
            page->open(url);
    }

private:
    static WebEnginePage *pageOf(QWidget *view)
    {
        auto *web = qobject_cast<QWebEngineView *>(view);
        return web ? dynamic_cast<WebEnginePage *>(web->page()) : nullptr;
    }
};

#include "webengineplugin.moc"
