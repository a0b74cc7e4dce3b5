/*
 * Covers a host screen with the news of a won prize. The static show method builds the overlay,
 * fills in the member and the prize, hides the host's title parts and lays everything out for the
 * host's height. The share button switches to a layout for sharing and then emits a signal;
 * backPrizeSuccessRemindView() takes the share strip away again. Dismissing deletes the overlay,
 * whose destructor shows the hidden title parts. The static calls find the overlay through the
 * remembered host, so showing must come first.
 */
#include "prizesuccessview.h"

#include "pointsui.h"
#include "platform/applifecycle.h"
#include "platform/ui/imageloader.h"
#include "platform/ui/images.h"
#include "platform/ui/outsidetext.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"

#include <QLabel>
#include <QPushButton>

#include <cmath>

// The guarded pointer turns null when the host is destroyed, so the static calls never reach a
// dead widget.
QPointer<QWidget> PrizeSuccessView::s_host;

namespace {

constexpr int kPhotoSide = 50;
constexpr QSize kPrizePicture(157, 86);

ShownLabel *overlayLabel(QWidget *parent, const char *name, const QString &style)
{
    auto *label = PointsUi::label(parent, name, style);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget *panel(QWidget *parent, const char *name, const QString &colour, int radius)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QLatin1String(name));
    view->setAttribute(Qt::WA_StyledBackground);
    // The first arg() call fills %1 and %2 together and leaves %3 for the radius. The id selector
    // keeps the style from the panel's children.
    view->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: %3px; }").arg(QLatin1String(name), colour).arg(radius));
    return view;
}

} // namespace

// The red and yellow panels are parents of later parts, so the class must declare them before
// those parts: members are initialised in declaration order, whatever the order written here.
PrizeSuccessView::PrizeSuccessView(QWidget *host)
    : QWidget(host)
    , m_bgView(panel(this, "bgView", QStringLiteral("rgba(0,0,0,0.6)"), 0))
    , m_headerImageView(overlayLabel(this, "headerImageView", QString()))
    , m_starImageView(overlayLabel(this, "starImageView", QString()))
    , m_redBgView(panel(this, "redBgView", QStringLiteral("#f16855"), 6))
    , m_yellowBgView(panel(m_redBgView, "yellowBgView", QStringLiteral("#fff3c4"), 3))
    , m_contactTextLabel(overlayLabel(m_redBgView, "contactTextLabel", QStringLiteral("font-size: 13px; color: white;")))
    , m_shareBtn(new QPushButton(QStringLiteral("分享给好友"), m_redBgView))
    , m_bottomView(panel(this, "bottomView", QStringLiteral("#20c1d7"), 0))
    , m_colseBtn(new QPushButton(QStringLiteral("×"), this))
    , m_photoImageView(overlayLabel(this, "photoImageView", QString()))
    , m_prizeImageView(overlayLabel(m_yellowBgView, "prizeImageView", QString()))
    , m_nameLabel(overlayLabel(m_redBgView, "nameLabel", QStringLiteral("font-size: 15px; color: white;")))
    , m_prizeNameLabel(overlayLabel(m_yellowBgView, "prizeNameLabel", QStringLiteral("font-size: 15px; color: #f16855;")))
{
    setObjectName(QStringLiteral("PrizeSuccessView"));
    m_starImageView->setPixmap(Images::named(QStringLiteral("prize_star_icon.png")));
    m_contactTextLabel->setText(QStringLiteral("工作人员将在7个工作日内与您联系"));
    m_contactTextLabel->setWordWrap(true);
    m_shareBtn->setObjectName(QStringLiteral("shareBtn"));
    m_colseBtn->setObjectName(QStringLiteral("colseBtn"));
    m_colseBtn->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 24px; border: none; background: transparent; }"));
    m_shareBtn->setStyleSheet(QStringLiteral("QPushButton { background: #f7c844; color: #f16855; border: none; border-radius: 4px; font-size: 15px; }"));
    m_prizeImageView->setScaledContents(true);
    m_photoImageView->setScaledContents(true);
    m_bottomView->hide();
    // The layout changes before the signal goes out, so a directly connected receiver finds the
    // share layout already in place.
    connect(m_shareBtn, &QPushButton::clicked, this, [this] {
        showShareLayout();
        Q_EMIT finishShareBtnClicked();
    });
    connect(m_colseBtn, &QPushButton::clicked, this, [] { dismissPrizeSuccessRemindView(); });
}

PrizeSuccessView::~PrizeSuccessView()
{
    // The parts belong to the host and may be gone before the overlay; the guarded pointers let
    // those be passed over.
    for (const QPointer<QWidget> &part : std::as_const(m_hiddenBar))
        if (part)
            part->show();
}

QWidget *PrizeSuccessView::hostView()
{
    return s_host;
}

QWidget *PrizeSuccessView::part(const char *name) const
{
    // The search goes through all levels, so parts nested in the red or yellow panel are found
    // too; an unknown name gives null.
    return findChild<QWidget *>(QLatin1String(name));
}

// Both the prize and the host are used without a check, so neither may be null. The member may be
// missing: the name is then left out of the sentence and the avatar address is made from an empty
// text.
PrizeSuccessView *PrizeSuccessView::showPrizeSuccessRemindViewWithScoreModel(const ScorePrizeRef &model, QWidget *host)
{
    auto *view = new PrizeSuccessView(host);
    const auto member = AppDelegate::instance().userInfo();
    view->m_nameLabel->setText(QStringLiteral("%1抽中了").arg(member ? OutsideText::shortened(member->name()) : QString()));
    view->m_prizeNameLabel->setText(model->name);
    // The avatar is a circle (corner radius half its side), the placeholder too.
    const auto circle = [](const QImage &image) { return Images::circular(image, kPhotoSide); };
    ImageLoader::shared().setImage(view->m_photoImageView, ImageLoader::imageAddress(member ? member->icon() : QString()),
                                   QSize(kPhotoSide, kPhotoSide),
                                   circle(Images::named(QStringLiteral("person_photo_default_icon.png")).toImage()), circle);
    ImageLoader::shared().setImage(view->m_prizeImageView, ImageLoader::imageAddress(model->photo), kPrizePicture,
                                   Images::named(QStringLiteral("place_image_detail.png")));
    s_host = host;
    // The overlay covers the whole screen, status bar and title bar included, while it is up.
    AppLifecycle::instance().setStatusBarHidden(true);
    for (QWidget *part : host->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // A part counts when it lies wholly above the title bar's lower edge. isVisibleTo() leaves
        // out parts that were already hidden, so the destructor does not show something the host
        // itself had put away.
        if (part != view && part->isVisibleTo(host) && part->geometry().bottom() < FQBaseViewController::kTitleBarBottom) {
            part->hide();
            view->m_hiddenBar.append(part);
        }
    }
    // The size must be set first, because layoutForHeight() takes its widths from this widget.
    view->setGeometry(host->rect());
    view->layoutForHeight(host->height());
    view->show();
    view->raise();
    return view;
}

void PrizeSuccessView::dismissPrizeSuccessRemindView()
{
    // The status bar comes back before the host is checked, so it returns even when the host is
    // already gone.
    AppLifecycle::instance().setStatusBarHidden(false);
    if (!s_host)
        return;
    // Deletion waits for the event loop because this may run inside the close button's own click.
    // The title parts return with the destructor, not at once.
    for (PrizeSuccessView *view : s_host->findChildren<PrizeSuccessView *>(Qt::FindDirectChildrenOnly))
        view->deleteLater();
}

// Positions are first worked out in the overlay's coordinates, one below the other from the banner
// down, and turned into the panels' coordinates when the parts are placed.
void PrizeSuccessView::layoutForHeight(int h)
{
    // The star ring round the avatar, whose centre is the star's.
    constexpr int kStar = 60;
    const int w = width();
    m_bgView->setGeometry(rect());
    // The base layout (a 568-point screen), then the changes of a taller or a 480-point one.
    int bannerW = w - 4;
    // These give a red card top of 150, a star top of 180, a name top of 240, a yellow panel top
    // of 290 and a share button top of 490.
    int bannerH = 160, bannerTop = 10;
    int redTop = bannerTop + bannerH - 20;
    int starTop = bannerTop + bannerH + 10;
    int nameTop = starTop + kStar;
    int yellowTop = nameTop + 50, yellowH = 180;
    int prizeW = kPrizePicture.width(), prizeH = kPrizePicture.height(), prizeTop = 20;
    int shareTop = yellowTop + yellowH + 20;
    if (h > 568) {
        bannerTop = 0;
        // The banner keeps its 316 to 160 proportions. At width 375 it is 371 wide and 188 high,
        // which puts the red card at 168 and the share button at 528. The tops below must be
        // worked out again, since they were derived from the old height.
        bannerH = int(std::lround(bannerW * 160.0 / 316));
        redTop = bannerH - 20;
        starTop = bannerTop + bannerH + 10;
        nameTop = starTop + kStar;
        yellowTop = nameTop + 50;
        yellowH = 200;
        shareTop = yellowTop + yellowH + 20;
        m_nameLabel->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; color: white;"));
        m_prizeNameLabel->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; color: #f16855;"));
    } else if (h == 480) {
        // The short screen tightens the gaps: the star starts at 131, the name at 181, the yellow
        // panel at 211 and the share button at 386.
        bannerTop = 0;
        bannerH = 131;
        m_headerImageView->setPixmap(Images::named(QStringLiteral("prizeHeader480_icon.png")));
        redTop = bannerH - 10;
        starTop = bannerTop + bannerH;
        nameTop = starTop + kStar - 10;
        yellowTop = starTop + kStar + 20;
        yellowH = 160;
        prizeTop = 10;
        shareTop = yellowTop + yellowH + 15;
    }
    // The red card always ends 24 above the bottom edge, wherever its top is.
    const int redH = h - 24 - redTop;
    m_headerImageView->setGeometry(2, bannerTop, bannerW, bannerH);
    // The banner picture, drawn at the banner's size (the 480-point one has its own).
    if (h != 480)
        m_headerImageView->setPixmap(Images::named(QStringLiteral("prizeHeader_icon.png"), QSize(bannerW, bannerH)));
    m_redBgView->setGeometry(12, redTop, w - 24, redH);
    m_starImageView->setGeometry((w - kStar) / 2, starTop, kStar, kStar);
    // Half the star less half the photo is 30 - 25, so the avatar sits 5 inside the star's edge on
    // each side.
    m_photoImageView->setGeometry((w - kPhotoSide) / 2, starTop + kStar / 2 - kPhotoSide / 2, kPhotoSide, kPhotoSide);
    // The ring of stars and the avatar in it stand over the red card's top.
    m_starImageView->raise();
    m_photoImageView->raise();
    // Parts inside the red card are placed in its own coordinates.
    const int cardW = w - 24;
    m_nameLabel->setGeometry(0, nameTop - redTop, cardW, 22);
    m_yellowBgView->setGeometry(12, yellowTop - redTop, cardW - 24, yellowH);
    // Centred in the yellow panel: at width 320 the panel is 272 wide and the picture starts at
    // (272 - 157) / 2 = 57.
    m_prizeImageView->setGeometry((cardW - 24 - prizeW) / 2, prizeTop, prizeW, prizeH);
    m_prizeNameLabel->setGeometry(0, prizeTop + prizeH + 5, cardW - 24, 22);
    // bottom() is the last row inside the label, hence the extra 1. In the base layout the prize
    // name covers 111 to 132 and this text starts at 138.
    m_contactTextLabel->setGeometry(12, m_prizeNameLabel->geometry().bottom() + 1 + 5, cardW - 48, 40);
    // The label was built in the red card and moves into the yellow panel here. A change of parent
    // hides a widget, so without the show() below the text would be missing.
    m_contactTextLabel->setParent(m_yellowBgView);
    m_contactTextLabel->setStyleSheet(QStringLiteral("font-size: 13px; color: #666666;"));
    m_contactTextLabel->show();
    m_shareBtn->setGeometry((cardW - 160) / 2, shareTop - redTop, 160, 40);
    m_bottomView->setGeometry(0, h - 90, w, 90);
    m_colseBtn->setGeometry(w - 44, 24, 40, 40);
}

void PrizeSuccessView::showShareLayout()
{
    // The translucent black gives way to solid red, so the host no longer shows through.
    m_bgView->setStyleSheet(QStringLiteral("#bgView { background: #f16855; }"));
    m_bottomView->show();
    m_colseBtn->hide();
    m_contactTextLabel->hide();
    // With the contact text hidden the picture and the name can move down: the picture covers 35
    // to 120 of the yellow panel and the name starts at 140.
    m_prizeImageView->move(m_prizeImageView->x(), 35);
    m_prizeNameLabel->move(m_prizeNameLabel->x(), 140);
}

void PrizeSuccessView::backPrizeSuccessRemindView()
{
    if (!s_host)
        return;
    // Only the overlays directly under the remembered host are changed; x stays as the layout set
    // it, and just the vertical places are given anew.
    for (PrizeSuccessView *view : s_host->findChildren<PrizeSuccessView *>(Qt::FindDirectChildrenOnly)) {
        view->m_bottomView->hide();
        view->m_colseBtn->show();
        view->m_contactTextLabel->show();
        view->m_prizeImageView->move(view->m_prizeImageView->x(), 20);
        view->m_prizeNameLabel->move(view->m_prizeNameLabel->x(), 123);
    }
}

#include "moc_prizesuccessview.cpp"
