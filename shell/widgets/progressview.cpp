/*
 * Draws progress as a filled pie. The setter brings the value into range, sweepDegrees() turns it
 * into an angle, and painting uses that angle.
 */
#include "progressview.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

ProgressView::ProgressView(QWidget *parent)
    : QWidget(parent)
{
}

void ProgressView::setProgress(float progress)
{
    // NaN is tested for explicitly because it fails every comparison.
    if (std::isnan(progress) || progress < 0.0f)
        m_progress = 0.0f;
    else
        m_progress = qMin(progress, 1.0f);
    update();
}

double ProgressView::sweepDegrees() const
{
    double p = m_progress;
    // The ends are nudged inwards: 1 sweeps 359.99964 degrees and 0 sweeps 0.00036.
    if (p == 1.0)
        p = 0.999999;
    else if (p == 0.0)
        p = 0.000001;
    return p * 360.0;
}

void ProgressView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    // Only the width sets the radius: a width of 40 gives 19.5.
    const double radius = width() / 2.0 - 0.5;
    if (radius <= 0)
        return;
    QPainterPath pie;
    pie.moveTo(centre);
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Qt's angles run counter-clockwise from 3 o'clock.
    pie.arcTo(box, 90.0, -sweepDegrees());
    pie.closeSubpath();
    painter.fillPath(pie, QColor(253, 128, 35));
}

#include "moc_progressview.cpp"
