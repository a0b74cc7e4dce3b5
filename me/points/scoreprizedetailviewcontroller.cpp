/*
 * Shows one prize and runs its draw. The parts are built and filled once, from the prize record
 * set beforehand, and stacked again whenever the view's size or the description page's height
 * changes. A draw goes from the button to a request, and its reply first updates the member's
 * points, then leads to the win overlay, the try-again view or a message. The same reply may lower
 * the stock in the prize record and turn the button dead, which nothing here reverses. Sharing a
 * win ends in the delegate callbacks, which restore or remove the overlay.
 */
#include "scoreprizedetailviewcontroller.h"

#include "pointsui.h"
#include "prizesuccessview.h"

#include "platform/config.h"
#include "platform/kits/analyticskit.h"
#include "platform/refresh/dragscrollview.h"
#include "platform/ui/imageloader.h"
#include "platform/ui/outsidetext.h"
#include "platform/ui/images.h"
#include "platform/ui/webview.h"
#include "platform/ui/window.h"
#include "shell/account/accountwidgets.h"
#include "shell/app/appdelegate.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/client/replyfigure.h"
#include "shell/models/userinfo.h"
#include "shell/services/fqsystemservice.h"
#include "shell/util/util.h"

#include <QLabel>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// The prize picture spans the screen at the 320 x 178 of a 320-point screen.
int pictureHeight(int screenWidth)
{
    // The 320.0 keeps the division fractional: 375 gives 208.6, rounded to 209, where whole
    // numbers would give 178.
    return int(std::lround(screenWidth / 320.0 * 178));
}

constexpr int kButtonHeight = 50;
constexpr int kDetailRowHeight = 36;



// Null when nobody is signed in. Ask again after storePoints, which puts a new object in place: a
// pointer taken earlier still has the old score.
std::shared_ptr<UserInfo> member()
{
    return AppDelegate::instance().userInfo();
}

} // namespace

ScorePrizeDetailViewController::ScorePrizeDetailViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(QStringLiteral("ScorePrizeDetailViewController"));
    setHidesBottomBarWhenPushed(true);
}

ScorePrizeDetailViewController::~ScorePrizeDetailViewController() = default;

int ScorePrizeDetailViewController::stock() const
{
    return m_scoreModel->lastPrizeNum;
}

bool ScorePrizeDetailViewController::affordable(int points) const
{
    return canPayForPrize(*m_scoreModel, points);
}

void ScorePrizeDetailViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    // An empty record stands in when none was set, because the code from here on uses m_scoreModel
    // without a null check.
    if (!m_scoreModel)
        m_scoreModel = std::make_shared<ScorePrizeModel>();
    // A QWidget subclass paints its style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("ScorePrizeDetailViewController { background: white; }"));
    QPushButton *back = AccountWidgets::header(this, QStringLiteral("奖品详情"));
    connect(back, &QPushButton::clicked, this, &FQBaseViewController::backAction);

    m_scrollView = new DragScrollView(this);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    m_page = m_scrollView->contentView();
    m_page->setObjectName(QStringLiteral("bottomContentView"));
    m_imageView = PointsUi::label(m_page, "imageView", QStringLiteral("background: #f4f4f4;"));
    m_imageView->setScaledContents(true);
    m_titleLabe = PointsUi::label(m_page, "titleLabe", QStringLiteral("font-size: 16px; color: #333333;"));
    m_desLabel = PointsUi::label(m_page, "desLabel", QStringLiteral("font-size: 12px; color: #666666;"));
    m_desLabel->setWordWrap(true);
    m_desLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scoreContentView = new QWidget(m_page);
    m_scoreContentView->setObjectName(QStringLiteral("scoreContentView"));
    m_scoreLabel = PointsUi::label(m_scoreContentView, "scoreLabel", QStringLiteral("font-size: 18px; color: #f35a5a;"));
    m_jiFenLabel = PointsUi::label(m_scoreContentView, "jiFenLabel", QStringLiteral("font-size: 12px; color: #999999;"));
    m_jiFenLabel->setText(QStringLiteral("积分"));
    m_moneyLabel = PointsUi::label(m_scoreContentView, "moneyLabel", QStringLiteral("font-size: 12px; color: #999999;"));
    m_desContentView = PointsUi::label(m_page, "desContentView",
                                 QStringLiteral("font-size: 14px; color: #333333; background: #f2f2f2; padding-left: 12px;"));
    m_desContentView->setText(QStringLiteral("奖品详情"));
    m_webView = new WebView(m_page);
    m_webView->setObjectName(QStringLiteral("webView"));
    // A child of the screen and not of the scrolled page, so it stays at the bottom while the page
    // moves.
    m_prizeBtn = new QPushButton(QStringLiteral("立即抽奖"), this);
    m_prizeBtn->setObjectName(QStringLiteral("prizeBtn"));
    // The two states are dynamic properties and can hold together: selected greys the button,
    // notEnough lays a picture on it.
    m_prizeBtn->setStyleSheet(QStringLiteral("QPushButton { background: #f35a5a; color: white; border: none; font-size: 17px; }"
                                             "QPushButton[selected=\"true\"] { background: #cccccc; }"
                                             "QPushButton[notEnough=\"true\"] { border-image: url(:/images/noEnouth_score.svg); }"));
    connect(m_prizeBtn, &QPushButton::clicked, this, &ScorePrizeDetailViewController::prizeBtnClicked);

    // The draw button's state is set here and changed only by draw replies.
    const auto signedIn = member();
    const int points = signedIn ? signedIn->score() : 0;
    // The two checks are independent, so a prize that is sold out and also too dear gets both
    // looks. Someone not signed in counts as having 0 points.
    if (stock() < 1)
        setDead(true, false);
    if (!affordable(points))
        setDead(false, true);

    const int screenWidth = Window::mainScreenSize().width();
    ImageLoader::shared().setImage(m_imageView, ImageLoader::imageAddress(m_scoreModel->photo),
                                   QSize(screenWidth, pictureHeight(screenWidth)),
                                   Images::named(QStringLiteral("place_image_detail.png")));
    // The service's texts are shown cut, as the description is measured.
    m_titleLabe->setText(m_scoreModel->name);
    m_desLabel->setText(m_scoreModel->desc);
    m_scoreLabel->setText(prizeCostText(*m_scoreModel));
    // The placeholder goes into the prize record itself, so other holders of the record read "--"
    // too.
    if (m_scoreModel->price.isEmpty())
        m_scoreModel->price = QStringLiteral("--");
    m_moneyLabel->setText(QStringLiteral("价值%1元").arg(OutsideText::shortened(m_scoreModel->price)));
    // The page scrolls with the screen, as high as its content; links open outside it.
    m_webView->setScrollEnabled(false);
    m_webView->setLinksHandedOut(true);
    // Both signals are needed: loadFinished also comes for a failed load, whose result is ignored
    // here, and contentHeightChanged follows a page that grows later.
    connect(m_webView, &WebView::loadFinished, this, [this](bool) { updateFrameWithModel(); });
    connect(m_webView, &WebView::contentHeightChanged, this, [this](int) { updateFrameWithModel(); });
    connect(m_webView, &WebView::linkClicked, this, [](const QUrl &url) {
        if (WebView::isAllowed(url))
            FQSystemService::sharedService().openURL(url.toString());
    });
    // A page that cannot be loaded (not http or https) keeps the place of a failed one.
    updateFrameWithModel();
    // Strict parsing makes a malformed address an invalid URL, where Qt's default mode would try
    // to correct it.
    loadPageBehindLoadingView(m_webView, QUrl(m_scoreModel->desc_link, QUrl::StrictMode));
}

void ScorePrizeDetailViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    // Paired with viewWillDisappear: the tab bar must come back when the screen goes, as it
    // belongs to the main window and not to this screen.
    PointsUi::setMainTabBarHidden(true);
}

void ScorePrizeDetailViewController::viewWillDisappear(bool animated)
{
    FQBaseViewController::viewWillDisappear(animated);
    PointsUi::setMainTabBarHidden(false);
}

void ScorePrizeDetailViewController::resizeEvent(QResizeEvent *event)
{
    FQBaseViewController::resizeEvent(event);
    updateFrameWithModel();
}

int ScorePrizeDetailViewController::descriptionHeight(const QString &text, int width)
{
    // The width loses a margin of 12 on each side, and the size of 12 has to match the label's
    // style. A text measured at 43.2 gets 44, one at 90 gets the limit of 60.
    return std::min(60, int(std::ceil(Util::getHeightWithText(text, 12, width - 24))));
}

// Stacks the parts from the top, each starting where the one above ends. At a width of 375 the
// picture takes 209, the name starts at 217 and the description at 243. A description 30 high puts
// the cost row at 273, the heading at 309 and the web page at 345.
void ScorePrizeDetailViewController::updateFrameWithModel()
{
    // A resize can arrive before viewDidLoad has built the parts.
    if (!m_scrollView)
        return;
    const int w = width();
    // The limit at 0 keeps the height from going negative in a view lower than the title bar and
    // button together.
    m_scrollView->setGeometry(0, kTitleBarBottom, w, std::max(0, height() - kTitleBarBottom - kButtonHeight));
    m_prizeBtn->setGeometry(0, height() - kButtonHeight, w, kButtonHeight);
    const int picture = pictureHeight(w);
    m_imageView->setGeometry(0, 0, w, picture);
    m_titleLabe->setGeometry(12, picture + 8, w - 24, 22);
    const int desTop = picture + 34;
    m_desLabel->setGeometry(12, desTop, w - 24, descriptionHeight(m_scoreModel->desc, w));
    const int rowTop = m_desLabel->geometry().bottom() + 1;
    m_scoreContentView->setGeometry(0, rowTop, w, kDetailRowHeight);
    // The label has to take its text's size first, since its width places the two labels after it.
    // A cost 40 wide ends at 51, the unit then starts at 52 and the value at 94.
    m_scoreLabel->adjustSize();
    m_scoreLabel->setGeometry(12, 0, m_scoreLabel->width(), kDetailRowHeight);
    m_jiFenLabel->setGeometry(m_scoreLabel->geometry().right() + 1, 0, 30, kDetailRowHeight);
    m_moneyLabel->adjustSize();
    m_moneyLabel->setGeometry(m_jiFenLabel->geometry().right() + 1 + 12, 0, m_moneyLabel->width(), kDetailRowHeight);
    m_desContentView->setGeometry(0, m_scoreContentView->geometry().bottom() + 1, w, kDetailRowHeight);
    const int webTop = m_desContentView->geometry().bottom() + 1;
    const int webHeight = m_webView->contentHeight();
    // The web view does not scroll by itself, so it gets its full content height, and the outer
    // scroll view's length has to include it.
    m_webView->setGeometry(0, webTop, w, webHeight);
    m_scrollView->setContentLength(webTop + webHeight);
    m_scrollView->springBack();
}

bool ScorePrizeDetailViewController::isPrizeBtnLive() const
{
    // The button stays enabled in Qt's sense when dead, so isEnabled() would not tell the two
    // states apart.
    return !m_prizeBtn->testAttribute(Qt::WA_TransparentForMouseEvents);
}

// Each flag adds a look and false leaves that look as it was. Touches are stopped in either case.
void ScorePrizeDetailViewController::setDead(bool selected, bool notEnoughImage)
{
    if (selected)
        AccountWidgets::setSelected(m_prizeBtn, true);
    if (notEnoughImage) {
        m_prizeBtn->setProperty("notEnough", true);
        // Qt does not match style sheet selectors again when a dynamic property changes, so the
        // selected state is set once more at its present value after notEnough.
        AccountWidgets::setSelected(m_prizeBtn, AccountWidgets::isSelected(m_prizeBtn));
    }
    m_prizeBtn->setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void ScorePrizeDetailViewController::tellGrid()
{
    if (m_delegate)
        m_delegate->finishPrize();
}

// The tap is counted here and not in sendDraw, so a draw repeated from the try-again view is not
// counted as a tap.
void ScorePrizeDetailViewController::prizeBtnClicked()
{
    AnalyticsKit::instance().event(QStringLiteral("ID_GO_CLICK_SHOPPING"));
    sendDraw();
}

void ScorePrizeDetailViewController::sendDraw()
{
    const auto signedIn = member();
    // Without a member, or with an id of 0, nothing is sent and no waiting view appears.
    if (!signedIn || signedIn->userId() == 0)
        return;
    ZRTWaitingView::showWithType(ZRTWaitingView::Waiting, this);
    // An empty prize or competition id is sent as "0".
    const QVariantMap fields{
        {QStringLiteral("func"), QStringLiteral("lottery")},
        {QStringLiteral("user_id"), QString::number(signedIn->userId())},
        {QStringLiteral("vcode"), signedIn->vcode()},
        {QStringLiteral("prize_id"), m_scoreModel->prize_id.isEmpty() ? QStringLiteral("0") : m_scoreModel->prize_id},
        {QStringLiteral("mid"), m_scoreModel->competion_id.isEmpty() ? QStringLiteral("0") : m_scoreModel->competion_id},
        {QStringLiteral("params"), QStringLiteral("")},
    };
    // Kept by value, because another member may be signed in by the time the reply comes;
    // storePoints compares the two.
    const int memberId = signedIn->userId();
    APIClient::sharedClient()->requestPath(
        QString(), fields, [this, memberId](const ReplyValue &reply) { drawReplied(reply, memberId); },
        [this](const APIError &) {
            ZRTWaitingView::dissmiss();
            showNetworkNotAvailable();
        },
        this);
}

// A code of 1 is a win, a rule of 2 a draw without a prize, and other replies show their message.
// The points are stored before the branches, so the affordability checks use the new balance.
void ScorePrizeDetailViewController::drawReplied(const ReplyValue &reply, int memberId)
{
    ZRTWaitingView::dissmiss();
    storePoints(reply, memberId);
    const auto signedIn = member();
    const int points = signedIn ? signedIn->score() : 0;

    if (intForKey(reply, "code"_L1) == 1) {
        PrizeSuccessView *overlay = PrizeSuccessView::showPrizeSuccessRemindViewWithScoreModel(m_scoreModel, this);
        // Each win makes a new overlay, so the signal is connected each time; Qt drops the
        // connection when the overlay is destroyed.
        connect(overlay, &PrizeSuccessView::finishShareBtnClicked, this,
                &ScorePrizeDetailViewController::finishShareBtnClicked);
        // The win uses up one prize in the shared record. With 1 left the stock becomes 0 and the
        // button goes dead, as it does when the points no longer pay for another draw.
        const int left = stock() - 1;
        m_scoreModel->lastPrizeNum = left;
        if (left < 1 || !affordable(points))
            setDead(true, false);
        tellGrid();
        return;
    }
    const QString message = textForKey(reply, "msg"_L1);
    if (intForKey(reply, "rule"_L1) == 2) {
        ZRTWaitingView::showWithType(ZRTWaitingView::PrizeFail, this);
        // While another draw is possible the button stays live and the grid is not told.
        if (stock() >= 1 && affordable(points))
            return;
        setDead(true, false);
        tellGrid();
        return;
    }
    ZRTWaitingView::showWithType(ZRTWaitingView::Message, message, this);
    // The button's state follows from the message's exact text: one wording means too few points,
    // the other a prize that has run out. Another message leaves the button as it is, and the grid
    // is told in each case.
    if (message == QStringLiteral("积分不足"))
        setDead(false, true);
    if (message == QStringLiteral("此奖品被抽完了")) {
        setDead(true, false);
        m_scoreModel->lastPrizeNum = 0;
    }
    tellGrid();
}

void ScorePrizeDetailViewController::storePoints(const ReplyValue &reply, int memberId)
{
    // A reply without a balance in range keeps the points; one that arrives after the member
    // signed out, or another signed in, changes no member record.
    RefusedFigures refused("lottery"_L1);
    const ReplyValue total = reply.value("score"_L1);
    // An absent or null balance is passed over without being treated as a refused figure. The
    // upper limit is that of int, so the conversion below loses nothing: 2147483648 is out of
    // range.
    const auto points = total.isUndefined() || total.isNull()
                            ? std::nullopt
                            : refused.integer("score"_L1, total, 0, std::numeric_limits<int>::max());
    const auto signedIn = member();
    if (!points || !signedIn || signedIn->userId() != memberId)
        return;
    // The change is made on a copy that then replaces the record, so code still holding the old
    // one does not see its score change.
    auto changed = std::make_shared<UserInfo>(*signedIn);
    changed->setScore(int(*points));
    AppDelegate::instance().setUserInfo(changed);
}

void ScorePrizeDetailViewController::finishShareBtnClicked()
{
    // Grabbing the screen draws its child widgets too, so this has to run while the overlay is
    // still in its share layout.
    const QImage picture = grab().toImage();
    ShareKit &kit = ShareKit::instance();
    kit.setWXMessageTypeImage();
    // This screen is both the panel's host and its delegate, so the outcome comes back to
    // didFinishShare and didCloseSharePanel.
    kit.presentSharePanel(this, Config::instance().value(QStringLiteral("kits/shareAppKey")), QString(), picture,
                          {ShareKit::Target::WeChatSession, ShareKit::Target::WeChatTimeline}, this);
}

void ScorePrizeDetailViewController::didFinishShare(const QString &error)
{
    // An empty error means success and removes the overlay. After a failure the overlay stays and
    // leaves its share layout, so the member can share again or close it.
    if (!error.isEmpty()) {
        showToast(QStringLiteral("分享失败！"));
        PrizeSuccessView::backPrizeSuccessRemindView();
        return;
    }
    AnalyticsKit::instance().event(QStringLiteral("ID_GO_WINNING_SHARE_SUCCESS"));
    PrizeSuccessView::dismissPrizeSuccessRemindView();
}

void ScorePrizeDetailViewController::didCloseSharePanel()
{
    PrizeSuccessView::backPrizeSuccessRemindView();
}

// Checks stock and points again before drawing, in that order, so a prize that is both sold out
// and too dear is reported as sold out. The button's state is not touched here.
void ScorePrizeDetailViewController::finishPrizeAgainBtnClicked()
{
    ZRTWaitingView::dissmiss();
    const auto signedIn = member();
    const int points = signedIn ? signedIn->score() : 0;
    if (stock() <= 0)
        showToast(QStringLiteral("奖品不足！"));
    else if (!affordable(points))
        showToast(QStringLiteral("积分不足！"));
    else
        sendDraw();
}

#include "moc_scoreprizedetailviewcontroller.cpp"
