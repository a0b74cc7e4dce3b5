#include "dragscrollview.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

DragScrollView::DragScrollView(QWidget *parent)
    : QWidget(parent)
    , m_content(new QWidget(this))
{
    m_content->setObjectName(QStringLiteral("contentView"));
    setAttribute(Qt::WA_NoMousePropagation);
}

DragScrollView::~DragScrollView() = default;

void DragScrollView::addContentSubview(QWidget *view, const QRect &frame)
{
    view->setParent(this);
    m_placed.append({view, frame});
    view->show();
    relayout();
}

void DragScrollView::setContentSubviewFrame(QWidget *view, const QRect &frame)
{
    for (Placed &placed : m_placed) {
        if (placed.view == view)
            placed.frame = frame;
    }
    relayout();
}

void DragScrollView::setContentOffsetY(qreal offset)
{
    if (qFuzzyCompare(offset + 1, m_offset + 1))
        return;
    m_offset = offset;
    relayout();
    Q_EMIT didScroll();
}

void DragScrollView::setContentHeight(qreal height)
{
    m_contentHeight = std::max<qreal>(0, height);
    relayout();
}

void DragScrollView::setContentInsetTop(qreal inset)
{
    m_insetTop = inset;
}

qreal DragScrollView::maximumOffset() const
{
    return std::max(minimumOffset(), m_contentHeight - height());
}

void DragScrollView::springBack()
{
    setContentOffsetY(std::clamp(m_offset, minimumOffset(), maximumOffset()));
}

void DragScrollView::beginDrag()
{
    m_dragging = true;
    Q_EMIT willBeginDragging();
}

void DragScrollView::dragBy(qreal dy)
{
    if (!m_dragging)
        return;
    setContentOffsetY(m_offset - dy);
}

void DragScrollView::endDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    Q_EMIT didEndDragging(false);
    springBack();
}

void DragScrollView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_lastY = event->position().y();
    beginDrag();
}

void DragScrollView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return QWidget::mouseMoveEvent(event);
    const qreal y = event->position().y();
    dragBy(y - m_lastY);
    m_lastY = y;
}

void DragScrollView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    endDrag();
}

void DragScrollView::wheelEvent(QWheelEvent *event)
{
    const qreal dy = event->pixelDelta().isNull() ? event->angleDelta().y() / 120.0 * 40 : event->pixelDelta().y();
    setContentOffsetY(std::clamp(m_offset - dy, minimumOffset(), maximumOffset()));
    event->accept();
}

void DragScrollView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void DragScrollView::relayout()
{
    const int shift = int(std::lround(m_offset));
    m_content->setGeometry(0, -shift, width(), int(std::ceil(m_contentHeight)));
    for (const Placed &placed : std::as_const(m_placed)) {
        if (placed.view)
            placed.view->setGeometry(placed.frame.translated(0, -shift));
    }
}

#include "moc_dragscrollview.cpp"
