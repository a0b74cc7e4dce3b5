#include "roundedimageview.h"

#include <QPainter>
#include <QPainterPath>

RoundedImageView::RoundedImageView(qreal radius, QWidget *parent)
    : QLabel(parent)
    , m_radius(radius)
{
}

RoundedImageView::~RoundedImageView() = default;

void RoundedImageView::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void RoundedImageView::setBorderColor(const QColor &color)
{
    m_border = color;
    update();
}

void RoundedImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(box, m_radius, m_radius);
    const QPixmap picture = pixmap();
    if (!picture.isNull()) {
        painter.save();
        painter.setClipPath(clip);
        // Fills the view, cut to its aspect ratio around the centre.
        const QSizeF scaled = QSizeF(picture.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                            scaled.height());
        painter.drawPixmap(target, picture, QRectF(picture.rect()));
        painter.restore();
    }
    if (m_border.isValid()) {
        painter.setPen(QPen(m_border, 1));
        painter.drawPath(clip);
    }
}

#include "moc_roundedimageview.cpp"
