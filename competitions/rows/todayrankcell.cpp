/*
 * Shows one entry of today's ranking with its steps, group and likes, and reports taps on the
 * photo and the like button to the delegate. The path's section decides the form of the row:
 * section 0 has the like button disabled and an extra strip below the content. A fill stores the
 * model, writes the texts and then calls setSeparatorFor, whose layout measures those texts. A tap
 * changes nothing in the row itself; the delegate receives the model and the views it may update.
 */
#include "todayrankcell.h"

#include "competitions/models/todayrankmodel.h"
#include "competitions/views/roundedimageview.h"

#include "community/feed/communityui.h"

#include "platform/ui/imageloader.h"
#include "platform/ui/images.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "shell/util/util.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// The leading decimal integer of a text (0 when there is none), as the service's id texts are read.
qint64 leadingInteger(const QString &text)
{
    // Compiled once and reused. " 12abc" gives 12, and text without leading digits gives 0, as
    // does a number too large for 64 bits.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

} // namespace

TodayRankCell::TodayRankCell(QWidget *parent)
    : RankRowCell(identifier(), parent)
    , m_competitorLabel(new ShownLabel(this))
    , m_allSportLabel(new ShownLabel(this))
    , m_departmentLabel(new ShownLabel(this))
    , m_moreView(new QWidget(this))
    , m_moreLine(new ShownLabel(this))
    , m_goodLabel(new ShownLabel(this))
    , m_plusImageView(new ShownLabel(this))
    , m_goodButton(new QPushButton(this))
{
    m_competitorLabel->setObjectName(QStringLiteral("competitorLabel"));
    m_allSportLabel->setObjectName(QStringLiteral("allSportLabel"));
    m_departmentLabel->setObjectName(QStringLiteral("departmentLabel"));
    for (QLabel *l : std::initializer_list<QLabel *>{m_competitorLabel, m_allSportLabel, m_departmentLabel, m_goodLabel})
        l->setTextFormat(Qt::PlainText);
    m_competitorLabel->setStyleSheet(QStringLiteral("color: #333333; font-size: 15px;"));
    m_departmentLabel->setStyleSheet(QStringLiteral("color: #999999; font-size: 12px;"));
    m_allSportLabel->setStyleSheet(QStringLiteral("color: #333333; font-size: 15px;"));
    m_allSportLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_competitorLabel->setElideMode(Qt::ElideRight);
    m_departmentLabel->setElideMode(Qt::ElideRight);
    m_moreView->setObjectName(QStringLiteral("moreView"));
    m_moreLine->setObjectName(QStringLiteral("moreLine"));
    m_moreLine->setStyleSheet(QStringLiteral("background: #e5e5e5;"));
    m_goodLabel->setObjectName(QStringLiteral("goodLabel"));
    m_goodLabel->setStyleSheet(QStringLiteral("color: #999999; font-size: 10px;"));
    m_goodLabel->setAlignment(Qt::AlignCenter);
    m_plusImageView->setObjectName(QStringLiteral("plusImageView"));
    // Starts hidden; goodButtonClicked hands it to the delegate.
    m_plusImageView->hide();
    m_goodButton->setObjectName(QStringLiteral("goodButton"));
    m_goodButton->setCheckable(true);
    m_goodButton->setText(QStringLiteral("赞"));
    // Liked, it is the red 赞 of a liked post, not a pressed desktop button.
    m_goodButton->setFont(CommunityUi::systemFont(12));
    CommunityUi::setLikeLook(m_goodButton);
    // The button's selected state is set by the fill and by today's ranking, never by a tap itself.
    connect(m_goodButton, &QPushButton::clicked, this, [this] {
        // A checkable button has already toggled when clicked is emitted, so this puts the former
        // state back. goodButtonClicked must run after it, as it reports that state.
        m_goodButton->setChecked(!m_goodButton->isChecked());
        goodButtonClicked();
    });
    // Half the side makes the photo a circle; dividing by 2.0 keeps an odd side's half from being
    // cut.
    photoImageView()->setCornerRadius(kPhotoSide / 2.0);
}

TodayRankCell::~TodayRankCell() = default;

qreal TodayRankCell::getHeightWithText(const QString &text, int fontSize, qreal width)
{
    return Util::getHeightWithText(text, fontSize, width);
}

// An average whose leading integer is 0 hides the rank even if the entry carries one. Otherwise
// the entry's own rank wins, and the row number is the fallback: an empty rank in row 4 shows "5".
QString TodayRankCell::shownRank(const TodayRankModel &model, int row)
{
    if (leadingInteger(model.match_avg) == 0)
        return QStringLiteral("--");
    return model.rank.isEmpty() ? QString::number(qint64(row) + 1) : model.rank;
}

void TodayRankCell::updateUIWithModel(const std::shared_ptr<TodayRankModel> &model, const IndexPath &path,
                                      qint64 memberRank)
{
    // A null model leaves the row showing what it showed before.
    if (!model)
        return;
    m_model = model;
    // Here "own" means the row's section, not a match of ids; the member's entry in another
    // section is recognised at the end of the fill.
    const bool own = path.section == 0;
    m_goodButton->setEnabled(!own);
    m_moreView->setVisible(own);
    m_moreLine->setVisible(own);
    // Only an expanded row outside section 0 moves its line down to 127. This lays the row out
    // while the old texts are still in place, so the later setSeparatorFor is still needed.
    setSeparatorTop(own ? 61 : (m_expanding ? 127 : 61));

    rankLabel()->setText(shownRank(*model, path.row));

    m_competitorLabel->setText(model->name);
    m_allSportLabel->setText(model->match_avg);
    m_departmentLabel->setText(model->groupName);

    m_goodLabel->setText(QString::number(model->praiseCount));
    m_goodLabel->setVisible(model->praiseCount != 0);
    // Without a count the button sits 3 points lower, as the label beneath it is hidden. layoutRow
    // reads this value, so it has to be set before setSeparatorFor.
    m_goodTop = model->praiseCount != 0 ? 4 : 7;
    m_goodButton->setChecked(model->isPraise != 0);

    ImageLoader::shared().setImage(photoImageView(), ImageLoader::imageAddress(model->icon), QSize(kPhotoSide, kPhotoSide),
                                   Images::named(QStringLiteral("person_photo_default_icon.png")));
    // Runs the layout that fits the new texts; a text set after this would keep the old geometry.
    setSeparatorFor(path.row, memberRank);
    const auto member = AppDelegate::instance().userInfo();
    // The tint marks the member's entry within the list, so section 0 stays white. The entry's id
    // is text and is compared by its leading integer.
    setOwn(!own && member && qint64(member->userId()) == leadingInteger(model->userID));
}

// Places the like button first, then the count, the steps, and finally the name and group, each
// step using the edge found before it.
void TodayRankCell::layoutRow()
{
    RankRowCell::layoutRow();
    const int w = width();
    m_goodButton->setGeometry(w - 12 - 36, m_goodTop, 36, 30);
    // The like count is as wide as its figure, centred under the button while the row's edge
    // lets it; the steps end short of it.
    m_goodLabel->ensurePolished();
    const int goodWidth = m_goodLabel->isHidden() ? 36 : std::max(36, m_goodLabel->sizeHint().width());
    // At width 375 a count of normal width gives min(327, 337) = 327, in line with the button. A
    // count 60 wide gives min(315, 313) = 313: it is pushed left to stay 2 points inside the row,
    // and the steps then end at 307 instead of 321.
    const int goodLeft = std::min(w - 12 - 18 - goodWidth / 2, w - 2 - goodWidth);
    m_goodLabel->setGeometry(goodLeft, 36, goodWidth, 14);
    m_plusImageView->setGeometry(w - 12 - 36, 0, 20, 14);
    const int stepsRight = std::min(w - 12 - 36 - 6, goodLeft - 6);
    m_allSportLabel->setGeometry(stepsRight - 84, 21, 84, 21);
    // The name and the group end short of the figure, however long they are: the steps as
    // drawn (right-aligned), with a gap before them.
    constexpr int textLeft = 94;
    constexpr int kGap = 8;
    for (QWidget *label : std::initializer_list<QWidget *>{m_allSportLabel, m_competitorLabel, m_departmentLabel})
        label->ensurePolished(); // measured in their style sheet's fonts
    // QRect's right() is left + width - 1, hence the + 1. Steps drawn 50 wide and ending at 321
    // start at 271, which leaves 271 - 8 - 94 = 169 for the name and group.
    const int stepsLeft = m_allSportLabel->geometry().right() + 1
                          - std::min(m_allSportLabel->width(), m_allSportLabel->sizeHint().width());
    // Never negative, so a very narrow row gives the labels no width instead of an invalid one.
    const int room = std::max(0, stepsLeft - kGap - textLeft);
    const QSize name = m_competitorLabel->sizeHint();
    // No wider than its text, and elided at the right when the room is smaller.
    m_competitorLabel->setGeometry(textLeft, 12, std::min(name.width(), room), name.height());
    const QSize group = m_departmentLabel->sizeHint();
    m_departmentLabel->setGeometry(textLeft, 34, std::min({group.width(), kMaxGroupWidth, room}), group.height());
    // The strip and its line lie below the 62 points of content, so a row needs a height of 75 to
    // show both.
    m_moreView->setGeometry(0, 62, w, 12);
    m_moreLine->setGeometry(0, 74, w, 1);
}

void TodayRankCell::photoTapped()
{
    if (TodayRankCellDelegate *delegate = m_delegate.get())
        delegate->finishPhotoBtnClickWithModel(m_model);
}

void TodayRankCell::goodButtonClicked()
{
    // The text is the state before the tap, because the click handler has undone the toggle: "0"
    // for a row not yet liked, "1" for a liked one.
    if (TodayRankCellDelegate *delegate = m_delegate.get())
        delegate->finishGoodBtnClickedWithModel(m_model, m_goodButton, m_goodLabel,
                                                m_goodButton->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                                                m_plusImageView);
}

#include "moc_todayrankcell.cpp"
