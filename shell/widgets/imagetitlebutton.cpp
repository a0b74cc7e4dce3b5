/*
 * Paints the image first and the title over it, asking the subclass for both rectangles on each
 * paint. Setters only store values and schedule a repaint, so a layout change needs no more than
 * an update().
 */
#include "imagetitlebutton.h"

#include <QPainter>

ImageTitleButton::ImageTitleButton(QWidget *parent)
    : QAbstractButton(parent)
{
}

void ImageTitleButton::setImage(const QPixmap &image)
{
    m_image = image;
    update();
}

void ImageTitleButton::setTitleColor(const QColor &normal, const QColor &highlighted)
{
    m_normal = normal;
    m_highlighted = highlighted;
    update();
}

QSize ImageTitleButton::sizeHint() const
{
    return {80, 80};
}

void ImageTitleButton::drawTitleShadow(QPainter &, const QRect &, const QString &) const {}

void ImageTitleButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    const QRect content = rect();
    if (!m_image.isNull())
        painter.drawPixmap(imageRectForContentRect(content), m_image);
    if (!text().isEmpty()) {
        const QRect titleRect = titleRectForContentRect(content);
        // The title is shortened once, to the rectangle's width, so that shadow and title show the
        // same text.
        const QString title = painter.fontMetrics().elidedText(text(), m_elide, titleRect.width());
        drawTitleShadow(painter, titleRect, title);
        // Set after the shadow hook, which may leave another pen on the painter.
        painter.setPen(isDown() ? m_highlighted : m_normal);
        painter.drawText(titleRect, Qt::AlignCenter, title);
    }
}

#include "moc_imagetitlebutton.cpp"
