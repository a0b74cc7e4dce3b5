/*
 * Runs the community tab: the title bar, a banner asking for profile details and a daily-quiz row
 * around the posts that the base class pages. When the view loads, reachability decides between
 * asking the server and showing the cached first page, which firstPageArrived() writes and
 * showOfflinePage() reads back. m_questionPerDay, 0 or 1, is set from the quiz reply and cleared
 * once today's question is answered, with a table reload after each change. Login and refresh
 * notifications load the view if needed, otherwise they take the pull-down path. placeViews() does
 * the whole layout and is run again whenever the size or the banner changes.
 */
#include "communityviewcontroller.h"

#include "communityui.h"

#include "community/personal/personalnoveltyviewcontroller.h"
#include "community/post/newtopicviewcontroller.h"
#include "community/quiz/questionview.h"
#include "platform/backgroundwork.h"
#include "platform/kits/analyticskit.h"
#include "platform/notificationcenter.h"
#include "platform/settings.h"
#include "platform/ui/window.h"
#include "shell/account/personinfoviewcontroller.h"
#include "shell/app/appdelegate.h"
#include "shell/cache/fqcacheutil.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/models/profilecompleteness.h"
#include "shell/models/userinfo.h"
#include "shell/util/util.h"

#include <QJsonValue>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kBannerHeight = 28;

bool answeredToday()
{
    const Settings &settings = Settings::standard();
    const QString key = u"dailyDateOncePerDay"_s;
    // The stored date must equal today's, so an answer lapses by itself when the day changes; a
    // missing key counts as not answered.
    return settings.contains(key) && settings.stringValue(key) == Util::getCurrentDate();
}

} // namespace

CommunityViewController::CommunityViewController(QWidget *parent)
    : FeedListViewController(parent)
{
    setObjectName(u"CommunityViewController"_s);
    // Observers from construction: a login before the tab was ever shown still reloads it.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, u"notification_login_success"_s, [this](const Notification &) { loginSuccess(); });
    center.addObserver(this, u"NOTIFICATION_DAILY_QUESTION_UPDATE"_s,
                       [this](const Notification &) { dailyQuestionUpdate(); });
    center.addObserver(this, u"notification_refresh_forum"_s, [this](const Notification &) { doubleClickedHandle(); });
}

CommunityViewController::~CommunityViewController() = default;

void CommunityViewController::viewDidLoad()
{
    FeedListViewController::viewDidLoad();
    // The views come before any loading, because pageReplied() uses the empty-list label.
    buildViews();
    // Paging starts from cursor "0"; the offline page replaces it with "-1".
    setNextID(u"0"_s);
    if (CommunityUi::isReachable()) {
        loadDailyData();
        loadData();
    } else {
        showOfflinePage();
    }
}

void CommunityViewController::buildViews()
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"CommunityViewController { background: #f2f2f2; }"_s);
    m_titleBar = CommunityUi::titleBar(this, u"社区"_s);
    m_editBtn = CommunityUi::barButton(m_titleBar, "editBtn", u"发布"_s);
    connect(m_editBtn, &QPushButton::clicked, this, &CommunityViewController::editBtnClicked);

    m_userDataView = new QWidget(this);
    m_userDataView->setObjectName(u"userDataView"_s);
    m_userDataView->setAttribute(Qt::WA_StyledBackground);
    m_userDataView->setStyleSheet(u"#userDataView { background: #fff3d6; }"_s);
    QLabel *bannerText = CommunityUi::plainLabel(m_userDataView, "bannerText", 12, "e58a00");
    bannerText->setText(u"完善个人资料，让同事更了解你"_s);
    bannerText->setGeometry(12, 0, 220, kBannerHeight);
    auto *go = new QPushButton(u"去完善 >"_s, m_userDataView);
    go->setObjectName(u"goSetUserDataBtn"_s);
    go->setFlat(true);
    go->setStyleSheet(u"QPushButton { border: none; color: #e58a00; font-size: 12px; }"_s);
    connect(go, &QPushButton::clicked, this, &CommunityViewController::goSetUserDataBtnClicked);

    m_remindView = CommunityUi::plainLabel(this, "remindView", 14, "999999");
    m_remindView->setText(u"还没有人发布新鲜事"_s);
    m_remindView->setAlignment(Qt::AlignCenter);
    m_remindView->hide();
    // The label lies over the table, so clicks and drags must pass through it.
    m_remindView->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Resize events that came before the views existed were ignored, so the first layout is done
    // here.
    placeViews();
}

void CommunityViewController::resizeEvent(QResizeEvent *event)
{
    FeedListViewController::resizeEvent(event);
    placeViews();
}

void CommunityViewController::placeViews()
{
    // A resize can arrive before viewDidLoad() has built the views.
    if (!m_titleBar || !tableView())
        return;
    const int w = width();
    m_titleBar->setGeometry(0, kStatusStripHeight, w, kTitleBarBottom - kStatusStripHeight);
    // Relative to the title bar, not the screen: at a width of 375 the button starts at 315 and
    // ends at the right edge.
    m_editBtn->setGeometry(w - 60, 0, 60, 44);
    m_userDataView->setGeometry(0, kTitleBarBottom, w, kBannerHeight);
    m_userDataView->findChild<QPushButton *>(u"goSetUserDataBtn"_s)->setGeometry(w - 80, 0, 72, kBannerHeight);
    m_userDataView->setVisible(m_bannerShown);
    // The banner pushes the table and the empty-list label down by its 28; when it is hidden they
    // move up to the title bar.
    const int top = kTitleBarBottom + (m_bannerShown ? kBannerHeight : 0);
    // Never negative, even when the screen is lower than the bars above the table.
    tableView()->setGeometry(0, top, w, std::max(0, height() - top));
    m_remindView->setGeometry(0, top + 80, w, 30);
    m_remindView->raise();
}

void CommunityViewController::viewWillAppear(bool animated)
{
    FeedListViewController::viewWillAppear(animated);
    AnalyticsKit::instance().event(u"ID_GO_COME_MAIN_SNS"_s);
    CommunityUi::setMainTabBarHidden(false);
    // Worked out on each appearance, so the banner goes away on return from the profile editor
    // once the percentage is above 99. placeViews() must follow, as it applies the flag.
    m_bannerShown = getUserInfoPercent() <= 99;
    placeViews();
    // Appearing offline swaps the posts loaded so far, later pages included, for the cached first
    // page.
    if (!CommunityUi::isReachable())
        showOfflinePage();
    CommunityUi::checkPendingUpload(this);
}

void CommunityViewController::headerRereshing()
{
    FeedListViewController::headerRereshing();
    // The base class refreshes the posts only; the quiz state needs its own request, which is
    // skipped once today's question is answered.
    loadDailyData();
}

void CommunityViewController::footerRereshing()
{
    FeedListViewController::footerRereshing();
    loadDailyData();
}

void CommunityViewController::loginSuccess()
{
    Q_EMIT reloadRequested();
    // Before the tab was first shown, loading the view loads the first page.
    if (!isViewLoaded()) {
        // Returning after this avoids a second load of the first page by headerRereshing().
        loadViewIfNeeded();
        return;
    }
    headerRereshing();
}

void CommunityViewController::doubleClickedHandle()
{
    // Listeners hear of the refresh before any loading begins, also when the view is not loaded
    // yet.
    Q_EMIT refreshRequested();
    if (!isViewLoaded()) {
        loadViewIfNeeded();
        return;
    }
    headerRereshing();
}

void CommunityViewController::dailyQuestionUpdate()
{
    // The notification alone is not enough: today's date must already be in the settings when it
    // is posted, or the quiz row stays.
    if (!answeredToday())
        return;
    m_questionPerDay = 0;
    reloadData();
}

void CommunityViewController::loadDailyData()
{
    if (answeredToday())
        return;
    const auto member = AppDelegate::instance().userInfo();
    // Without a signed-in member no request is sent, and m_questionPerDay keeps its value.
    if (!member || member->userId() == 0)
        return;
    const QVariantMap fields{{u"func"_s, u"day_answer"_s},
                             {u"user_id"_s, QString::number(member->userId())},
                             {u"vcode"_s, member->vcode()}};
    // The path is empty, so the "func" field is what names the request. A failure is ignored and
    // leaves the quiz row as it was.
    APIClient::sharedClient()->requestPath(
        QString(), fields,
        [this](const ReplyValue &reply) {
            // Only the presence of "info" counts, not its contents: undefined gives 0, anything
            // else 1.
            m_questionPerDay = objectForKeyNotNull(reply, "info"_L1).isUndefined() ? 0 : 1;
            reloadData();
        },
        [](const APIError &) {}, this);
}

TableViewCell *CommunityViewController::leadingCell(int)
{
    auto *cell = tableView()->dequeueReusableCell(CommunityQuestionTableViewCell::kIdentifier);
    // A new cell is made only when the table has none to reuse. The quiz row shows fixed content,
    // so a reused one needs no refilling.
    return cell ? cell : new CommunityQuestionTableViewCell;
}

void CommunityViewController::leadingRowSelected(int)
{
    showQuestionView();
}

int CommunityViewController::leadingHeight(int) const
{
    // A constant, so this row needs no measuring, unlike the posts.
    return CommunityQuestionTableViewCell::kHeight;
}

void CommunityViewController::firstPageArrived(const ReplyValue &reply)
{
    // Stored under the name that showOfflinePage() reads, so the offline list is the latest first
    // page written.
    FQCacheUtil::writeReplyLater(reply, kCacheFileName);
}

void CommunityViewController::pageReplied(bool success)
{
    // A failed reply says nothing about whether there are posts, so the label keeps its state.
    if (success)
        m_remindView->setVisible(posts().isEmpty());
}

void CommunityViewController::showOfflinePage()
{
    // The file holds a whole first page, however long: it is read and its posts built off
    // the UI thread, as a reply's are.
    BackgroundWork::run(
        this, kOfflineRowsLabel,
        [] {
            // The work captures nothing and so cannot touch the controller from the other thread;
            // the posts reach it only through the second function.
            const QVariant cached = FQCacheUtil::objectFromFile(kCacheFileName);
            std::optional<FeedList> posts;
            if (cached.isValid())
                posts = ZRTFeed::feedArrayWithDic(ReplyValue::fromJson(QJsonValue::fromVariant(cached)));
            // Without a valid cached reply, or when no list can be built from it, the result is an
            // empty list and the table shows no posts.
            return posts.value_or(FeedList());
        },
        [this](FeedList posts) {
            setPosts(posts);
            // The cached page has no successor, so the cursor and the flag are both set to end
            // paging before the table reloads.
            setNextID(u"-1"_s);
            setHasMore(false);
            reloadData();
        });
}

void CommunityViewController::finishGoodBtnClicked(const FeedRef &feed, const QString &type)
{
    AnalyticsKit::instance().event(u"ID_GO_CLICK_SNS_ZAN"_s);
    // This override only adds the analytics event; the like itself is handled by the base class.
    FeedListViewController::finishGoodBtnClicked(feed, type);
}

void CommunityViewController::finishPhotoClickedWithModel(const FeedRef &feed)
{
    auto *page = new PersonalNoveltyViewController;
    // Set before the push, since push() may delete the page when there is no navigation
    // controller.
    page->setUserID(feed->userId);
    CommunityUi::push(this, page);
}

void CommunityViewController::showQuestionView()
{
    Window *window = Window::keyWindow();
    // Checked before the quiz is created, so no view is left without an owner.
    if (!window)
        return;
    auto *quiz = new QuestionView;
    // The quiz is put on the window and not on this screen, and it is in place before it starts.
    window->addOverlay(quiz);
    quiz->start();
}

void CommunityViewController::editBtnClicked()
{
    AnalyticsKit::instance().event(u"ID_GO_CLICK_SNS_ADD"_s);
    auto *screen = new NewTopicViewController;
    // As delegate, this screen learns of a sent post through finishSendNewTopocWithZRTFeed().
    screen->setDelegate(this);
    CommunityUi::push(this, screen);
}

void CommunityViewController::goSetUserDataBtnClicked()
{
    auto *editor = new PersonInfoViewController;
    CommunityUi::push(this, editor);
}

void CommunityViewController::finishSendNewTopocWithZRTFeed(const FeedRef &)
{
    // The new post is not inserted by hand; reloading the first page fetches it in the server's
    // order.
    headerRereshing();
}

#include "moc_communityviewcontroller.cpp"
