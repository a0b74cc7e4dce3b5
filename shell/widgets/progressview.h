#pragma once

#include <QWidget>

/// A pie slice from 12 o'clock, clockwise through progress × 360 degrees.
class ProgressView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgressView)
public:
    explicit ProgressView(QWidget *parent = nullptr);
    float progress() const { return m_progress; }
    /// Clamped to 0..1.
    void setProgress(float progress);
    /// The sweep drawn, in degrees (never a degenerate full or empty arc).
    double sweepDegrees() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    float m_progress = 0;
};
