#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <array>

class ReplyValue;

/// The 7-day step chart: seven columns, six days ago up to today, each with a "M-d"
/// date, a bar scaled to the week's largest value and the day's count riding on it.
///
/// Sizes are logical points in the chart's own frame (x 0 = its left edge). The frame is
/// W − 40 wide for a screen W wide, columns stand at i × W / 8, and the last column's
/// date reaches past that frame: the widget is made wide enough to paint it.
/// The dates are taken from Clock when the chart is made. Bars are the stretched chart
/// picture by default; a fill colour paints them as plain rectangles instead.
class SevenDayChartView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SevenDayChartView)
public:
    static constexpr int kColumns = 7;
    static constexpr int kHeight = 66;
    /// Every bar stands on this line; the tallest is kMaxBarHeight high.
    static constexpr int kBaseline = 53;
    static constexpr int kMaxBarHeight = 40;
    static constexpr int kLeft = 18;

    explicit SevenDayChartView(int screenWidth, QWidget *parent = nullptr);
    ~SevenDayChartView() override;

    /// Places the chart with its frame's top-left at (kLeft, @p top) of @p parent (which
    /// becomes its parent) and shows it.
    void placeIn(QWidget *parent, int top);
    /// The frame the chart stands for, W − 40 wide, in its parent's coordinates.
    QRect chartFrame() const;
    int screenWidth() const { return m_screenWidth; }

    /// An invalid colour (the default) paints the bars with the chart picture.
    QColor barFill() const { return m_barFill; }
    void setBarFill(const QColor &color);

    /// Fills the columns from a day dictionary ("yyyy-MM-dd" in the device's zone -> steps);
    /// anything but an object draws zeros, and so does a day whose steps are no count of a
    /// day (0 to 480,000), in its column and in the week's scale.
    void showRankDetail(const ReplyValue &days);
    /// The same for the app's own map of days.
    void showRankDetail(const QVariantMap &days);

    /// The column's moment (oldest first), its "yyyy-MM-dd" key and the texts it shows.
    QDateTime date(int column) const { return m_dates.at(column); }
    QString dayKey(int column) const;
    QString dateText(int column) const;
    qint64 value(int column) const { return m_values.at(column); }
    QString countText(int column) const { return countText(m_values.at(column)); }
    /// The rects of a column, in the chart's frame.
    QRectF dateRect(int column) const;
    QRectF barRect(int column) const;
    QRectF countRect(int column) const;

    /// "%i", or "%.1f万" of the value in ten thousands from 100000 on.
    static QString countText(qint64 value);
    /// The bar height of @p value in a week whose largest value is @p max: 0 when max is 0,
    /// never below 0.
    static qreal barHeight(qint64 value, qint64 max);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setValues(const std::array<qint64, kColumns> &values, qint64 max);
    qreal columnCentre(int column) const;

    int m_screenWidth;
    QColor m_barFill;
    QList<QDateTime> m_dates;
    std::array<qint64, kColumns> m_values{};
    std::array<qreal, kColumns> m_heights{};
};
