// The web engine behind WebView, built as a plugin so that its libraries load
// only when the first page opens.
#include "platform/ui/webview.h"

#include <QObject>
#include <QWebEngineView>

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
        return view;
    }

    void load(QWidget *view, const QUrl &url) override
    {
        if (auto *web = qobject_cast<QWebEngineView *>(view))
            web->load(url);
    }
};

#include "webengineplugin.moc"
