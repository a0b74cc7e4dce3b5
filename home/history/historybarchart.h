#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class QVariantAnimation;

/// The sport history's bar chart: bar i stands at x = i × (bar width + gap) and spans the
/// chart's height as its track; its fill rises from the bottom to value ÷ max(largest, 5).
///
/// Qt Charts' bar series does not fit: it has no full-height track per bar, no colour for
/// an empty bar, and does not place bar i at exactly i × (width + gap).
/// strokeChart() grows the fills over 1 s; the geometry getters give the final bars.
class HistoryBarChart final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryBarChart)
public:
    /// The track of a bar with steps, and of one without.
    static inline const QColor kTrackColor{0x20, 0xc1, 0xd7};
    static inline const QColor kEmptyTrackColor{0x5a, 0xe1, 0xec};
    /// The fills are drawn against at least this largest value.
    static constexpr int kMinimumTop = 5;

    explicit HistoryBarChart(QWidget *parent = nullptr);
    ~HistoryBarChart() override;

    void setBarWidth(qreal width) { m_barWidth = width; }
    qreal barWidth() const { return m_barWidth; }
    void setBarGap(qreal gap) { m_barGap = gap; }
    qreal barGap() const { return m_barGap; }
    void setBarColor(const QColor &color) { m_barColor = color; }
    QColor barColor() const { return m_barColor; }

    /// The values to draw on the next strokeChart(); one bar each.
    void setValues(const QList<int> &values) { m_values = values; }
    QList<int> values() const { return m_values; }
    /// Draws the values, the fills growing over 1 s.
    void strokeChart();

    /// The bars shown since the last strokeChart().
    QList<int> drawnValues() const { return m_drawn; }
    /// Bar @p i's track, and its fill once grown, in the chart's coordinates.
    QRectF trackRect(int i) const;
    QRectF fillRect(int i) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF fillRect(int i, qreal progress) const;

    qreal m_barWidth = 8;
    qreal m_barGap = 2;
    QColor m_barColor = Qt::white;
    QList<int> m_values;
    QList<int> m_drawn;
    int m_top = kMinimumTop;
    qreal m_progress = 1;
    QVariantAnimation *m_grow = nullptr;
};
