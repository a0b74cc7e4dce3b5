/*
 * Builds a panel of two halves, group and organisation, with the same set of widgets in each, and
 * reports a tap on either by its tag. The constructor makes the widgets once through makeHalf and
 * gives them a first layout; later layoutFor calls only move and restyle them. Both layoutFor and
 * setHalfTexts finish by fitting the rank text, since a new width or a new text can each change
 * the point size it needs.
 */
#include "todayrankpanel.h"

#include "walkingimages.h"

#include "platform/ui/images.h"
#include "platform/ui/phonestyle.h"
#include "platform/ui/shownlabel.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace {
ShownLabel *makeLabel(QWidget *parent, const QString &name, int pointSize, const QString &colour)
{
    auto *label = new ShownLabel(parent);
    label->setObjectName(name);
    // Plain text keeps a name or rank that contains markup characters from being read as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    setTextColour(label, QColor(colour));
    return label;
}

QLabel *makeImage(QWidget *parent, const QString &name, const QString &picture)
{
    auto *image = new ShownLabel(parent);
    image->setObjectName(name);
    image->setPixmap(Images::named(picture));
    // The picture stretches to the label's rectangle, so the sizes set in layoutHalf decide how
    // large it is drawn.
    image->setScaledContents(true);
    return image;
}

/// The edges as the layout speaks of them: just past the last row or column of the frame.
int frameBottom(const QWidget *w)
{
    return w->y() + w->height();
}

int frameRight(const QWidget *w)
{
    return w->x() + w->width();
}

void setPointSize(QLabel *label, int pointSize)
{
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
}

// The point size the layout gives a place; a place too wide for its room at it is drawn
// whole in a smaller face, never cut.
const char *const kPlacePointSize = "placePointSize";
// The lower bound also ends the shrinking loop when the label has no width at all.
constexpr int kSmallestPlacePointSize = 10;

void fitPlace(QLabel *place)
{
    // layoutHalf stores this size as a dynamic property; while it is unset, toInt() gives 0.
    const int designed = place->property(kPlacePointSize).toInt();
    if (designed <= 0)
        return; // not laid out yet
    QFont font = place->font();
    // Each fit starts again from the designed size, not the current one, so a short rank grows
    // back after a long one had shrunk the face.
    font.setPointSize(designed);
    while (font.pointSize() > kSmallestPlacePointSize
           && QFontMetrics(font).horizontalAdvance(place->text()) > place->contentsRect().width())
        font.setPointSize(font.pointSize() - 1);
    place->setFont(font);
}
} // namespace

TodayRankPanel::TodayRankPanel(QWidget *parent)
    : QWidget(parent)
    , m_separator(new QWidget(this))
{
    // Comes before makeHalf, which looks its pictures up by name.
    loadWalkingImages();
    setObjectName(QStringLiteral("todayRankContentView"));
    setBackgroundColour(this, Qt::white);
    m_group = makeHalf(kGroupTag, QStringLiteral("今日小组排名"), QStringLiteral("group_photo_default_icon"));
    m_company = makeHalf(kCompanyTag, QStringLiteral("今日机构排名"), QStringLiteral("company_photo_default_icon"));
    m_separator->setObjectName(QStringLiteral("todaySeprateImageView"));
    setBackgroundColour(m_separator, QColor(0xe5, 0xe5, 0xe5));
    // A first side-by-side layout gives every part a rectangle and the rank its designed size, so
    // setHalfTexts can fit a text before the owner lays the panel out.
    layoutFor(320, false);
}

TodayRankPanel::~TodayRankPanel() = default;

// The returned struct holds plain pointers and may be copied freely: the widgets belong to the
// content widget, and that to the panel.
TodayRankPanel::Half TodayRankPanel::makeHalf(int tag, const QString &title, const QString &picture)
{
    const QString prefix = tag == kGroupTag ? QStringLiteral("todayGroup") : QStringLiteral("todayCompany");
    Half half;
    half.content = new QWidget(this);
    half.content->setObjectName(prefix + QStringLiteral("ContentView"));
    half.photo = makeImage(half.content, prefix + QStringLiteral("PhotoImageView"), picture);
    half.name = makeLabel(half.content, prefix + QStringLiteral("NameLabel"), 13, QStringLiteral("#333333"));
    half.name->setText(title);
    half.peopleIcon = makeImage(half.content, prefix + QStringLiteral("PeopleCountImageView"), QStringLiteral("competition_people"));
    half.nums = makeLabel(half.content, prefix + QStringLiteral("PeopleCountLabel"), 12, QStringLiteral("#7a7e83"));
    half.cup = makeImage(half.content, prefix + QStringLiteral("CupImageView"), QStringLiteral("competition_cup"));
    half.rank = makeLabel(half.content, prefix + QStringLiteral("RankLabel"), 22, QStringLiteral("#f5a623"));
    half.rank->setAlignment(Qt::AlignCenter);
    half.control = new QPushButton(half.content);
    half.control->setObjectName(prefix + QStringLiteral("Button"));
    makeClearButton(half.control);
    half.control->setProperty("tag", tag);
    // The tag is captured by value, so both buttons can share the one tapped signal.
    connect(half.control, &QPushButton::clicked, this, [this, tag] { Q_EMIT tapped(tag); });
    half.nums->setText(QStringLiteral("0"));
    half.rank->setText(QStringLiteral("--"));
    return half;
}

void TodayRankPanel::setHalfTexts(int tag, const QString &nums, const QString &rank)
{
    // Any tag other than kCompanyTag selects the group half.
    const Half &h = half(tag);
    h.nums->setText(nums);
    h.rank->setText(rank);
    fitPlace(h.rank);
}

void TodayRankPanel::layoutFor(int screenWidth, bool wide)
{
    if (wide) {
        // One half above the other, each the screen's width.
        resize(screenWidth, 2 * kHalfHeight);
        m_group.content->setGeometry(0, 0, screenWidth, kHalfHeight);
        m_company.content->setGeometry(0, frameBottom(m_group.content), screenWidth, kHalfHeight);
        // Lies on the group half's last row: with halves 109 high, y is 108.
        m_separator->setGeometry(0, frameBottom(m_group.content) - 1, screenWidth, 1);
    } else {
        resize(screenWidth, kHalfHeight);
        const int halfWidth = screenWidth / 2;
        m_group.content->setGeometry(0, 0, halfWidth, kHalfHeight);
        // The second half takes the remainder, so an odd width leaves no gap: 375 splits into 187
        // and 188.
        m_company.content->setGeometry(halfWidth, 0, screenWidth - halfWidth, kHalfHeight);
        m_separator->setGeometry(halfWidth, 12, 1, kHalfHeight - 24);
    }
    // The halves' contents come after the content rectangles, because layoutHalf reads the
    // content's width.
    layoutHalf(m_group, wide, screenWidth);
    layoutHalf(m_company, wide, screenWidth);
    // The separator was created before the halves and overlaps one of them in either layout, so it
    // would otherwise be covered.
    m_separator->raise();
}

void TodayRankPanel::layoutHalf(const Half &half, bool wide, int screenWidth)
{
    const int width = half.content->width();
    // The button spans the whole half, so a tap anywhere on it counts.
    half.control->setGeometry(half.content->rect());
    if (wide) {
        half.photo->setGeometry(16, 22, 65, 65);
        setPointSize(half.name, 16);
        half.name->setGeometry(frameRight(half.photo) + 6, 26, 200, 20);
        half.peopleIcon->setGeometry(half.name->x(), frameBottom(half.name) + 20, 15, 15);
        setPointSize(half.nums, 15);
        half.nums->setGeometry(frameRight(half.peopleIcon) + 8, half.peopleIcon->y(), 120, 19);
        half.cup->setGeometry(screenWidth - 43 - 18, 31, 18, 16);
        half.rank->setProperty(kPlacePointSize, 28);
        const int rankWidth = 80;
        // Centres the rank under the cup. QRect::center() rounds down for an even width, hence the
        // added 1: at 414 wide the cup starts at 353, its centre is given as 361, and the rank
        // starts at 362 − 40 = 322.
        half.rank->setGeometry(half.cup->geometry().center().x() + 1 - rankWidth / 2, frameBottom(half.cup) + 9, rankWidth, 32);
    } else {
        // Two halves side by side: the name takes what the picture leaves.
        half.photo->setGeometry(8, 24, 40, 40);
        setPointSize(half.name, 12);
        // The name, the number and the rank all end 2 short of the half's edge: in a half 160 wide
        // the name runs from 54 to 158.
        half.name->setGeometry(54, 24, width - 56, 18);
        half.peopleIcon->setGeometry(54, 50, 13, 13);
        setPointSize(half.nums, 12);
        half.nums->setGeometry(71, 48, width - 73, 17);
        half.cup->setGeometry(54, 78, 16, 14);
        half.rank->setProperty(kPlacePointSize, 22);
        half.rank->setGeometry(72, 70, width - 74, 30);
        half.rank->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Undoes the left alignment that an earlier side-by-side layout, such as the constructor's,
    // left on the rank.
    if (wide)
        half.rank->setAlignment(Qt::AlignCenter);
    // Must follow the branches above, which set the rectangle and the designed size the fit
    // depends on.
    fitPlace(half.rank);
    half.control->raise();
}

#include "moc_todayrankpanel.cpp"
