/*
 * Shows one person's page: a header with avatar, names and a seven-day chart above the posts that
 * the base class lists. Two requests fill it independently: loadPace feeds the chart, while the
 * list's reply also brings the person's details, which pageArrived puts into the header once.
 * m_showToast, set in pageReplied, decides whether a footer says that there are no posts.
 * Scrolling far enough reveals a title bar over the list, with the back button kept above it.
 */
#include "personalnoveltyviewcontroller.h"

#include "community/feed/communityui.h"
#include "competitions/chart/sevendaychartview.h"
#include "platform/clock.h"
#include "platform/kits/analyticskit.h"
#include "platform/ui/imageloader.h"
#include "platform/ui/images.h"
#include "shell/app/appdelegate.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/client/responsestate.h"
#include "shell/models/userinfo.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// Holds the avatar (30 to 94), three lines of text (104 to 172) and the chart from kChartTop on,
// which leaves 76 points for the chart and the line at the bottom.
constexpr int kHeaderHeight = 266;
constexpr int kAvatar = 64;
// The chart's area within the header, and its columns' rows within the area.
constexpr int kChartTop = 190;

} // namespace

PersonalNoveltyViewController::PersonalNoveltyViewController(QWidget *parent)
    : FeedListViewController(parent)
{
    setObjectName(u"PersonalNoveltyViewController"_s);
    setStatusLucency(true);
    setHidesBottomBarWhenPushed(true);
}

PersonalNoveltyViewController::~PersonalNoveltyViewController() = default;

// The base class comes first, as its table is used below. buildHeader must precede initChartView,
// which places the chart in the header, and the chart must exist before a pace reply is shown in
// it.
void PersonalNoveltyViewController::viewDidLoad()
{
    FeedListViewController::viewDidLoad();
    buildHeader();
    initChartView();
    loadPace();
    // The cursor is put to the first page before the list is requested.
    setNextID(u"0"_s);
    loadData();
    tableView()->setTableHeaderView(m_headerContentView);
    connect(tableView(), &DragScrollView::didScroll, this, &PersonalNoveltyViewController::scrollViewDidScroll);
}

// Builds two separate things: the header content, which scrolls with the list, and the title bar,
// which is fixed to the screen and hidden at first. The header is as wide as the main screen, not
// as this widget, which may not have its size yet.
void PersonalNoveltyViewController::buildHeader()
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"PersonalNoveltyViewController { background: #f2f2f2; }"_s);
    const int w = CommunityUi::mainScreenSize().width();
    // Made without a parent; viewDidLoad hands it to the table as its header view.
    m_headerContentView = new QWidget;
    m_headerContentView->setObjectName(u"headerContentView"_s);
    m_headerContentView->setAttribute(Qt::WA_StyledBackground);
    m_headerContentView->setStyleSheet(u"#headerContentView { background: white; }"_s);
    m_headerContentView->resize(w, kHeaderHeight);
    m_headerView = new ShownLabel(m_headerContentView);
    m_headerView->setObjectName(u"headerView"_s);
    m_headerView->setScaledContents(true);
    m_headerView->setGeometry((w - kAvatar) / 2, 30, kAvatar, kAvatar);
    m_headerView->setPixmap(CommunityUi::avatarPlaceholder(kAvatar));
    m_name = CommunityUi::plainLabel(m_headerContentView, "name", 16, "333333");
    m_company = CommunityUi::plainLabel(m_headerContentView, "company", 12, "7a7e83");
    m_department = CommunityUi::plainLabel(m_headerContentView, "department", 12, "7a7e83");
    int top = 104;
    for (ShownLabel *label : {m_name, m_company, m_department}) {
        label->setAlignment(Qt::AlignCenter);
        label->setElideMode(Qt::ElideRight);
        label->setGeometry(10, top, w - 20, 20);
        // Leaves a little more room under the name: the lines start at 104, 130 and 152.
        top += label == m_name ? 26 : 22;
    }
    auto *line = new ShownLabel(m_headerContentView);
    line->setObjectName(u"lineView"_s);
    line->setPixmap(Images::named(u"match_rank_line.png"_s, QSize(w, 1)));
    line->setScaledContents(true);
    line->setGeometry(0, kHeaderHeight - 1, w, 1);

    m_navContentView = new QWidget(this);
    m_navContentView->setObjectName(u"navContentView"_s);
    m_navContentView->setAttribute(Qt::WA_StyledBackground);
    m_navContentView->setStyleSheet(u"#navContentView { background: #20c1d7; }"_s);
    m_nameTitleLabel = CommunityUi::plainLabel(m_navContentView, "nameTitleLabel", 17, "ffffff");
    m_nameTitleLabel->setAlignment(Qt::AlignCenter);
    m_nameTitleLabel->setElideMode(Qt::ElideRight); // short of 返回
    m_navContentView->hide();
    QPushButton *back = CommunityUi::barButton(this, "backBtn", u"‹ 返回"_s, "20c1d7");
    connect(back, &QPushButton::clicked, this, &FQBaseViewController::backAction);
    // Places the bar and the button without waiting for a real resize. The event is null here, so
    // resizeEvent and the base's version must not read from it.
    resizeEvent(nullptr);
}

// Does nothing of its own until buildHeader has made the bar, since a resize can come earlier. The
// list takes the whole screen and runs under the bar.
void PersonalNoveltyViewController::resizeEvent(QResizeEvent *event)
{
    FeedListViewController::resizeEvent(event);
    if (!m_navContentView)
        return;
    m_navContentView->setGeometry(0, 0, width(), 64);
    m_nameTitleLabel->setGeometry(70, 20, width() - 140, 44);
    // The button is kept in no member and is found by its object name, so a change of the name in
    // buildHeader must be made here too.
    if (auto *back = findChild<QPushButton *>(u"backBtn"_s, Qt::FindDirectChildrenOnly)) {
        back->setGeometry(0, 20, 70, 44);
        back->raise();
    }
    if (tableView())
        tableView()->setGeometry(rect());
    // The bar goes above the list and then the button above the bar; in the other order the
    // visible bar would cover the button and take its taps.
    m_navContentView->raise();
    if (auto *back = findChild<QPushButton *>(u"backBtn"_s, Qt::FindDirectChildrenOnly))
        back->raise();
}

void PersonalNoveltyViewController::initChartView()
{
    // The page's own copy of the 7-day chart: bars filled in "fff0c4", lower in the header.
    m_chartView = new SevenDayChartView(CommunityUi::mainScreenSize().width());
    m_chartView->setObjectName(u"chartView"_s);
    m_chartView->setBarFill(QColor(0xff, 0xf0, 0xc4));
    m_chartView->placeIn(m_headerContentView, kChartTop);
}

// Sends two ids: user_id with vcode for the member who is signed in, and check_id for the person
// whose page this is. Without a member, or with id 0, nothing is sent and no loading view appears,
// so the chart gets no data.
void PersonalNoveltyViewController::loadPace()
{
    const auto member = AppDelegate::instance().userInfo();
    if (!member || member->userId() == 0)
        return;
    showLoadingView();
    const QVariantMap fields{{u"func"_s, u"every_day_pace"_s},
                             {u"user_id"_s, QString::number(member->userId())},
                             {u"vcode"_s, member->vcode()},
                             {u"type"_s, u"1"_s},
                             {u"check_id"_s, QString::number(m_userID)}};
    APIClient::sharedClient()->requestPath(
        QString(), fields,
        [this](const ReplyValue &reply) {
            // Each of the two outcomes hides the loading view first; a path that left it out would
            // keep the view up after the request ended.
            hideLoadingView();
            if (ResponseState::responseStateWithDic(reply).isSuccess())
                showRankDetail(objectForKeyNotNull(reply, "info"_L1));
            else
                showToast(u"请求错误"_s);
        },
        [this](const APIError &) {
            hideLoadingView();
            showNetworkNotAvailable();
        },
        this);
}

void PersonalNoveltyViewController::showRankDetail(const ReplyValue &paceDic)
{
    // Bars are scaled by the largest value of the whole reply, older days included.
    m_chartView->showRankDetail(paceDic);
    reloadData();
}

// The same person's id goes under see_uid here, but under check_id in the chart's request.
QVariantMap PersonalNoveltyViewController::extraListFields() const
{
    return {{u"see_uid"_s, QString::number(m_userID)}};
}

// Only the first page to arrive fills the header; further pages and reloads leave it as it is, so
// the avatar is not requested again. The details are nested in the reply as uinfo inside info.
void PersonalNoveltyViewController::pageArrived(const ReplyValue &reply)
{
    if (m_headerShown)
        return;
    m_headerShown = true;
    const ReplyValue uinfo = objectForKeyNotNull(objectForKeyNotNull(reply, "info"_L1), "uinfo"_L1);
    const QString icon = ImageLoader::imageAddress(textForKey(uinfo, "icon"_L1));
    // The placeholder has the same size as the avatar, so the header does not jump when the
    // picture changes.
    ImageLoader::shared().setImage(m_headerView, icon, QSize(kAvatar, kAvatar), CommunityUi::avatarPlaceholder(kAvatar),
                                   CommunityUi::circle(kAvatar));
    m_name->setText(textForKey(uinfo, "name"_L1));
    m_nameTitleLabel->setText(m_name->text());
    m_company->setText(textForKey(uinfo, "cname"_L1));
    m_department->setText(textForKey(uinfo, "gname"_L1));
}

// Looks at the posts now held and not at the flag passed in, so a further page that adds nothing
// does not bring up the text under a filled list.
void PersonalNoveltyViewController::pageReplied(bool)
{
    m_showToast = posts().isEmpty();
}

// Goes together with heightForFooter: both follow m_showToast, so there is either a label in 80
// points or no view and no height. The label is made anew on each call.
QWidget *PersonalNoveltyViewController::viewForFooter(TableView *, int)
{
    if (!m_showToast)
        return nullptr;
    QLabel *toast = CommunityUi::plainLabel(nullptr, "toastView", 14, "999999");
    toast->setText(u"TA还没有发布过新鲜事"_s);
    toast->setAlignment(Qt::AlignCenter);
    return toast;
}

int PersonalNoveltyViewController::heightForFooter(const TableView *, int) const
{
    return m_showToast ? 80 : 0;
}

void PersonalNoveltyViewController::viewWillAppear(bool animated)
{
    FeedListViewController::viewWillAppear(animated);
    AnalyticsKit::instance().event(u"ID_GO_COME_MY_SPACE"_s);
    CommunityUi::setMainTabBarHidden(true);
}

// At exactly kTitleBarOffset the bar is still hidden. The back button is a child of the screen and
// not of the bar, so it stays visible either way.
void PersonalNoveltyViewController::scrollViewDidScroll()
{
    m_navContentView->setVisible(tableView()->contentOffset() > kTitleBarOffset);
}

#include "moc_personalnoveltyviewcontroller.cpp"
