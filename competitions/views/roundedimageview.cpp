/*
 * Paints the label's pixmap itself in place of QLabel's own painting, so the label's text and
 * alignment have no effect on what is drawn. One rounded path serves both as the picture's clip
 * and as the border's line.
 */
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

void RoundedImageView::setBorderWidth(qreal width)
{
    m_borderWidth = width;
    update();
}

void RoundedImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The border is drawn inside the view, as wide as it is set.
    const qreal inset = m_border.isValid() ? m_borderWidth / 2 : 0.5;
    // A pen is centred on its path, so a border 4 wide is inset by 2 and covers 0 to 4 from the
    // edge.
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath clip;
    clip.addRoundedRect(box, m_radius, m_radius);
    const QPixmap picture = pixmap();
    if (!picture.isNull()) {
        painter.save();
        painter.setClipPath(clip);
        // Fills the view, cut to its aspect ratio around the centre.
        const QSizeF scaled = QSizeF(picture.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        // A 200x100 picture in a 50x50 view scales to 100x50 and starts at x = -25, so 25 is cut
        // from each end.
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                            scaled.height());
        painter.drawPixmap(target, picture, QRectF(picture.rect()));
        // Lifts the clip, which would otherwise cut away the outer half of the border.
        painter.restore();
    }
    if (m_border.isValid()) {
        painter.setPen(QPen(m_border, m_borderWidth));
        painter.drawPath(clip);
    }
}

#include "moc_roundedimageview.cpp"
