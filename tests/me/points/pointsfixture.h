#pragma once

#include "platform/ui/webview.h"
#include "shell/account/screenfixture.h"
#include "shell/ui/loadingview.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>

/// A page view that shows nothing; a test makes it report as the engine's would.
class RecordingPage final : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
Q_SIGNALS:
    void loadFinished(bool ok);
    void contentHeightChanged(int height);
    void linkClicked(const QUrl &url);
};

/// Records what the web views load, and how they are set, instead of showing pages.
class RecordingEngine final : public WebViewEngine
{
public:
    QWidget *createView(QWidget *parent) override { return last = new RecordingPage(parent); }
    void load(QWidget *, const QUrl &url) override
    {
        // The first load of a run holds the UI thread: what the window shows meanwhile.
        loadingViewsAtLoad << LoadingView::onWindow().size();
        loaded << url;
    }
    void setScrollEnabled(QWidget *, bool enabled) override { scrollEnabled = enabled; }
    void setLinksHandedOut(QWidget *, bool handedOut) override { linksHandedOut = handedOut; }
    QList<QUrl> loaded;
    QList<qsizetype> loadingViewsAtLoad;
    QPointer<RecordingPage> last;
    bool scrollEnabled = true;
    bool linksHandedOut = false;
};

/// The points area's screens on a window at a screen size, with the test service behind
/// the client, a signed-in member of @p points points and a recording web engine.
struct PointsFixture : ScreenFixture {
    RecordingEngine engine;

    PointsFixture() { WebView::setEngine(&engine); }
    ~PointsFixture() { WebView::setEngine(nullptr); }

    bool start(int points, QSize screen = QSize(375, 667))
    {
        signInWalker();
        auto member = std::make_shared<UserInfo>(*AppDelegate::instance().userInfo());
        member->setScore(points);
        member->setName(QStringLiteral("张三"));
        AppDelegate::instance().setUserInfo(member);
        window.setScreenSize(screen);
        return ScreenFixture::start();
    }
    void reply(const QString &func, const QByteArray &json)
    {
        service.enqueueReply(func, TestService::Reply::text(json, "application/json"));
    }
    static int points() { return AppDelegate::instance().userInfo()->score(); }
    /// Waits for the page a screen asks for behind its loading view and has it load; a
    /// screen with nothing to load has let its loading view go already.
    void pageLoads()
    {
        const qsizetype before = engine.loaded.size();
        TestWait::until([&] { return engine.loaded.size() > before || LoadingView::onWindow().isEmpty(); });
        if (engine.loaded.size() > before && engine.last)
            Q_EMIT engine.last->loadFinished(true);
    }
};

/// A "lottery_list" reply: competitions of (name, prizes as (id, stock, cost)).
inline QByteArray lotteryList(const QList<QPair<QString, QList<std::tuple<int, QString, QString>>>> &competitions)
{
    QJsonArray info;
    for (const auto &[name, prizes] : competitions) {
        QJsonArray list;
        for (const auto &[id, stock, cost] : prizes)
            list.append(QJsonObject{{"apid", QString::number(id)}, {"num", stock}, {"score", cost}, {"mid", "7"},
                                    {"match_name", name},
                                    {"admin_prize", QJsonObject{{"name", QStringLiteral("奖品%1").arg(id)},
                                                                {"photo", "p.png"}, {"price", "10"},
                                                                {"prizedesc", "desc"},
                                                                {"desc_link", "http://127.0.0.1:1/d.html"}}}});
        info.append(QJsonObject{{"match_name", name}, {"prizes", list}});
    }
    return QJsonDocument(QJsonObject{{"rule", 0}, {"msg", ""}, {"info", info}}).toJson(QJsonDocument::Compact);
}
