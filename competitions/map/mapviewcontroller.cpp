/*
 * Shows a web page under a title bar with a back button. The static address builder makes the
 * page's URL from the configured host and a user id; loading the view builds the widgets, fills in
 * the title and only then asks for the page. The back button dismisses the controller.
 */
#include "mapviewcontroller.h"

#include "platform/config.h"
#include "platform/kits/analyticskit.h"
#include "platform/ui/webview.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "shell/util/util.h"
#include "platform/ui/shownlabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

MapViewController::MapViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(QStringLiteral("MapViewController"));
}

MapViewController::~MapViewController() = default;

QUrl MapViewController::mapAddress(int userId)
{
    QUrl url(Config::instance().webHost());
    // The page name is appended to the host's own path, so a host path of "/app" gives
    // "/app/match.php"; setQuery() then replaces any query the host address carried.
    url.setPath(url.path() + QStringLiteral("/match.php"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("user_id"), QString::number(userId));
    url.setQuery(query);
    return url;
}

void MapViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    AnalyticsKit::instance().event(QStringLiteral("ID_GO_COME_MAP_PAGE"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kStatusStripHeight, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setFixedHeight(44);
    bar->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background on the bar itself; without it the button and label
    // inside would inherit the rule.
    bar->setStyleSheet(QStringLiteral("#titleBar { background: %1; }").arg(Util::getStatusColor().name()));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 8, 0);
    auto *back = new QPushButton(QStringLiteral("返回"), bar);
    back->setObjectName(QStringLiteral("backBtn"));
    back->setFlat(true);
    back->setStyleSheet(QStringLiteral("color: white; border: none;"));
    m_titleLabel = new ShownLabel(bar);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    // The name is shown literally, so markup characters in it are not rendered as rich text.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setStyleSheet(QStringLiteral("color: white; font-size: 18px;"));
    barLayout->addWidget(back);
    barLayout->addWidget(m_titleLabel, 1);
    // Blank space as wide as the back button balances the row, so the stretched title is centred
    // on the whole bar.
    barLayout->addSpacing(back->sizeHint().width());
    layout->addWidget(bar);
    m_webView = new WebView(this);
    m_webView->setObjectName(QStringLiteral("webView"));
    layout->addWidget(m_webView, 1);
    connect(back, &QPushButton::clicked, this, &MapViewController::backClicked);

    // The title is copied once here, so it has to be set before the view loads.
    m_titleLabel->setText(title());
    const auto member = AppDelegate::instance().userInfo();
    // With no user info the page is asked for with id 0.
    loadPageBehindLoadingView(m_webView, mapAddress(member ? member->userId() : 0));
}

void MapViewController::backClicked()
{
    dismissViewController(true);
}

#include "moc_mapviewcontroller.cpp"
