// The web engine behind WebView, built as a plugin so that its libraries load
// only when the first page opens.
#include "platform/ui/webview.h"

#include <QObject>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// A page that keeps to the app's rule for web pages: the engine asks it before every
// navigation, links to other schemes (mail, ssh...) included, which it would
// otherwise hand to the desktop.
class WebEnginePage final : public QWebEnginePage
{
public:
    explicit WebEnginePage(QObject *parent)
        : QWebEnginePage(parent)
    {
        settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    }

    void open(const QUrl &url)
    {
        m_opened = url;
        load(url);
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        return WebNavigation::isAllowed(m_opened, url, isMainFrame);
    }

private:
    QUrl m_opened;
};

} // namespace

class WebEnginePlugin final : public QObject, public WebViewEngine
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WebViewEngine_iid)
    Q_INTERFACES(WebViewEngine)
public:
    QWidget *createView(QWidget *parent) override
    {
        auto *view = new QWebEngineView(parent);
        view->setObjectName(QStringLiteral("webEngineView"));
        view->setPage(new WebEnginePage(view));
        return view;
    }

    void load(QWidget *view, const QUrl &url) override
    {
        if (auto *web = qobject_cast<QWebEngineView *>(view)) {
            if (auto *page = dynamic_cast<WebEnginePage *>(web->page()))
                page->open(url);
        }
    }
};

#include "webengineplugin.moc"
