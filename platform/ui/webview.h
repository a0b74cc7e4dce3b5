#pragma once

#include <QUrl>
#include <QWidget>

/// The engine behind WebView. The real one lives in a plugin (korvanewebengine)
/// so that the web engine's libraries load only when the first page opens.
class WebViewEngine
{
public:
    virtual ~WebViewEngine() = default;
    /// A new page view; it emits loadFinished(bool) when a load ends.
    virtual QWidget *createView(QWidget *parent) = 0;
    /// Opens @p url; from then on the view keeps to WebNavigation::isAllowed() for it.
    virtual void load(QWidget *view, const QUrl &url) = 0;
    /// Switches the page's own scrolling off (its host then scrolls it as a whole) or on.
    virtual void setScrollEnabled(QWidget *view, bool enabled)
    {
        Q_UNUSED(view)
        Q_UNUSED(enabled)
    }
    /// While on, a link the member taps in the page is not loaded: the view emits
    /// linkClicked(QUrl) instead. The view may also emit contentHeightChanged(int).
    virtual void setLinksHandedOut(QWidget *view, bool handedOut)
    {
        Q_UNUSED(view)
        Q_UNUSED(handedOut)
    }
};

/// Where a page shown in a WebView may go. Only http and https, so nothing is handed
/// to the desktop; the page itself stays on the origin of the address the app opened
/// (scheme, host and port), while frames inside it may come from elsewhere.
/// Header-only: the engine plugin applies it.
namespace WebNavigation {

inline bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

inline bool isAllowed(const QUrl &opened, const QUrl &target, bool mainFrame)
{
    if (!isWebAddress(target))
        return false;
    if (!mainFrame)
        return true;
    const QString scheme = target.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return isWebAddress(opened) && scheme == opened.scheme().toLower()
           && target.host().compare(opened.host(), Qt::CaseInsensitive) == 0
           && target.port(defaultPort) == opened.port(defaultPort);
}

} // namespace WebNavigation

#define WebViewEngine_iid "com.tessaly.korvane.WebViewEngine/1.0"
Q_DECLARE_INTERFACE(WebViewEngine, WebViewEngine_iid)

/// A web page view that shows http and https addresses only. The engine is
/// loaded on the first load(), never before.
class WebView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebView)
public:
    explicit WebView(QWidget *parent = nullptr);
    ~WebView() override;

    /// Loads @p url; false, with nothing loaded, for an address that is not http(s)
    /// with a host, or when no engine is available.
    bool load(const QUrl &url);
    QUrl url() const { return m_url; }
    /// The page view of the engine (null until the first load).
    QWidget *pageView() const { return m_view; }
    /// Whether the page scrolls itself (on by default).
    void setScrollEnabled(bool enabled);
    /// Whether tapped links are reported by linkClicked() instead of loaded (off by default).
    void setLinksHandedOut(bool handedOut);
    /// The loaded page's content height as the engine last reported it; 0 before any.
    int contentHeight() const { return m_contentHeight; }

    static bool isAllowed(const QUrl &url);
    /// True once an engine has been loaded or installed in this process.
    static bool isEngineLoaded();
    /// Replaces the engine (tests give a recording one); the caller keeps ownership.
    static void setEngine(WebViewEngine *engine);

Q_SIGNALS:
    void loadFinished(bool ok);
    void contentHeightChanged(int height);
    /// A link tapped while links are handed out; it was not loaded.
    void linkClicked(const QUrl &url);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static WebViewEngine *engine();

private Q_SLOTS:
    void contentHeightReported(int height);

private:
    QWidget *m_view = nullptr;
    QUrl m_url;
    bool m_scrollEnabled = true;
    bool m_linksHandedOut = false;
    int m_contentHeight = 0;
};
