/*
 * Draws one track per value with a fill that grows from the bottom. setValues() only stores;
 * strokeChart() copies the values, fixes the scale and restarts the animation, whose ticks set
 * m_progress and repaint. Painting reads the copy, so new values stay unseen until the next
 * stroke.
 */
#include "historybarchart.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr int kGrowMilliseconds = 1000;

} // namespace

HistoryBarChart::HistoryBarChart(QWidget *parent)
    : QWidget(parent)
    , m_grow(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_grow->setStartValue(0.0);
    m_grow->setEndValue(1.0);
    m_grow->setDuration(kGrowMilliseconds);
    connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        update();
    });
}

HistoryBarChart::~HistoryBarChart() = default;

void HistoryBarChart::strokeChart()
{
    m_drawn = m_values;
    m_top = kMinimumTop;
    for (int value : std::as_const(m_drawn))
        m_top = std::max(m_top, value);
    // Stopping before the reset lets a stroke during a running growth begin again from empty bars.
    m_grow->stop();
    m_progress = 0;
    m_grow->start();
    update();
}

QRectF HistoryBarChart::trackRect(int i) const
{
    return QRectF(i * (m_barWidth + m_barGap), 0, m_barWidth, height());
}

QRectF HistoryBarChart::fillRect(int i) const
{
    return fillRect(i, 1);
}

QRectF HistoryBarChart::fillRect(int i, qreal progress) const
{
    const QRectF track = trackRect(i);
    // Negative values and indexes out of range give no fill. With m_top at its least, 5, a value
    // of 2 in a height of 100 fills 40.
    const int value = std::max(0, m_drawn.value(i));
    const qreal fill = track.height() * value / m_top * progress;
    return QRectF(track.left(), track.bottom() - fill, track.width(), fill);
}

void HistoryBarChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < m_drawn.size(); ++i) {
        painter.fillRect(trackRect(i), m_drawn.at(i) == 0 ? kEmptyTrackColor : kTrackColor);
        painter.fillRect(fillRect(i, m_progress), m_barColor);
    }
}

#include "moc_historybarchart.cpp"
