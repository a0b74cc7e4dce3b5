/*
 * Shows a card with the member's badge, photo, name and steps, and shares a picture of it to
 * WeChat. The model has to be filled before loading: viewDidLoad() creates the widgets,
 * initShareData() copies the model into them and layoutCard() places them. Sharing changes the
 * page for a moment, swapping the buttons for a footer and laying it out again, renders it to an
 * image, hands that to ShareKit and changes everything back. The m_sharing flag and the visibility
 * of the bottom panels are the state that layoutCard() reads, so both must be set before it is
 * called.
 */
#include "shareweixinviewcontroller.h"

#include "competitions/ranking/matchscreens.h"
#include "competitions/views/roundedimageview.h"
#include "platform/clock.h"
#include "platform/kits/analyticskit.h"
#include "platform/kits/sharekit.h"
#include "platform/ui/imageloader.h"
#include "platform/ui/images.h"
#include "shell/client/nullreplace.h"
#include "platform/ui/shownlabel.h"

#include <QJsonValue>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int kNavHeight = 64;
constexpr int kShareButtonsHeight = 90;
constexpr int kFooterHeight = 60;

// Badge @p name filling @p band: drawn as large as covers the band keeping the picture's
// proportions, and cut to the band about its middle, so its check stays a circle whatever
// the band's proportions.
QPixmap badgeFilling(const QString &name, const QSize &band)
{
    // Loaded once at its own size just to learn the proportions. A missing picture or an empty
    // band ends here, before any scaling.
    const QPixmap natural = Images::named(name);
    if (natural.isNull() || band.isEmpty())
        return natural;
    // A 300 × 150 picture for a 290 × 130 band becomes 290 × 145: the larger of the two factors
    // wins, so the width fits and 15 points of height are left over.
    const QSizeF scaled = natural.deviceIndependentSize().scaled(QSizeF(band), Qt::KeepAspectRatioByExpanding);
    // Rounding up, with the band as the lower limit, keeps a fraction from leaving an uncovered
    // edge.
    const QSize covering = QSize(int(std::ceil(scaled.width())), int(std::ceil(scaled.height()))).expandedTo(band);
    const QPixmap drawn = Images::named(name, covering);
    const qreal ratio = drawn.devicePixelRatio();
    // Half the surplus is cut from each side; in the example above the cut starts at (0, 7).
    const QPoint corner((covering.width() - band.width()) / 2, (covering.height() - band.height()) / 2);
    // copy() counts device pixels, so at a ratio of 2 the corner becomes (0, 14) and the size 580
    // × 260.
    QPixmap cut = drawn.copy(QRect(corner * ratio, band * ratio));
    // With the ratio set, those 580 × 260 pixels show as 290 × 130 points again.
    cut.setDevicePixelRatio(ratio);
    return cut;
}

ShownLabel *cardLabel(QWidget *parent, const char *name, const char *style)
{
    auto *l = new ShownLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QLatin1String(style));
    return l;
}

} // namespace

QString ShareModel::rankOf(const QString &ownRank)
{
    // An empty rank, or one that counts as 0, becomes the same "--" that badgeName() tests for.
    return ownRank.isEmpty() || integerOf(ownRank) == 0 ? u"--"_s : ownRank;
}

QString ShareModel::badgeName() const
{
    const QString encourage = u"wx_encourage_icon.png"_s;
    // Missing or zero figures are sorted out first, so the comparisons below work on a known rank
    // and a real number of people.
    if (allPeople.isEmpty() || allPeople == u"--" || integerOf(allPeople) == 0 || rank == u"--" || steps == u"--")
        return encourage;
    // Tested before the last place: a member alone in the ranking is first and last at once and
    // gets the highest badge. First place also wins over a step count of 0.
    if (integerOf(rank) == 1)
        return u"wx_hightest_icon.png"_s;
    // Rank 20 of 20 ends here, while rank 5 of 20 with 3000 steps goes on to the last badge.
    if (integerOf(steps) == 0 || integerOf(rank) == integerOf(allPeople))
        return encourage;
    return u"wx_attempt_icon.png"_s;
}

ShareWeiXinViewController::ShareWeiXinViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(u"ShareWeiXinViewController"_s);
    setHidesBottomBarWhenPushed(true);
}

ShareWeiXinViewController::~ShareWeiXinViewController() = default;

QSize ShareWeiXinViewController::cardScreenSize() const
{
    // The size of the screen, not of this widget: it picks the layout variant and sets the size of
    // the shared picture.
    return MatchViewController::screenSizeOf(this);
}

void ShareWeiXinViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    setStyleSheet(u"#ShareWeiXinViewController, #contentScrollview { background: #20c1d7; }"_s);
    // The title bar is the screen's own background where the content starts below it (the
    // smallest screen): painted teal like the content, the white back button and title show.
    setAttribute(Qt::WA_StyledBackground);
    AnalyticsKit::instance().event(u"ID_GO_SHARE_COME_IN"_s);

    m_contentScrollview = new QWidget(this);
    m_contentScrollview->setObjectName(u"contentScrollview"_s);
    m_contentScrollview->setAttribute(Qt::WA_StyledBackground);
    m_backBtn = new QPushButton(u"返回"_s, this);
    m_backBtn->setObjectName(u"backBtn"_s);
    m_backBtn->setStyleSheet(u"color: white; border: none;"_s);
    connect(m_backBtn, &QPushButton::clicked, this, &ShareWeiXinViewController::backAction);
    m_shareTitleLabel = cardLabel(this, "shareTitleLabel", "color: white; font-size: 17px;");
    m_shareTitleLabel->setText(u"分享"_s);

    m_secondContentView = new QWidget(m_contentScrollview);
    m_secondContentView->setObjectName(u"secondContentView"_s);
    m_secondContentView->setAttribute(Qt::WA_StyledBackground);
    m_secondContentView->setStyleSheet(u"#secondContentView { background: white; border-radius: 8px; }"_s);
    // This label carries the badge picture. It gets it in layoutCard(), since the cut depends on
    // the band's size.
    m_levelImageView = cardLabel(m_secondContentView, "levelImageView", "");
    // The radius is half the smaller photo side of 55; layoutCard() sets it again to suit the side
    // in use.
    m_photoImageView = new RoundedImageView(27.5, m_secondContentView);
    m_photoImageView->setObjectName(u"photoImageView"_s);
    m_photoImageView->setBorderColor(QColor(u"#6ee3f3"_s));
    m_photoImageView->setBorderWidth(2.5);
    m_nameLabel = cardLabel(m_secondContentView, "nameLabel", "color: #333333; font-size: 14px;");
    m_nameLabel->setElideMode(Qt::ElideRight);
    m_stepLabel = cardLabel(m_secondContentView, "stepLabel", "color: #ff9c00; font-size: 40px;");
    m_yellowLineView = new QWidget(m_secondContentView);
    m_yellowLineView->setObjectName(u"yellowLineView"_s);
    m_yellowLineView->setAttribute(Qt::WA_StyledBackground);
    m_yellowLineView->setStyleSheet(u"background: #ffd200;"_s);
    m_todayStepTextLabel = cardLabel(m_secondContentView, "todayStepTextLabel", "color: #999999; font-size: 13px;");
    m_todayStepTextLabel->setText(u"今日步数"_s);
    m_timeLabel = cardLabel(m_contentScrollview, "timeLabel", "color: white; font-size: 11px;");

    m_bottomContentView = cardLabel(m_contentScrollview, "bottomContentView", "color: white; font-size: 13px;");
    // The cast is valid because cardLabel() made this widget, and it returns a label.
    static_cast<QLabel *>(m_bottomContentView)->setText(u"Tessaly健康 · 每天走一走"_s);
    m_shareBottomContentView = new QWidget(m_contentScrollview);
    m_shareBottomContentView->setObjectName(u"shareBottomContentView"_s);
    // Creation order decides the place: layoutCard() puts the first button on the left and the
    // second on the right.
    auto *toFriend = new QPushButton(u"微信好友"_s, m_shareBottomContentView);
    toFriend->setObjectName(u"wxShareToFriendBtn"_s);
    connect(toFriend, &QPushButton::clicked, this, &ShareWeiXinViewController::wxShareToFriendBtnClicked);
    auto *toCircle = new QPushButton(u"朋友圈"_s, m_shareBottomContentView);
    toCircle->setObjectName(u"wxShareToFriendCircleBtn"_s);
    connect(toCircle, &QPushButton::clicked, this, &ShareWeiXinViewController::wxShareToFriendCircleBtnClicked);
    // The texts and the layout need every widget above, so these two calls come last.
    initShareData();
    layoutCard();
}

void ShareWeiXinViewController::initShareData()
{
    // The larger of the card's two photo sizes (a tall screen's).
    ImageLoader::shared().setImage(m_photoImageView, ImageLoader::imageAddress(m_shareModel.photo), QSize(70, 70),
                                   Images::named(u"person_photo_default_icon.png"_s));
    m_nameLabel->setText(m_shareModel.name);
    m_stepLabel->setText(m_shareModel.steps);
    Clock *clock = Clock::current();
    // The time is taken when the page loads, not at the share, and is shown in the clock's own
    // time zone.
    m_timeLabel->setText(u"分享时间:%1"_s.arg(
        clock->now().toTimeZone(clock->timeZone()).toString(u"yyyy年MM月dd日 HH:mm"_s)));
}

void ShareWeiXinViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    MatchViewController::setMainTabBarVisible(this, false);
    // The footer appears just while a picture is taken; otherwise its place belongs to the share
    // buttons. The layout follows because the time label depends on which of the two is visible.
    m_bottomContentView->hide();
    m_shareBottomContentView->show();
    layoutCard();
}

void ShareWeiXinViewController::resizeEvent(QResizeEvent *event)
{
    FQBaseViewController::resizeEvent(event);
    layoutCard();
}

void ShareWeiXinViewController::layoutCard()
{
    // A resize may come before viewDidLoad() has created the widgets.
    if (!m_contentScrollview)
        return;
    // Laid out in the view's own size; the screen's height picks the variant.
    const int w = width();
    const int h = height();
    const bool small = cardScreenSize().height() == 480;
    // On the smallest screen the picture is taken of the content alone, which then
    // reaches the top; otherwise of the whole screen, without the back button and title.
    const int contentTop = small && !m_sharing ? kNavHeight : 0;
    // On a 480-point screen the content starts at 64 and moves to 0 while a picture is taken; on
    // the others it is always at 0.
    m_contentScrollview->setGeometry(0, contentTop, w, h - contentTop);
    m_backBtn->setGeometry(4, 24, 60, 36);
    m_shareTitleLabel->setGeometry(70, 24, w - 140, 36);
    // The content may cover the whole page, so the button and the title have to be brought in
    // front of it.
    m_backBtn->raise();
    m_shareTitleLabel->raise();

    const int panelTop = small ? 10 : kNavHeight + 10;
    // At a height of 568 this gives 568 - 0 - 74 - 90 - 30 = 374. The last 30 points hold the time
    // label of 20 and a gap of 10 under the card.
    const int panelHeight = h - contentTop - panelTop - kShareButtonsHeight - 30;
    // The lower limit of 200 keeps the card from collapsing, or going negative, while the page is
    // still very low.
    m_secondContentView->setGeometry(15, panelTop, w - 30, std::max(200, panelHeight));
    const int pw = m_secondContentView->width();
    // A 568-point screen is not tall yet; it takes the compact sizes without the corrections for
    // the smallest one.
    const bool tall = cardScreenSize().height() > 568;
    // Scales with the width on tall screens and drops the fraction: a width of 375 gives 199 and
    // 414 gives 219.
    const int badgeHeight = tall ? int(float(w) / 320.0f * 170.0f) : 130;
    m_levelImageView->setGeometry(0, 0, pw, badgeHeight);
    // Uses the label's new size, so it has to follow setGeometry(); the badge is cut again at each
    // layout.
    m_levelImageView->setPixmap(badgeFilling(m_shareModel.badgeName(), m_levelImageView->size()));
    const int photoSide = tall ? 70 : 55;
    const int photoTop = badgeHeight + (small ? -5 : 5);
    // Half the side makes the photo a circle, so the radius has to change along with the side.
    m_photoImageView->setCornerRadius(photoSide / 2.0);
    m_photoImageView->setBorderWidth(tall ? 3 : 2.5);
    m_photoImageView->setGeometry((pw - photoSide) / 2, photoTop, photoSide, photoSide);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. On a tall page 375 wide
    // the photo runs from 204 to 273 and the name starts at 284.
    const int nameTop = m_photoImageView->geometry().bottom() + 1 + (tall ? 10 : 5);
    m_nameLabel->setGeometry(0, nameTop, pw, 20);
    // The smallest card has no room to spare: its figure stands closer under the name, so
    // that the caption below it ends clear of the card's edge.
    const int stepGap = tall ? (w == 375 ? 55 : 75) : (small ? 5 : 10);
    const int stepHeight = tall ? 70 : 48;
    // Just the tall variant replaces the styles; the others keep the sizes given in viewDidLoad().
    if (tall) {
        m_nameLabel->setStyleSheet(u"color: #333333; font-size: 16px;"_s);
        m_stepLabel->setStyleSheet(u"color: #ff9c00; font-size: 60px;"_s);
        m_todayStepTextLabel->setStyleSheet(u"color: #999999; font-size: 15px;"_s);
        m_timeLabel->setStyleSheet(u"color: white; font-size: 12px;"_s);
    }
    m_stepLabel->setGeometry(0, nameTop + 20 + stepGap, pw, stepHeight);
    const int lineTop = m_stepLabel->geometry().bottom() + 1;
    const int lineWidth = tall ? 210 : 160;
    m_yellowLineView->setGeometry((pw - lineWidth) / 2, lineTop, lineWidth, 1);
    // On the smallest screen the caption sits 3.5 points under the line, rounded to a whole point.
    const int captionGap = tall ? 6 : (small ? 4 : 3);
    m_todayStepTextLabel->setGeometry(0, lineTop + 1 + captionGap, pw, 18);

    const int contentHeight = m_contentScrollview->height();
    m_shareBottomContentView->setGeometry(0, contentHeight - kShareButtonsHeight, w, kShareButtonsHeight);
    // Direct children come in the order they were created, which makes the index the column.
    const auto buttons = m_shareBottomContentView->findChildren<QPushButton *>();
    // Each button is centred in its half: at a width of 320 the halves are 160 and the buttons
    // start at 30 and 190.
    for (int i = 0; i < buttons.size(); ++i)
        buttons.at(i)->setGeometry(w / 2 * i + (w / 2 - 100) / 2, 20, 100, 44);
    m_bottomContentView->setGeometry(0, contentHeight - kFooterHeight, w, kFooterHeight);
    // The time stands on whichever bottom panel shows.
    const int timeBottom = m_bottomContentView->isVisible() ? m_bottomContentView->y() : m_shareBottomContentView->y();
    // The footer is 30 points lower than the button panel, so the time moves down by 30 when the
    // two are swapped.
    m_timeLabel->setGeometry(0, timeBottom - 20, w, 20);
}

QImage ShareWeiXinViewController::getNormalImage(QWidget *view, const QSize &size, qreal scale)
{
    // The image is made in pixels: 320 × 480 points at a scale of 2 need 640 × 960.
    QImage image(size * scale, QImage::Format_RGB32);
    // Lets the painter work in points, so the view fills the image at the higher resolution.
    image.setDevicePixelRatio(scale);
    // A new QImage has undefined contents and this format has no transparency, so parts the view
    // does not paint must be given a colour.
    image.fill(Qt::white);
    QPainter painter(&image);
    // Hidden children are not rendered, which is why the caller changes visibility before it calls
    // this.
    view->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

void ShareWeiXinViewController::wxShareToFriendBtnClicked()
{
    // The target travels as an int and is turned back into the enum in shareToWeiXinWithTarget().
    shareToWeiXinWithTarget(int(ShareKit::Target::WeChatSession));
}

void ShareWeiXinViewController::wxShareToFriendCircleBtnClicked()
{
    shareToWeiXinWithTarget(int(ShareKit::Target::WeChatTimeline));
}

void ShareWeiXinViewController::shareToWeiXinWithTarget(int target)
{
    const QSize screen = cardScreenSize();
    const bool small = screen.height() == 480;
    // Set before layoutCard(), which reads it to move the content to the top on the smallest
    // screen.
    m_sharing = true;
    m_bottomContentView->show();
    m_shareBottomContentView->hide();
    // On the smallest screen these two may stay: they are not children of the content, which alone
    // is rendered there.
    if (!small) {
        m_backBtn->hide();
        m_shareTitleLabel->hide();
    }
    // Must run before the picture, or the time would still stand above the hidden buttons.
    layoutCard();
    QWidget *pictured = small ? m_contentScrollview : static_cast<QWidget *>(this);
    // The image has the screen's size in points and this display's pixel ratio.
    m_lastPicture = getNormalImage(pictured, screen, devicePixelRatioF());

    ShareKit &kit = ShareKit::instance();
    kit.setWXMessageTypeImage();
    // The answer may come after the card is destroyed. The QPointer is then null, where a plain
    // pointer would dangle.
    kit.shareImageToTarget(ShareKit::Target(target), m_lastPicture, this, [card = QPointer(this)](int code) {
        // A card popped meanwhile is not touched.
        if (!card || code != 200)
            return;
        AnalyticsKit::instance().event(u"ID_GO_SHARE_SUCCESS"_s);
        card->showToast(u"分享成功！"_s);
    });

    // Restored at once, without waiting for the share's outcome.
    m_sharing = false;
    m_bottomContentView->hide();
    m_shareBottomContentView->show();
    m_backBtn->show();
    m_shareTitleLabel->show();
    // Needed once more after the flag and the panels are reset: it moves the content below the
    // title bar on the smallest screen and the time above the buttons.
    layoutCard();
}

#include "moc_shareweixinviewcontroller.cpp"
