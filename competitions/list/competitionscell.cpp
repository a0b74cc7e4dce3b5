/*
 * Shows one match as a card: a banner picture with its names and, below it, one of two footers.
 * updateUIWithModel() fills both footers, shows the one that fits whether the match is open, and
 * then calls layoutCard(). The layout measures the texts just set, so they have to be in place
 * first. resizeEvent() runs the same layout, which means positions depend only on the card's size
 * and the current texts.
 */
#include "competitionscell.h"
#include "competitionsviewcontroller.h"

#include "matchtexts.h"

#include "competitions/views/bannertext.h"
#include "competitions/views/competitionimages.h"
#include "competitions/views/roundedimageview.h"

#include "platform/clock.h"
#include "platform/ui/imageloader.h"
#include "platform/ui/images.h"
#include "platform/ui/window.h"
#include "shell/util/util.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>

#include <cmath>

namespace {

constexpr int kMargin = 8;
constexpr int kFooterHeight = 32;
constexpr int kRankHeight = 21;
constexpr int kRankFontSize = 16;
constexpr int kCupSide = 16;

ShownLabel *label(QWidget *parent, const char *name, const char *style = nullptr)
{
    auto *l = new ShownLabel(parent);
    l->setObjectName(QLatin1String(name));
    // Plain text keeps names and other match texts from being read as markup.
    l->setTextFormat(Qt::PlainText);
    if (style)
        l->setStyleSheet(QLatin1String(style));
    return l;
}

} // namespace

CompetitionsCell::CompetitionsCell(QWidget *parent)
    : TableViewCell(identifier(), parent)
    , m_logoView(new RoundedImageView(2, this))
    , m_nameLabel(label(this, "nameLabel"))
    , m_secondNameTop(label(this, "secondNameTop"))
    , m_secondNameBottom(label(this, "secondNameBottom"))
    , m_typeImageView(label(this, "typeImageView"))
    , m_beginBottomView(new QWidget(this))
    , m_rankBox(new QWidget(m_beginBottomView))
    , m_rankLabel(label(m_rankBox, "rankLabel", "color: #20c1d7; font-size: 16px;"))
    , m_cupImage(label(m_rankBox, "cupImage"))
    , m_startEndLabel(label(m_beginBottomView, "startEndLabel", "color: #666666; font-size: 12px;"))
    , m_competitionImageView(label(m_beginBottomView, "competitionImageView"))
    , m_memberCountLabel(label(m_beginBottomView, "memberCountLabel", "color: #666666; font-size: 12px;"))
    , m_noBeginBottomView(new QWidget(this))
    , m_willBeginLabel(label(m_noBeginBottomView, "willBeginLabel", "color: #f5a623; font-size: 12px;"))
    , m_seprarateImageView(label(this, "seprarateImageView", "background: #eeeeee;"))
{
    loadCompetitionImages();
    setObjectName(QStringLiteral("CompetitionsCell"));
    m_logoView->setObjectName(QStringLiteral("logoView"));
    m_beginBottomView->setObjectName(QStringLiteral("beginBottomView"));
    m_noBeginBottomView->setObjectName(QStringLiteral("noBeginBottomView"));
    for (QLabel *l : std::initializer_list<QLabel *>{m_nameLabel, m_secondNameTop, m_secondNameBottom})
        l->setAlignment(Qt::AlignCenter);
    // The size is the same as in the label's style sheet, and layoutCard() measures the rank with
    // the same constant. All three have to change together, or the cup no longer sits right beside
    // the number.
    m_rankLabel->setFont([] {
        QFont f;
        f.setPixelSize(kRankFontSize);
        return f;
    }());
    m_rankLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_cupImage->setPixmap(Images::named(QStringLiteral("competition_cup.png"), QSize(kCupSide, kCupSide)));
    m_competitionImageView->setPixmap(
        Images::named(QStringLiteral("competition_people.png"), QSize(kCupSide - 4, kCupSide - 4)));
    // The kind icon is stretched to its 40 × 40 box, whatever size the picture has.
    m_typeImageView->setScaledContents(true);
    // A starting size until the card is given its real one: 375 / 2.6 rounds to 144.
    resize(375, qRound(375 / 2.6));
}

CompetitionsCell::~CompetitionsCell() = default;

// Compares the end time with the clock in seconds and gives the time left in Chinese. A match that
// ends at this very second is not yet over and shows one hour.
QString CompetitionsCell::getRemainedTimeWithModel(const MatchInfo &match)
{
    const double now = Clock::current()->nowSeconds();
    if (double(match.endTime()) < now)
        return QStringLiteral("已结束");
    const qint64 hours = qint64(std::trunc((double(match.endTime()) - now) / 3600));
    // Below 24 hours the started hour counts as a full one: 90 minutes are cut to 1 and shown as
    // 2小时, and 23.5 hours as 24小时.
    if (hours < 24)
        return QString::asprintf("%d", int(hours + 1)) + QStringLiteral("小时");
    // From 24 hours on, the minutes are dropped: 50.5 hours become 2天2小时.
    return QString::asprintf("%d", int(hours / 24)) + QStringLiteral("天") + QString::asprintf("%d", int(hours % 24))
        + QStringLiteral("小时");
}

qreal CompetitionsCell::getWidthWithText(const QString &text, int fontSize, qreal height)
{
    return Util::getWidthWithText(text, fontSize, height);
}

qreal CompetitionsCell::getHeightWithText(const QString &text, int fontSize, qreal width)
{
    return Util::getHeightWithText(text, fontSize, width);
}

void CompetitionsCell::updateUIWithModel(const MatchInfo &match, const IndexPath &path, int count)
{
    Q_UNUSED(path)
    Q_UNUSED(count)
    BannerText::show(m_nameLabel, m_secondNameTop, m_secondNameBottom, match.matchName(), match.matchSecondName());
    // The picture's size comes from the screen width and the row ratio, so it does not depend on
    // the size this card has at the moment.
    const int screenWidth = Window::mainScreenSize().width();
    ImageLoader::shared().setImage(m_logoView, ImageLoader::imageAddress(match.matchIcon()),
                                   QSize(screenWidth, int(screenWidth / CompetitionsViewController::kRowRatio)),
                                   Images::named(QStringLiteral("competition_zhanwei.png")));
    // A missing figure is shown as "--", which keeps it apart from a real 0.
    const auto figure = [](std::optional<qint64> v) { return v ? QString::number(*v) : QStringLiteral("--"); };
    m_rankLabel->setText(figure(match.matchRank()));
    m_memberCountLabel->setText(figure(match.matchCount()) + QStringLiteral("人"));
    // Both footers get their texts whatever the match's state; only their visibility below depends
    // on it.
    m_startEndLabel->setText(getRemainedTimeWithModel(match));
    m_willBeginLabel->setText(QStringLiteral("待开启（%1-%2）")
                                  .arg(MatchTexts::slashDate(match.startTime()), MatchTexts::slashDate(match.endTime())));
    // A kind or way outside the table clears the icon too, so a reused card shows no stale one.
    const QString icon = MatchTexts::kindIconName(match.type(), match.way());
    m_typeImageView->setPixmap(icon.isEmpty() ? QPixmap() : Images::named(icon));
    // Exactly one footer is visible. Both are set each time, so a reused card does not keep the
    // footer of the match it showed before.
    const bool open = match.isOpen(Clock::current()->nowSeconds());
    m_beginBottomView->setVisible(open);
    m_noBeginBottomView->setVisible(!open);
    // Has to stay last: the footer's positions follow from the widths of the texts set above.
    layoutCard();
}

void CompetitionsCell::resizeEvent(QResizeEvent *event)
{
    TableViewCell::resizeEvent(event);
    layoutCard();
}

// Places everything from the card's size, so it can be run as often as needed. A card of 375 × 144
// gets a banner 359 wide and 104 high at (8, 8), and a footer from 112 down to 144.
void CompetitionsCell::layoutCard()
{
    const int w = width();
    const int h = height();
    // A card lower than 40 points gets a banner of height 0 rather than a negative one.
    const QRect banner(kMargin, kMargin, w - 2 * kMargin, std::max(0, h - kMargin - kFooterHeight));
    m_logoView->setGeometry(banner);
    // The single name sits around the banner's middle, while the other two labels share the space
    // above and below it. With the middle at 59, the single name spans 44 to 74 and the pair 31 to
    // 61 and 63 to 83.
    m_nameLabel->setGeometry(banner.x() + 10, banner.center().y() - 15, banner.width() - 20, 30);
    m_secondNameTop->setGeometry(banner.x() + 10, banner.center().y() - 28, banner.width() - 20, 30);
    m_secondNameBottom->setGeometry(banner.x() + 10, banner.center().y() + 4, banner.width() - 20, 20);
    m_typeImageView->setGeometry(banner.right() - 40, banner.y(), 40, 40);

    const QRect footer(kMargin, banner.bottom() + 1, banner.width(), kFooterHeight);
    // Both footers take the same place, as only one of them is visible at a time.
    m_beginBottomView->setGeometry(footer);
    m_noBeginBottomView->setGeometry(footer);
    m_seprarateImageView->setGeometry(0, h - 1, w, 1);
    m_willBeginLabel->setGeometry(kMargin, 0, footer.width() - 2 * kMargin, kFooterHeight);

    // Time left, then the people icon 19 points after it and the count 5 points after that.
    m_startEndLabel->adjustSize();
    // Uses the height that adjustSize() has just fitted to the text; the icon and the count are
    // then placed from this label's right edge.
    m_startEndLabel->move(kMargin, (kFooterHeight - m_startEndLabel->height()) / 2);
    const int iconSide = kCupSide - 4;
    // QRect::right() is the last pixel inside, hence the extra 1. A time label 60 wide at x 8 puts
    // the icon at 68 + 19 = 87; the icon is 12 wide, so the count starts at 99 + 5 = 104.
    m_competitionImageView->setGeometry(m_startEndLabel->geometry().right() + 1 + 19, (kFooterHeight - iconSide) / 2,
                                        iconSide, iconSide);
    m_memberCountLabel->adjustSize();
    m_memberCountLabel->move(m_competitionImageView->geometry().right() + 1 + 5,
                             (kFooterHeight - m_memberCountLabel->height()) / 2);

    // The rank box is drawn for a 320-point card and keeps its distance to the right edge.
    m_rankBox->setGeometry(footer.width() - (kRankBoxWidth - kMargin), 0, kRankBoxWidth, kFooterHeight);
    // The rank is measured so that cup and number can be set from the right. A number 27 wide
    // moves the cup's right edge 27 to the left of kCupRight, and a longer rank moves it further.
    const int rankWidth = int(std::ceil(getWidthWithText(m_rankLabel->text(), kRankFontSize, kRankHeight)));
    const int cupRight = kCupRight - rankWidth;
    m_cupImage->setGeometry(cupRight - kCupSide, (kFooterHeight - kCupSide) / 2, kCupSide, kCupSide);
    // The number starts 2 points after the cup, so its text ends at kCupRight + 2 however many
    // digits it has. The label is 4 points wider than the measured text, which leaves some slack
    // against clipping.
    m_rankLabel->setGeometry(cupRight + 2, (kFooterHeight - kRankHeight) / 2, rankWidth + 4, kRankHeight);
}

#include "moc_competitionscell.cpp"
