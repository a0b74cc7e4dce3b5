/*
 * Draws a week of step counts as dated bars. The constructor fixes the seven dates; either
 * showRankDetail() looks the days up by their date keys and passes the columns and the largest
 * value to setValues(), which stores the bar heights and asks for a repaint. paintEvent() computes
 * nothing about the data itself: it reads the stored values through the rect and text functions,
 * which share one column centre.
 */
#include "sevendaychartview.h"

#include "platform/clock.h"
#include "platform/ui/images.h"
#include "shell/client/nullreplace.h"
#include "shell/client/replyfigure.h"
#include "shell/client/replyvalue.h"

#include <QFont>
#include <QPaintEvent>
#include <QPainter>
#include <QVariantMap>
#include <qdrawutil.h>


#include <algorithm>
#include <cmath>

namespace {

constexpr int kDay = 86400;
/// The most steps of a day; a day's figure outside [0, this] is none and counts as 0.
constexpr qint64 kMaxDaySteps = 480000;
// The date labels close the chart at the bottom: 52 + 14 = 66, its full height.
constexpr int kDateTop = 52;
constexpr int kDateWidth = 32;
constexpr int kRowHeight = 14;
constexpr int kBarWidth = 24;
constexpr int kCountWidth = 40;
constexpr int kFontSize = 11;
/// The chart picture keeps its rounded top when stretched.
constexpr int kBarTopCap = 5;

const QColor kDateColour(0xcc, 0xcc, 0xcc);
const QColor kCountColour(0x7a, 0x7e, 0x83);

/// Draws the chart picture stretched over @p area, its rounded top kept. A bar lower than
/// that top gets the top squeezed into its own height: drawn whole, it would reach below the
/// baseline into the date labels.
void drawBar(QPainter &painter, const QRect &area, const QPixmap &bar)
{
    // A bar 3 high gets a cap of 3, into which the picture's 5-point top is squeezed; from 5
    // upwards the cap keeps its size and only the rest stretches.
    const int cap = std::min(kBarTopCap, area.height());
    qDrawBorderPixmap(&painter, area, QMargins(0, cap, 0, 0), bar, bar.rect(), QMargins(0, kBarTopCap, 0, 0));
}

} // namespace

SevenDayChartView::SevenDayChartView(int screenWidth, QWidget *parent)
    : QWidget(parent)
    , m_screenWidth(screenWidth)
{
    setObjectName(QStringLiteral("chartView"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Taps go to the row under the chart.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Clock *clock = Clock::current();
    const QDateTime now = clock->now().toTimeZone(clock->timeZone());
    // Column 0 lies 6 × 86400 = 518400 seconds before now and column 6 is now itself, so the list
    // runs from oldest to newest.
    for (int i = 0; i < kColumns; ++i)
        m_dates << now.addSecs(qint64(i - (kColumns - 1)) * kDay);
    // Wide enough for the frame and for the last column's date label.
    const int width = std::max(screenWidth - 40, int(std::ceil(dateRect(kColumns - 1).right())));
    // On a 320-point screen the frame is 280 wide but the last date ends at 287, so the widget
    // becomes 287 wide. On a 414-point screen the frame's 374 is enough.
    resize(width, kHeight);
}

SevenDayChartView::~SevenDayChartView() = default;

// Qt hides a widget when its parent changes, so show() has to come last.
void SevenDayChartView::placeIn(QWidget *parent, int top)
{
    if (parentWidget() != parent)
        setParent(parent);
    move(kLeft, top);
    show();
}

// Uses the nominal width rather than the widget's own, which can be larger to fit the last date.
QRect SevenDayChartView::chartFrame() const
{
    return QRect(pos(), QSize(m_screenWidth - 40, kHeight));
}

void SevenDayChartView::setBarFill(const QColor &color)
{
    m_barFill = color;
    update();
}

QString SevenDayChartView::dayKey(int column) const
{
    return m_dates.at(column).toString(QStringLiteral("yyyy-MM-dd"));
}

QString SevenDayChartView::dateText(int column) const
{
    return m_dates.at(column).toString(QStringLiteral("M-d"));
}

void SevenDayChartView::showRankDetail(const ReplyValue &days)
{
    std::array<qint64, kColumns> values{};
    qint64 max = 0;
    if (days.isObject()) {
        RefusedFigures refused(QLatin1StringView("seven-day chart"));
        const auto daySteps = [&refused](const ReplyValue &v) {
            // An absent or null day counts as 0 without being passed to the refusal record; other
            // values have to lie within the limits.
            return v.isUndefined() || v.isNull() ? 0 : refused.integer(QLatin1StringView("day"), v, 0, kMaxDaySteps).value_or(0);
        };
        // The scale takes in every day of the reply, including days outside the seven columns.
        // With 8000 on such a day, a column of 4000 is drawn 20 high instead of 40.
        for (const auto &member : days.members())
            max = std::max(max, daySteps(member.value()));
        // Reads the columns without the refusal record, as the loop above has already passed each
        // day through it.
        for (int i = 0; i < kColumns; ++i)
            values[i] = integerFigure(objectForKeyNotNull(days, dayKey(i)), 0, kMaxDaySteps).value_or(0);
    }
    setValues(values, max);
}

void SevenDayChartView::showRankDetail(const QVariantMap &days)
{
    // Values are read through their text, so a number and a string of digits take the same path
    // and the same limits.
    const auto daySteps = [](const QVariant &v) {
        const QString text = v.toString();
        return integerFigure(QStringView(text), 0, kMaxDaySteps).value_or(0);
    };
    std::array<qint64, kColumns> values{};
    qint64 max = 0;
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        max = std::max(max, daySteps(it.value()));
    for (int i = 0; i < kColumns; ++i)
        values[i] = daySteps(days.value(dayKey(i)));
    setValues(values, max);
}

// Values and heights are replaced together, so a count and its bar belong to the same data at the
// next paint.
void SevenDayChartView::setValues(const std::array<qint64, kColumns> &values, qint64 max)
{
    m_values = values;
    for (int i = 0; i < kColumns; ++i)
        m_heights[i] = barHeight(values[i], max);
    update();
}

// On a 320-point screen the columns stand 40 apart, with centres at 31, 71 and so on. Dates, bars
// and counts are 32, 24 and 40 wide around this same point.
qreal SevenDayChartView::columnCentre(int column) const
{
    return column * m_screenWidth * 0.125 + 15 + kDateWidth / 2.0;
}

QRectF SevenDayChartView::dateRect(int column) const
{
    return QRectF(columnCentre(column) - kDateWidth / 2.0, kDateTop, kDateWidth, kRowHeight);
}

QRectF SevenDayChartView::barRect(int column) const
{
    const qreal h = m_heights.at(column);
    return QRectF(columnCentre(column) - kBarWidth / 2.0, kBaseline - h, kBarWidth, h);
}

// The count moves up with its bar. At height 20 it spans 20 to 34 while the bar starts at 33; at
// height 40 it touches the chart's top.
QRectF SevenDayChartView::countRect(int column) const
{
    return QRectF(columnCentre(column) - kCountWidth / 2.0, kMaxBarHeight - m_heights.at(column), kCountWidth,
                  kRowHeight);
}

QString SevenDayChartView::countText(qint64 value)
{
    // 99999 is still written in full, while 123456 becomes 12.3万.
    if (value >= 100000)
        return QString::asprintf("%.1f万", double(value) / 10000);
    return QString::number(value);
}

qreal SevenDayChartView::barHeight(qint64 value, qint64 max)
{
    // Also keeps the division below away from a zero maximum. A value of 3000 in a week with a
    // maximum of 12000 gives 3000 × 40 / 12000 = 10.
    if (max <= 0 || value <= 0)
        return 0;
    // Single precision, as the bar heights always were.
    return qreal(float(value) * 40.0f / float(max));
}

void SevenDayChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QFont font = this->font();
    font.setPixelSize(kFontSize);
    painter.setFont(font);
    // The picture is fetched only when no fill colour is set. If it cannot be had, the bars are
    // left out but dates and counts are still drawn.
    const QPixmap bar = m_barFill.isValid() ? QPixmap() : Images::named(QStringLiteral("rank_chart_color"));
    for (int i = 0; i < kColumns; ++i) {
        painter.setPen(kDateColour);
        painter.drawText(dateRect(i), Qt::AlignCenter, dateText(i));
        const QRectF barArea = barRect(i);
        // A day without steps has no bar, only its date and its count of 0. Picture bars are
        // widened to whole pixels: one 12.5 high, starting at 40.5, is drawn from 40 to 53.
        if (barArea.height() > 0) {
            if (m_barFill.isValid())
                painter.fillRect(barArea, m_barFill);
            else if (!bar.isNull())
                drawBar(painter, barArea.toAlignedRect(), bar);
        }
        painter.setPen(kCountColour);
        painter.drawText(countRect(i), Qt::AlignCenter, countText(i));
    }
}

#include "moc_sevendaychartview.cpp"
