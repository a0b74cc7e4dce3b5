/*
 * Builds the widgets of a two-column prize grid and its section headers, all placed from one
 * screen width. PrizeGridGeometry turns that width into measures which the row and its two items
 * share. A row's fill gives an item its record first and its frame second, since the cost label is
 * measured by its text. A draw button's click travels as a signal from item to row, while a press
 * on the rest of an item is noted by the row and left to the table. Headers take their width at
 * construction, so a new width needs new headers.
 */
#include "scoreprizingcells.h"

#include "pointsui.h"
#include "platform/ui/images.h"
#include "platform/ui/imageloader.h"
#include "shell/account/accountwidgets.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <cmath>

namespace {

constexpr int kPointsRowHeight = 40;
constexpr int kHalfWidth = 150;

// Lets mouse events through, so that a press on the picture or the title reaches the cell beneath.
ShownLabel *plainLabel(QWidget *parent, const char *name, const QString &style)
{
    auto *label = PointsUi::label(parent, name, style);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QPushButton *textButton(QWidget *parent, const char *name, const QString &title)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(QLatin1String(name));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; color: #20c1d7; font-size: 13px; background: transparent; }"));
    return button;
}

} // namespace

// At 320 points the width is (320 - 36) / 2 = 142 and the ratio 1; at 375 it is 169.5 with a ratio
// of about 1.194. The 36 is three gaps of 12: left, middle and right.
PrizeGridGeometry::PrizeGridGeometry(int width)
{
    itemWidth = float(width - 36) * 0.5f;
    ratio = itemWidth / 142.0f;
    // Only the picture grows with the ratio, so the text strip below it keeps 120 - 75 = 45
    // points: at 375 the cell is about 134.5 high and its picture 89.5.
    itemHeight = (ratio - 1.0f) * 75.0f + 120.0f;
    pictureHeight = ratio * 75.0f;
    // Half the picture's growth is added, so that the mark keeps its offset from the picture's
    // middle: 7 at 320, about 14.3 at 375.
    soldOutTop = (ratio - 1.0f) * 75.0f * 0.5f + 7.0f;
}

ScorePrizingCollectionViewCell::ScorePrizingCollectionViewCell(QWidget *parent)
    : QWidget(parent)
    , m_imageView(plainLabel(this, "imageView", QStringLiteral("background: #f4f4f4;")))
    , m_titleLabel(plainLabel(this, "titleLabel", QStringLiteral("font-size: 13px; color: #333333;")))
    , m_scoreLabel(plainLabel(this, "scoreLabel", QStringLiteral("font-size: 13px; color: #f35a5a;")))
    , m_jiFenLabel(plainLabel(this, "jiFenLabel", QStringLiteral("font-size: 11px; color: #999999;")))
    , m_prizeBtn(new QPushButton(QStringLiteral("抽奖"), this))
    , m_prizeEndImageView(plainLabel(this, "prizeEndImageView",
                                     QStringLiteral("background: rgba(0,0,0,0.55); color: white; font-size: 14px;"
                                                    " border-radius: 24px;")))
{
    setObjectName(QStringLiteral("ScorePrizingCollectionViewCell"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("ScorePrizingCollectionViewCell { background: white; border: 1px solid #dddddd;"
                                 " border-radius: 5px; }"));
    m_imageView->setScaledContents(true);
    m_jiFenLabel->setText(QStringLiteral("积分"));
    m_prizeEndImageView->setText(QStringLiteral("已抽完"));
    m_prizeEndImageView->setAlignment(Qt::AlignCenter);
    m_prizeBtn->setObjectName(QStringLiteral("prizeBtn"));
    m_prizeBtn->setStyleSheet(QStringLiteral("QPushButton { background: #f35a5a; color: white; border: none;"
                                             " border-radius: 3px; font-size: 12px; }"
                                             "QPushButton[selected=\"true\"] { background: #cccccc; }"));
    // Before the first record arrives a click does nothing; afterwards the signal carries the
    // record now shown, also in a reused cell.
    connect(m_prizeBtn, &QPushButton::clicked, this, [this] {
        if (m_model)
            Q_EMIT finishPrizeBtnClickedWithModel(m_model);
    });
}

ScorePrizingCollectionViewCell::~ScorePrizingCollectionViewCell() = default;

// The record must not be null, as it is read at once; the row skips empty places before calling
// this.
void ScorePrizingCollectionViewCell::updateUIWithModel(const ScorePrizeRef &model, int points, int width)
{
    m_model = model;
    const PrizeGridGeometry g(width);
    ImageLoader::shared().setImage(m_imageView, ImageLoader::imageAddress(model->photo),
                                   QSize(int(std::lround(g.itemWidth)), int(std::lround(g.pictureHeight))),
                                   Images::named(QStringLiteral("shopping_placehandle.png")));
    m_titleLabel->setText(model->name);
    m_scoreLabel->setText(prizeCostText(*model));
    m_scoreLabel->adjustSize();
    // Unavailable: selected (greyed) and dead; the cell itself still opens the detail.
    const bool available = canDrawPrize(*model, points);
    AccountWidgets::setSelected(m_prizeBtn, !available);
    m_prizeBtn->setAttribute(Qt::WA_TransparentForMouseEvents, !available);
    // The mark follows the remaining count alone, whatever the member's points: 1 left hides it, 0
    // shows it.
    m_prizeEndImageView->setVisible(model->lastPrizeNum < 1);
}

// Runs after updateUIWithModel, whose cost text sets a width here. For 375 points the cell is 170
// × 135 and the picture 90 high, which puts the title at 96, the cost line at 114 and the button
// at 170 - 6 - 48 = 116.
void ScorePrizingCollectionViewCell::updateFrameWithModel(int width)
{
    const PrizeGridGeometry g(width);
    const int w = int(std::lround(g.itemWidth));
    const int picture = int(std::lround(g.pictureHeight));
    resize(w, int(std::lround(g.itemHeight)));
    m_imageView->setGeometry(0, 0, w, picture);
    m_titleLabel->setGeometry(6, picture + 6, w - 12, 16);
    const int lineTop = picture + 24;
    m_scoreLabel->move(6, lineTop);
    m_scoreLabel->resize(m_scoreLabel->sizeHint().width(), 18);
    // QRect::right() is the last column inside, so + 1 sets the unit word flush against the
    // number: a label at 6 and 30 wide ends at 35, the word starts at 36.
    m_jiFenLabel->setGeometry(m_scoreLabel->geometry().right() + 1, lineTop, 30, 18);
    m_prizeBtn->setGeometry(w - 6 - 48, lineTop - 2, 48, 22);
    const int mark = 48;
    m_prizeEndImageView->setGeometry((w - mark) / 2, int(std::lround(g.soldOutTop)), mark, mark);
}

ScorePrizingRowCell::ScorePrizingRowCell(QWidget *parent)
    : TableViewCell(identifier(), parent)
    , m_items{new ScorePrizingCollectionViewCell(this), new ScorePrizingCollectionViewCell(this)}
{
    for (ScorePrizingCollectionViewCell *item : m_items) {
        connect(item, &ScorePrizingCollectionViewCell::finishPrizeBtnClickedWithModel, this,
                &ScorePrizingRowCell::finishPrizeBtnClickedWithModel);
        item->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
}

ScorePrizingRowCell::~ScorePrizingRowCell() = default;

void ScorePrizingRowCell::fill(const ScorePrizeRef &left, const ScorePrizeRef &right, int points, int width)
{
    const PrizeGridGeometry g(width);
    const ScorePrizeRef models[2] = {left, right};
    for (int i = 0; i < 2; ++i) {
        ScorePrizingCollectionViewCell *item = m_items[i];
        // Set on every fill because rows are reused: a last row with one prize must hide the
        // second item. The hidden item keeps its old record, so visibility has to be checked
        // before its model is used.
        item->setVisible(bool(models[i]));
        if (!models[i])
            continue;
        item->updateUIWithModel(models[i], points, width);
        item->updateFrameWithModel(width);
        item->move(int(std::lround(PrizeGridGeometry::kSpacing + i * (g.itemWidth + PrizeGridGeometry::kSpacing))), 0);
    }
}

// A press on an item arrives here since a plain QWidget leaves it to its parent; an active draw
// button keeps its own.
void ScorePrizingRowCell::mousePressEvent(QMouseEvent *event)
{
    // Cleared first, so a press between the items leaves null instead of the previous prize.
    m_pressed.reset();
    for (ScorePrizingCollectionViewCell *item : m_items)
        if (item->isVisible() && item->geometry().contains(event->position().toPoint()))
            m_pressed = item->model();
    // The table decides whether this becomes a tap.
    event->ignore();
}

// Sections after the first have no points row: the score label, its buttons and their containers
// stay null there.
ScoreHeaderReusableView::ScoreHeaderReusableView(bool first, int width, QWidget *parent)
    : QWidget(parent)
    , m_bottomView(new QWidget(this))
    , m_matchName(plainLabel(m_bottomView, "matchName", QStringLiteral("font-size: 14px; color: #333333;")))
    , m_prizeListBtn(textButton(m_bottomView, "prizeListBtn", QStringLiteral("中奖名单 ›")))
    , m_hiddenView(new QWidget(this))
{
    setObjectName(QStringLiteral("ScoreHeaderReusableView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("ScoreHeaderReusableView { background: #f2f2f2; }"));
    resize(width, first ? PrizeGridGeometry::kFirstHeaderHeight : PrizeGridGeometry::kHeaderHeight);
    m_bottomView->setObjectName(QStringLiteral("bottomView"));
    const int barTop = first ? kPointsRowHeight : 0;
    m_bottomView->setGeometry(0, barTop, width, PrizeGridGeometry::kHeaderHeight);
    m_matchName->setGeometry(12, 0, width - 24 - 90, PrizeGridGeometry::kHeaderHeight);
    m_prizeListBtn->setGeometry(width - 12 - 90, 0, 90, PrizeGridGeometry::kHeaderHeight);
    m_hiddenView->setObjectName(QStringLiteral("hiddenView"));
    // Same frame as the bar and made after it, so once shown its opaque background hides name and
    // button.
    m_hiddenView->setGeometry(m_bottomView->geometry());
    m_hiddenView->setAttribute(Qt::WA_StyledBackground);
    m_hiddenView->setStyleSheet(QStringLiteral("#hiddenView { background: #f2f2f2; }"));
    m_hiddenView->hide();
    if (!first)
        return;

    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("pointsRow"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(QStringLiteral("#pointsRow { background: white; }"));
    strip->setGeometry(0, 0, width, kPointsRowHeight);
    strip->lower();
    m_scoreContentView = new QWidget(this);
    m_scoreContentView->setObjectName(QStringLiteral("scoreContentView"));
    m_ruleContentView = new QWidget(this);
    m_ruleContentView->setObjectName(QStringLiteral("ruleContentView"));
    // The two halves keep their centres on a quarter of the extra width beyond 320 points.
    const double extra = (width - 320) * 0.25;
    // extra + 80 is a quarter of the width, so the centres lie at one and three quarters: at 375
    // points extra is 13.75 and the halves start at 19 and 206.
    m_scoreContentView->setGeometry(int(std::lround(extra + 80 - kHalfWidth / 2.0)), 0, kHalfWidth, kPointsRowHeight);
    m_ruleContentView->setGeometry(int(std::lround(width * 0.5 + extra + 80 - kHalfWidth / 2.0)), 0, kHalfWidth,
                                   kPointsRowHeight);
    auto *caption = plainLabel(m_scoreContentView, "scoreCaption", QStringLiteral("font-size: 13px; color: #666666;"));
    caption->setText(QStringLiteral("我的积分"));
    caption->setGeometry(0, 0, 56, kPointsRowHeight);
    m_scoreLabel = plainLabel(m_scoreContentView, "scoreLabel", QStringLiteral("font-size: 15px; color: #f35a5a;"));
    m_scoreLabel->setGeometry(58, 0, 50, kPointsRowHeight);
    m_scoreBtn = textButton(m_scoreContentView, "scoreBtn", QStringLiteral("明细"));
    m_scoreBtn->setGeometry(108, 0, kHalfWidth - 108, kPointsRowHeight);
    m_prizeBtn = textButton(m_ruleContentView, "prizeBtn", QStringLiteral("抽奖规则"));
    m_prizeBtn->setGeometry(0, 0, kHalfWidth, kPointsRowHeight);
    // Kept empty and without height: no screen shows the lucky plate.
    m_prizePlateContentView = new QWidget(this);
    m_prizePlateContentView->setObjectName(QStringLiteral("prizePlateContentView"));
    m_prizePlateContentView->setGeometry(0, kPointsRowHeight, width, 0);
}

ScoreHeaderReusableView::~ScoreHeaderReusableView() = default;

#include "moc_scoreprizingcells.cpp"
