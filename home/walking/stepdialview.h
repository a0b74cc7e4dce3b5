#pragma once

#include <QPixmap>
#include <QWidget>

/// One day page's step dial: a half-circle face that fills one tick per fiftieth of the
/// daily goal, from its left end over the top to its right end, and a pointer after the
/// last tick.
///
/// Tick i is a bar at the left end of the face's bottom line, turned clockwise by
/// i × 3.6° about the middle of that line; the pointer is turned by n × 3.6° for n ticks.
/// Everything is painted; a redraw only changes the tick count.
class StepDialView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StepDialView)
public:
    static constexpr int kMaxTicks = 50;
    static constexpr double kDegreesPerTick = 3.6;
    /// The face's design width: ticks are as long as 12 points of it.
    static constexpr int kDesignWidth = 268;
    static constexpr int kDesignHeight = 135;

    explicit StepDialView(QWidget *parent = nullptr);
    ~StepDialView() override;

    /// The ticks @p steps (a decimal text, read as its leading integer) fill against @p goal:
    /// steps above the goal count as the goal, negative ones as 0, a goal of 0 or less fills none.
    static int ticksFor(const QString &steps, int goal);

    /// Redraws the dial for @p steps against @p goal.
    void drawWithSteps(const QString &steps, int goal);
    /// The horizontal scale of the ticks (the face's width over its design width).
    void setScale(double scale);
    double scale() const { return m_scale; }

    int tickCount() const { return m_ticks; }
    /// The clockwise turn of tick @p index, in degrees.
    static double tickAngle(int index) { return index * kDegreesPerTick; }
    /// The clockwise turn of the pointer, in degrees.
    double pointerAngle() const { return m_ticks * kDegreesPerTick; }
    /// How many times the dial was redrawn (the screen redraws it only at some step counts).
    int drawCount() const { return m_draws; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    /// The empty track at the dial's size and scale, drawn once for them.
    const QPixmap &track();

    QPixmap m_track;
    double m_trackScale = 0;
    int m_ticks = 0;
    int m_draws = 0;
    double m_scale = 1.0;
};
