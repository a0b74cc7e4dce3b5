/*
 * Draws the member's own entry above a ranking. An update writes the texts and picks a name
 * position from the entry kind, then hands over to the header type step, which may override that
 * position and chooses the visible labels, and ends in the layout. The tops of name, figure and
 * unit are kept in members so that a later resize can lay the header out again without the model.
 * The order matters: the layout measures the figure's text, so the texts have to be set before it
 * runs.
 */
#include "rankheaderview.h"

#include "competitions/models/rankinfo.h"
#include "competitions/views/roundedimageview.h"
#include "platform/ui/imageloader.h"
#include "platform/ui/images.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "platform/ui/shownlabel.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTopBand = 10;
constexpr int kPhotoSide = 38;
constexpr int kPlacePixels = 18;
constexpr int kSmallestPlacePixels = 8;

// The member's place in the rank's column, drawn whole: a long place in a smaller face.
void showPlace(QLabel *label, const QString &place)
{
    // The search restarts from 18 pixels on each call, so a short place after a long one gets the
    // large face back. Sizes 18 down to 9 are measured against the label's width; if none fits, 8
    // is used unmeasured.
    label->setText(place);
    label->ensurePolished(); // the style sheet's face
    int pixels = kPlacePixels;
    QFont font = label->font();
    for (; pixels > kSmallestPlacePixels; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(place) <= label->contentsRect().width())
            break;
    }
    // Setting a style sheet replaces the label's previous one whole, so the colour has to be
    // repeated beside the size.
    label->setStyleSheet(u"color: #20c1d7; font-size: %1px;"_s.arg(pixels));
}

QString placeholderFor(int kind)
{
    switch (kind) {
    case RankInfo::Organisation:
        return u"company_photo_default_icon.png"_s;
    case RankInfo::Group:
        return u"group_photo_default_icon.png"_s;
    case RankInfo::Person:
        return u"person_photo_default_icon.png"_s;
    // An unknown kind gives an empty name, which the caller turns into an empty pixmap instead of
    // looking up an image.
    default:
        return {};
    }
}

} // namespace

// The labels, avatar and button are created as children of m_contentBgView, so that member must
// stay declared before them: members are initialised in declaration order.
RankHeaderView::RankHeaderView(QWidget *parent)
    : QWidget(parent)
    , m_topView(new QWidget(this))
    , m_contentBgView(new QWidget(this))
    , m_rankLabel(new ShownLabel(m_contentBgView))
    , m_photoImageView(new RoundedImageView(19, m_contentBgView))
    , m_nameLabel(new ShownLabel(m_contentBgView))
    , m_departmentLabel(new ShownLabel(m_contentBgView))
    , m_numLabel(new ShownLabel(m_contentBgView))
    , m_unitLabel(new ShownLabel(m_contentBgView))
    , m_stepsLabel(new ShownLabel(m_contentBgView))
    , m_typeLabel(new ShownLabel(m_contentBgView))
    , m_ruleBtn(new QPushButton(u"规则"_s, m_contentBgView))
{
    setObjectName(u"RankHeaderView"_s);
    resize(375, kHeight);
    m_topView->setObjectName(u"topView"_s);
    m_topView->setAttribute(Qt::WA_StyledBackground);
    m_topView->setStyleSheet(u"background: white;"_s);
    m_contentBgView->setObjectName(u"contentBgView"_s);
    m_contentBgView->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the tint on this widget; a bare background rule would also apply to
    // the labels inside it.
    m_contentBgView->setStyleSheet(u"#contentBgView { background: #e8f9fb; }"_s);
    const std::pair<QLabel *, const char *> labels[] = {
        {m_rankLabel, "rankLabel"},         {m_nameLabel, "nameLabel"}, {m_departmentLabel, "departmentLabel"},
        {m_numLabel, "numLabel"},           {m_unitLabel, "unitLabel"}, {m_stepsLabel, "stepsLabel"},
        {m_typeLabel, "typeLabel"}};
    for (const auto &[label, name] : labels) {
        label->setObjectName(QLatin1String(name));
        // Names and groups come from outside, and plain text shows any markup in them literally.
        label->setTextFormat(Qt::PlainText);
    }
    m_photoImageView->setObjectName(u"photoImageView"_s);
    m_rankLabel->setAlignment(Qt::AlignCenter);
    m_nameLabel->setElideMode(Qt::ElideRight);
    m_departmentLabel->setElideMode(Qt::ElideRight);
    m_rankLabel->setStyleSheet(u"color: #20c1d7; font-size: 18px;"_s);
    m_nameLabel->setStyleSheet(u"color: #333333; font-size: 15px;"_s);
    m_departmentLabel->setStyleSheet(u"color: #999999; font-size: 12px;"_s);
    m_numLabel->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    m_numLabel->setStyleSheet(u"color: #ff9c00; font-size: 20px;"_s);
    m_unitLabel->setStyleSheet(u"color: #ff9c00; font-size: 12px;"_s);
    m_stepsLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_stepsLabel->setStyleSheet(u"color: #999999; font-size: 12px;"_s);
    m_typeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_typeLabel->setStyleSheet(u"color: #999999; font-size: 12px;"_s);
    m_ruleBtn->setObjectName(u"ruleBtn"_s);
    m_ruleBtn->setStyleSheet(u"color: #20c1d7; border: 1px solid #20c1d7; border-radius: 3px; font-size: 11px;"_s);
    // The texts before the first update.
    m_rankLabel->setText(u"--"_s);
    m_numLabel->setText(u"--"_s);
    m_unitLabel->setText(u"%"_s);
    m_typeLabel->setText(u"达标率"_s);
    m_ruleBtn->hide();
    m_stepsLabel->hide();
    connect(m_ruleBtn, &QPushButton::clicked, this, &RankHeaderView::lookRuleBtnClicked);
    // The resize above sends no event while the widget is hidden, so the children are placed here
    // directly.
    layoutHeader();
}

RankHeaderView::~RankHeaderView() = default;

QString RankHeaderView::stepsLine(std::optional<qint64> pace)
{
    if (!pace)
        return QString();
    const auto [figure, unit] = mileageFigure(pace);
    // The plain step unit is dropped and the larger one kept: 99999 gives "99999", 123456 gives
    // "12.35万".
    return unit == u"步" ? figure : figure + unit;
}

std::pair<QString, QString> RankHeaderView::mileageFigure(std::optional<qint64> pace)
{
    if (!pace)
        return {u"--"_s, QString()};
    const qint64 v = *pace;
    // Whole units come from integer division, which cuts the remainder off: 12345678 gives "1234".
    // Below this limit the value is rounded to two decimals instead, so 100000 gives "10.00".
    if (v >= 10000000)
        return {QString::number(v / 10000), u"万"_s};
    if (v >= 100000)
        return {QString::asprintf("%.2f", double(v) / 10000), u"万"_s};
    return {QString::number(v), u"步"_s};
}

QString RankHeaderView::rateFigure(std::optional<double> rate)
{
    if (!rate)
        return u"--"_s;
    // Narrowing to float comes before the rounding to one decimal: 66.67 gives "66.7".
    return QString::asprintf("%.1f", double(float(*rate)));
}

// What the kind decides here, the name's top and the group label, lasts only for header types that
// leave it alone, such as 0; types 1 to 5 set both again in updateUIWithMatchType. A kind outside
// the three keeps the previous position.
void RankHeaderView::updateHeaderViewUIWithModel(const MeInfoModel &model)
{
    const int kind = model.rankType();
    if (kind == RankInfo::Person) {
        m_nameTop = 13;
        m_departmentLabel->show();
    } else if (kind == RankInfo::Group || kind == RankInfo::Organisation) {
        m_nameTop = 22;
        m_departmentLabel->hide();
    }
    m_nameLabel->setText(model.name());
    m_stepsLabel->setText(stepsLine(model.pace()));
    m_stepsLabel->show();
    const auto member = AppDelegate::instance().userInfo();
    m_departmentLabel->setText(member ? member->groupName() : QString());
    showPlace(m_rankLabel, model.rank() ? QString::number(*model.rank()) : u"--"_s);
    if (m_matchType == 2 || m_matchType == 4) {
        const auto [figure, unit] = mileageFigure(model.pace());
        m_numLabel->setText(figure);
        // Without a pace the figure becomes "--" and the unit is null, so the unit label is left
        // as it was.
        if (!unit.isNull())
            m_unitLabel->setText(unit);
    } else {
        m_numLabel->setText(rateFigure(model.rate()));
        if (model.rate())
            m_unitLabel->setText(u"%"_s);
    }
    const QString placeholder = placeholderFor(kind);
    ImageLoader::shared().setImage(m_photoImageView, ImageLoader::imageAddress(model.photoUrl()), QSize(kPhotoSide, kPhotoSide),
                                   placeholder.isEmpty() ? QPixmap() : Images::named(placeholder));
    // Runs last because it ends in layoutHeader, which sizes the figure's box and the room for the
    // name from the text just set.
    updateUIWithMatchType(m_matchType);
}

void RankHeaderView::updateUIWithMatchType(int type)
{
    if (!m_oldMatch)
        m_ruleBtn->show();
    // Starts from the common arrangement and lets the cases change it, so nothing of an earlier
    // type's figure position, steps line or caption lingers. The unit's top is 10 below the
    // figure's in both arrangements, which lines up their bottoms: 19 + 24 and 29 + 14 both make
    // 43.
    m_numTop = 19;
    m_unitTop = 29;
    m_stepsLabel->hide();
    m_typeLabel->setText(u"达标率"_s);
    bool clearTop = false;
    switch (type) {
    case 0:
        // The figure moves up to make room for the steps line, which starts at 38: from 9 it ends
        // at 33, while from 19 it would end at 43 and overlap.
        m_numTop = 9;
        m_unitTop = 19;
        m_stepsLabel->show();
        break;
    case 1:
        m_nameTop = 22;
        m_departmentLabel->hide();
        break;
    case 2:
    case 3:
        m_nameTop = 11;
        m_departmentLabel->show();
        m_typeLabel->setText(type == 2 ? u"总步数"_s : u"达标率"_s);
        clearTop = true;
        break;
    case 4:
    case 5:
        m_nameTop = 22;
        m_departmentLabel->hide();
        m_typeLabel->setText(type == 4 ? u"总步数"_s : u"达标率"_s);
        clearTop = true;
        break;
    default:
        break;
    }
    m_topView->setStyleSheet(clearTop ? u"background: transparent;"_s : u"background: white;"_s);
    m_topView->setProperty("clearBackground", clearTop);
    layoutHeader();
}

void RankHeaderView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutHeader();
}

void RankHeaderView::layoutHeader()
{
    const int w = width();
    m_topView->setGeometry(0, 0, w, kTopBand);
    m_contentBgView->setGeometry(0, kTopBand, w, height() - kTopBand);
    m_rankLabel->setGeometry(0, 0, 44, height() - kTopBand);
    // Centred in the band below the top strip: at height 90 that is (90 - 10 - 38) / 2 = 21.
    m_photoImageView->setGeometry(46, (height() - kTopBand - kPhotoSide) / 2, kPhotoSide, kPhotoSide);
    const int textLeft = 94;
    const int figureLeft = w - 130;
    // The figure is drawn whole, right-aligned: a long one reaches further left, and the
    // name and group, elided, end short of it.
    m_numLabel->ensurePolished(); // measured in its style sheet's font
    // At width 375 the figure's box normally spans 245 to 335 and leaves the name 239 - 94 = 145.
    // A figure 120 wide starts at 215, still ends at 335, and leaves 209 - 94 = 115. The outer
    // maximum keeps the room from going negative on a narrow header.
    const int numWidth = std::max(90, m_numLabel->sizeHint().width());
    const int numLeft = figureLeft + 90 - numWidth;
    const int textRoom = std::max(0, std::min(figureLeft, numLeft - 6) - textLeft);
    m_nameLabel->setGeometry(textLeft, m_nameTop, textRoom, 20);
    m_departmentLabel->setGeometry(textLeft, m_nameTop + 24, textRoom, 16);
    m_numLabel->setGeometry(numLeft, m_numTop, numWidth, 24);
    m_unitLabel->setGeometry(figureLeft + 92, m_unitTop, 30, 14);
    m_stepsLabel->setGeometry(figureLeft - 10, 38, 120, 16);
    m_typeLabel->setGeometry(figureLeft, 56, 90, 16);
    // The rule button keeps a few points from the caption's right-aligned text.
    m_ruleBtn->setGeometry(w - 36, 56, 32, 18);
}

void RankHeaderView::lookRuleBtnClicked()
{
    // The delegate is fetched at each tap, and with none set the tap does nothing.
    if (RankHeaderViewDelegate *delegate = m_delegate.get())
        delegate->finishLookRuleBtnClicked();
}

#include "moc_rankheaderview.cpp"
