#include "walkingdaypage.h"

#include "countlabel.h"
#include "stepdialview.h"
#include "threesummary.h"

#include "walkingimages.h"

#include "platform/ui/images.h"
#include "platform/ui/phonestyle.h"
#include "platform/ui/shownlabel.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace {
constexpr int kSideMargin = 26;
/// The dial face's height and its end mark's width up to 568 points high.
constexpr int kBaseFaceHeight = StepDialView::kDesignHeight;
constexpr int kBaseEndMarkWidth = 17;
/// The dial area is this much higher than the face: the count and the goal sit below it.
constexpr int kBelowFace = 65;
constexpr int kBaseIcon = 13;
constexpr int kWideIcon = 15;
const QColor kCountShadow(0x12, 0x91, 0xa2);
/// How far the count's shadow reaches out from its figures, in points: a blur of 4 across.
constexpr int kCountShadowReach = 2;
/// Today's date under the count: its label's height, and the least room between the
/// count's baseline and the top of the date's line, wide enough for the count's glow.
constexpr int kTodayDateHeight = 16;
constexpr int kDateGap = 2 * kCountShadowReach + 2;

/// The dial's horizontal scale: 1 up to 568 points high; taller screens keep its shape.
double dialScale(const QSize &screen)
{
    return screen.height() > WalkingDayPage::kTallHeight
               ? (screen.width() - 2 * kSideMargin) / double(StepDialView::kDesignWidth)
               : 1.0;
}

void placeIcon(QLabel *icon, const QLabel *label, int size)
{
    icon->setGeometry(label->geometry().center().x() - size / 2, 4, size, size);
}
} // namespace

WalkingDayPage::WalkingDayPage(Day day, QWidget *parent, Build when)
    : QWidget(parent)
    , m_day(day)
{
    static const char *const kPageNames[] = {"bfYesterday", "yesterday", "today"};
    setObjectName(QLatin1String(kPageNames[day]) + QStringLiteral("ContentView"));
    showSummary(ThreeSummary());
    if (when == Build::Now)
        build();
}

WalkingDayPage::~WalkingDayPage() = default;

void WalkingDayPage::build()
{
    if (isBuilt())
        return;
    loadWalkingImages();
    m_dialArea = new QWidget(this);
    m_dial = new StepDialView(m_dialArea);
    m_endMark = new ShownLabel(m_dialArea);
    m_dataView = new QWidget(this);
    m_dialArea->setObjectName(QStringLiteral("dialArea"));
    m_dataView->setObjectName(QStringLiteral("dataView"));
    m_endMark->setObjectName(QStringLiteral("endMark"));
    m_endMark->setPixmap(Images::named(QStringLiteral("plate_end")));
    m_endMark->setScaledContents(true);

    m_dateLabel = makeLabel(QStringLiteral("dateLabel"), m_day == Today ? this : m_dialArea, 14);
    auto *count = new CountLabel(kCountShadow, kCountShadowReach, m_dialArea);
    count->setBackdrop(m_backdrop);
    m_stepsLabel = setUpLabel(count, QStringLiteral("stepsLabel"), kCountPointSize);
    if (m_day == Today) {
        m_stepTextLabel = makeLabel(QStringLiteral("todayStepTextLabel"), m_dialArea, 14);
        m_stepTextLabel->setText(QStringLiteral("今日步数"));
    }
    m_goalCaption = makeLabel(QStringLiteral("goalCaption"), m_dialArea, 11);
    m_goalCaption->setText(QStringLiteral("目标步数"));
    m_goalLabel = makeLabel(QStringLiteral("goalStepLabel"), m_dialArea, 14);
    m_userIdCaption = makeLabel(QStringLiteral("userIdCaption"), m_dialArea, 11);
    m_userIdCaption->setText(QStringLiteral("我的ID"));
    m_userIdLabel = makeLabel(QStringLiteral("userIDlabel"), m_dialArea, 14);
    for (QLabel *label : std::initializer_list<QLabel *>{m_goalCaption, m_goalLabel})
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (QLabel *label : std::initializer_list<QLabel *>{m_userIdCaption, m_userIdLabel})
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_burnLabel = makeLabel(QStringLiteral("burnLabel"), m_dataView, 14);
    m_durationLabel = makeLabel(QStringLiteral("durationLabel"), m_dataView, 14);
    m_distanceLabel = makeLabel(QStringLiteral("distanceLabel"), m_dataView, 14);
    for (const char *name : {"burn_icon", "duration_icon", "distance_icon"}) {
        auto *icon = new ShownLabel(m_dataView);
        icon->setObjectName(QLatin1String(name));
        icon->setPixmap(Images::named(QLatin1String(name)));
        icon->setScaledContents(true);
        m_icons << icon;
    }

    showFigures();
    showCount();
    showDateGoalAndMember();
    if (m_dialSteps)
        m_dial->drawWithSteps(m_dialSteps->first, m_dialSteps->second);
    if (m_screen)
        placeWidgets();
    // Children made inside a page already on screen stay hidden until shown.
    if (isVisible()) {
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->show();
    }
}

void WalkingDayPage::setBackdrop(QWidget *backdrop)
{
    m_backdrop = backdrop;
    if (isBuilt())
        static_cast<CountLabel *>(m_stepsLabel)->setBackdrop(backdrop);
}

QLabel *WalkingDayPage::makeLabel(const QString &name, QWidget *parent, int pointSize)
{
    return setUpLabel(new ShownLabel(parent), name, pointSize);
}

QLabel *WalkingDayPage::setUpLabel(QLabel *label, const QString &name, int pointSize)
{
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    setTextColour(label, Qt::white);
    return label;
}

void WalkingDayPage::showSummary(const ThreeSummary &summary)
{
    m_burnText = QString::asprintf("%d千卡", int(summary.calorie.toDouble()));
    m_distanceText = QString::asprintf("%.1f公里", double(summary.kilometre.toFloat() / 100000.0f));
    m_durationText = formatedTotalTimeWithSteps(int(summary.active_time.toDouble()));
    showFigures();
    setCountText(QString::asprintf("%d", int(summary.pace.toLongLong())));
}

void WalkingDayPage::showLiveFigures(int steps, const QString &duration, float calories, float distanceCm)
{
    m_durationText = duration;
    m_burnText = QString::asprintf("%d千卡", int(calories));
    m_distanceText = QString::asprintf("%.1f公里", double(distanceCm / 100 / 1000));
    showFigures();
    setCountText(QString::asprintf("%d", steps));
}

void WalkingDayPage::showFigures()
{
    if (!isBuilt())
        return;
    m_durationLabel->setText(m_durationText);
    m_burnLabel->setText(m_burnText);
    m_distanceLabel->setText(m_distanceText);
}

void WalkingDayPage::setCountText(const QString &text)
{
    m_countText = text;
    m_countWide = false;
    showCount();
}

void WalkingDayPage::showCount()
{
    if (!isBuilt())
        return;
    QFont font = m_stepsLabel->font();
    font.setPointSize(m_countWide ? kWideCountPointSize : kCountPointSize);
    font.setBold(!m_countWide);
    // A step changes the text alone; setting even the same font resolves it again.
    if (font != m_stepsLabel->font())
        m_stepsLabel->setFont(font);
    m_stepsLabel->setText(m_countText);
}

void WalkingDayPage::drawDial(const QString &steps, int goal)
{
    m_dialSteps.emplace(steps, goal);
    if (isBuilt())
        m_dial->drawWithSteps(steps, goal);
}

double WalkingDayPage::layoutFor(const QSize &screen, int pageHeight)
{
    const bool wide = screen.height() > WalkingDayPage::kTallHeight && screen.width() == WalkingDayPage::kWideWidth;
    resize(screen.width(), pageHeight);
    m_screen = screen;
    if (wide)
        m_countWide = true;
    placeWidgets();
    return dialScale(screen);
}

void WalkingDayPage::placeWidgets()
{
    if (!isBuilt() || !m_screen)
        return;
    const QSize screen = *m_screen;
    const int w = screen.width();
    const bool tall = screen.height() > WalkingDayPage::kTallHeight;
    const bool wide = tall && w == WalkingDayPage::kWideWidth;

    // Up to 568 points high the dial keeps its design height; taller screens keep its shape.
    const int faceWidth = w - 2 * kSideMargin;
    const int faceHeight = tall ? faceWidth * StepDialView::kDesignHeight / StepDialView::kDesignWidth : kBaseFaceHeight;
    const int areaHeight = faceHeight + kBelowFace;
    m_dialArea->setGeometry(kSideMargin, tall ? 30 : 10, faceWidth, areaHeight);
    m_dial->setGeometry(0, 0, faceWidth, faceHeight);
    const int endWidth = tall ? faceWidth * kBaseEndMarkWidth / StepDialView::kDesignWidth : kBaseEndMarkWidth;
    m_endMark->setGeometry(faceWidth - endWidth, faceHeight - 6, endWidth, 6);

    const int h = areaHeight;
    const int smallSize = wide ? 18 : 14;
    QLabel *caption = m_day == Today ? m_stepTextLabel : m_dateLabel;
    caption->setGeometry(0, h - 110, faceWidth, 24);
    // The count's line across the face; the label stands clear of the dial's ring, its end
    // mark and its pointer, so that it overlaps nothing that paints and a step repaints it alone.
    const int countInset = endWidth + 2;
    const QRect countLine(countInset, h - 70, faceWidth - 2 * countInset, 56);
    m_stepsLabel->setGeometry(countLine);
    m_stepsLabel->setContentsMargins(0, 0, 0, 0);
    for (QLabel *label : std::initializer_list<QLabel *>{m_dateLabel, caption}) {
        QFont font = label->font();
        font.setPointSize(m_day == Today && label == m_dateLabel ? 12 : smallSize);
        label->setFont(font);
    }
    if (m_day == Today) {
        const int dateTop = todayDateTop(wide);
        m_dateLabel->setGeometry(kSideMargin, m_dialArea->y() + dateTop, faceWidth, kTodayDateHeight);
        // The count's label ends where the date begins; its line keeps its place.
        const int countBottom = std::min(countLine.y() + countLine.height(), dateTop);
        m_stepsLabel->setGeometry(countLine.x(), countLine.y(), countLine.width(), countBottom - countLine.y());
        m_stepsLabel->setContentsMargins(0, 0, 0, countBottom - countLine.y() - countLine.height());
    }
    showCount();
    // The goal and the member's id sit in the top corners, outside the dial's arc.
    constexpr int kColumn = 60;
    m_goalCaption->setGeometry(0, 0, kColumn, 14);
    m_goalLabel->setGeometry(0, 16, kColumn, 18);
    m_userIdCaption->setGeometry(faceWidth - kColumn, 0, kColumn, 14);
    m_userIdLabel->setGeometry(faceWidth - kColumn, 16, kColumn, 18);

    const int dataTop = wide ? screen.height() - 430 : tall ? screen.height() - 390 : m_dialArea->y() + m_dialArea->height() + 8;
    m_dataView->setGeometry(0, dataTop, w, 56);
    const QList<QLabel *> figures{m_burnLabel, m_durationLabel, m_distanceLabel};
    for (int i = 0; i < figures.size(); ++i) {
        QLabel *label = figures.at(i);
        label->setGeometry(i * w / 3, 24, w / 3, 24);
        QFont font = label->font();
        font.setPointSize(smallSize);
        label->setFont(font);
        placeIcon(m_icons.at(i), label, wide ? kWideIcon : kBaseIcon);
    }
    m_dial->setScale(dialScale(screen));
}

int WalkingDayPage::todayDateTop(bool wide) const
{
    // The count's figures stand on its baseline, which lies lowest in its largest face; the
    // date's line starts below it, so that neither face of any count reaches the date.
    QList<QFont> faces;
    QFont face = m_stepsLabel->font();
    face.setPointSize(kCountPointSize);
    face.setBold(true);
    faces << face;
    if (wide) {
        face.setPointSize(kWideCountPointSize);
        face.setBold(false);
        faces << face;
    }
    const QRect count = m_stepsLabel->contentsRect().translated(m_stepsLabel->pos());
    int baseline = 0;
    for (const QFont &f : std::as_const(faces)) {
        const QFontMetrics metrics(f);
        baseline = std::max(baseline, count.y() + (count.height() - metrics.height()) / 2 + metrics.ascent());
    }
    const int dateLineHeight = QFontMetrics(m_dateLabel->font()).height();
    const int belowCount = baseline + kDateGap - (kTodayDateHeight - dateLineHeight) / 2;
    return std::max(m_dialArea->height() - kTodayDateHeight, belowCount);
}

void WalkingDayPage::setDateGoalAndMember(const QString &date, int goal, int userId)
{
    m_date = date;
    m_goalText = QString::asprintf("%d", goal);
    m_userIdText = QString::asprintf("%d", userId);
    showDateGoalAndMember();
}

void WalkingDayPage::showDateGoalAndMember()
{
    if (!isBuilt())
        return;
    m_dateLabel->setText(m_date);
    m_goalLabel->setText(m_goalText);
    m_userIdLabel->setText(m_userIdText);
}

#include "moc_walkingdaypage.cpp"
