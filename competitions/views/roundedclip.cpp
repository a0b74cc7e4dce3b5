/*
 * Keeps a widget's mask equal to a rounded rectangle of its current size, by watching its resize
 * events through an event filter.
 */
#include "roundedclip.h"

#include <QEvent>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

void RoundedClip::apply(QWidget *view, qreal radius)
{
    new RoundedClip(view, radius);
}

RoundedClip::RoundedClip(QWidget *view, qreal radius)
    : QObject(view)
    , m_view(view)
    , m_radius(radius)
{
    view->installEventFilter(this);
    update();
}

RoundedClip::~RoundedClip() = default;

bool RoundedClip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize)
        update();
    // The base class returns false, so the view still receives its resize.
    return QObject::eventFilter(watched, event);
}

void RoundedClip::update()
{
    // An empty view has no outline to clip to; its next resize sets the mask.
    if (m_view->size().isEmpty()) {
        m_view->clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(m_view->rect()), m_radius, m_radius);
    m_view->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

#include "moc_roundedclip.cpp"
