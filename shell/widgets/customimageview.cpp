/*
 * Turns a left-button release inside the label into one delegate call that carries the pixmap
 * shown, provided a delegate is set and there is an image.
 */
#include "customimageview.h"

#include <QMouseEvent>

CustomImageView::CustomImageView(QWidget *parent)
    : QLabel(parent)
{
    setScaledContents(true);
}

void CustomImageView::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    const QPixmap current = pixmap();
    if (m_delegate && !current.isNull())
        m_delegate->finishClickImageViewWithImage(current);
}

#include "moc_customimageview.cpp"
