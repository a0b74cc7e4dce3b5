/*
 * Scrolls content along one axis by shifting widgets against an offset, driven by mouse drags and
 * the wheel. Presses on the view itself arrive at its mouse handlers; presses on controls inside
 * it are watched through an event filter, which takes the drag over once it clearly runs along the
 * axis. Both paths use beginDrag(), dragBy() and endDrag() and share m_dragging and m_last, the
 * last pointer position in this view's coordinates. A drag across the axis can be handed to an
 * enclosing pager or scroll view, after which this view only relays the mouse.
 */
#include "dragscrollview.h"

#include "platform/ui/pagerview.h"
#include "platform/ui/tabbarcontroller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChildEvent>
#include <QFocusEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

DragScrollView::DragScrollView(QWidget *parent, Qt::Orientation orientation)
    : QWidget(parent)
    , m_orientation(orientation)
    , m_content(new QWidget(this))
{
    m_content->setObjectName(QStringLiteral("contentView"));
    // Keeps mouse events this view ignores from reaching its parents, so an outer view gets a drag
    // only through the explicit hand-off.
    setAttribute(Qt::WA_NoMousePropagation);
    m_content->installEventFilter(this);
    // The application names the widget a focus change took the focus from only after the
    // control's FocusIn.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (m_awaitingFocusFrom && now == m_pressFocused)
            m_focusBeforePress = old;
        // The first focus change ends the wait, so a later one cannot be mistaken for the change
        // the press caused.
        m_awaitingFocusFrom = false;
    });
}

DragScrollView::~DragScrollView()
{
    // The children deleted after this body may give the focus away, and the application says
    // so while this view is no longer one.
    disconnect(m_focusWatch);
}

void DragScrollView::addContentSubview(QWidget *view, const QRect &frame)
{
    // The view becomes a child of the scroll view, not of m_content, so relayout() has to shift it
    // separately. The frame is in content coordinates, as if the offset were 0.
    view->setParent(this);
    watchForDrags(view);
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

// Does not clamp, because a bouncing drag may go past the ends; callers that need a valid position
// clamp first.
void DragScrollView::setContentOffset(qreal offset)
{
    // qFuzzyCompare() compares relative to the values' size and is of no use near 0, hence the
    // added 1. Returning early also keeps didScroll from being emitted without a move.
    if (qFuzzyCompare(offset + 1, m_offset + 1))
        return;
    m_offset = offset;
    relayout();
    Q_EMIT didScroll();
}

void DragScrollView::setContentLength(qreal length)
{
    m_contentLength = std::max<qreal>(0, length);
    relayout();
}

void DragScrollView::setContentSizedByLayout(bool sized)
{
    m_sizedByLayout = sized;
    fitContentToLayout();
}

void DragScrollView::fitContentToLayout()
{
    QLayout *layout = m_content->layout();
    if (!m_sizedByLayout || !layout)
        return;
    const bool vertical = m_orientation == Qt::Vertical;
    // A layout with wrapping text has a height that depends on the width, so it is asked for the
    // height at the present width.
    qreal length = vertical ? (layout->hasHeightForWidth() ? layout->totalHeightForWidth(width())
                                                           : layout->totalSizeHint().height())
                            : layout->totalSizeHint().width();
    // Content shorter than the viewport is stretched to fill it: a 400 pixel layout in a 600 pixel
    // view gives 600.
    setContentLength(std::max<qreal>(length, viewportLength()));
    // Content that shrank under a view at rest (a panel hidden while scrolled down) would
    // leave it showing empty space until the next drag.
    if (!m_dragging && m_offset > maximumOffset())
        setContentOffset(maximumOffset());
}

void DragScrollView::ensureWidgetVisible(const QWidget *view)
{
    if (!view || !m_content->isAncestorOf(view))
        return;
    // Applies a pending layout first, as the position mapped below would otherwise be out of date.
    if (QLayout *layout = m_content->layout())
        layout->activate();
    const QRect inContent(view->mapTo(m_content, QPoint(0, 0)), view->size());
    const bool vertical = m_orientation == Qt::Vertical;
    const qreal start = vertical ? inContent.top() : inContent.left();
    // QRect's bottom() and right() are the last pixel inside, so the end edge is one further.
    const qreal end = vertical ? inContent.bottom() + 1 : inContent.right() + 1;
    qreal offset = m_offset;
    // With 400 visible at offset 0, a widget from 500 to 560 moves the offset to 160. The start is
    // checked second, so a widget longer than the visible part shows its beginning.
    if (end > offset + visibleLength())
        offset = end - visibleLength();
    if (start < offset)
        offset = start;
    setContentOffset(std::clamp(offset, minimumOffset(), maximumOffset()));
}

int DragScrollView::viewportLength() const
{
    return m_orientation == Qt::Vertical ? height() : width();
}

void DragScrollView::setContentInset(qreal inset)
{
    m_inset = inset;
}

int DragScrollView::obscuredLength() const
{
    return m_orientation == Qt::Vertical ? TabBarController::coveredBottom(this) : 0;
}

qreal DragScrollView::maximumOffset() const
{
    // Never less than the minimum, even for short content, because std::clamp() requires its
    // bounds in order.
    return std::max(minimumOffset(), m_contentLength - visibleLength());
}

void DragScrollView::springBack()
{
    qreal target = m_offset;
    // Settles on the nearest page: at offset 470 with pages of 300, 1.57 rounds to 2 and the
    // target is 600, before the clamp.
    if (m_paging && viewportLength() > 0)
        target = std::round(target / viewportLength()) * viewportLength();
    setContentOffset(std::clamp(target, minimumOffset(), maximumOffset()));
}

void DragScrollView::beginDrag()
{
    m_dragging = true;
    Q_EMIT willBeginDragging();
}

void DragScrollView::dragBy(qreal delta)
{
    if (!m_dragging)
        return;
    // Content follows the pointer, so moving it 10 towards the end of the axis lowers the offset
    // by 10. With bouncing on, the offset may leave its range until endDrag() springs it back.
    qreal offset = m_offset - delta;
    if (!m_bounces)
        offset = std::clamp(offset, minimumOffset(), std::max(minimumOffset(), maximumOffset()));
    setContentOffset(offset);
}

void DragScrollView::endDrag()
{
    if (!m_dragging)
        return;
    // Cleared before the signals, so their receivers find the drag over. A second call returns
    // above without emitting anything.
    m_dragging = false;
    Q_EMIT didEndDragging(false);
    springBack();
    Q_EMIT didEndDecelerating();
}

qreal DragScrollView::along(const QPointF &point) const
{
    return m_orientation == Qt::Vertical ? point.y() : point.x();
}

void DragScrollView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_last = along(event->position());
    m_pressGlobal = event->globalPosition();
    // Kept so that handOffCrossDrag() can undo any scrolling done before the direction was known.
    m_pressOffset = m_offset;
    m_axisDecided = false;
    m_handedTo = nullptr;
    m_handedToScroll = nullptr;
    beginDrag();
}

void DragScrollView::mouseMoveEvent(QMouseEvent *event)
{
    // Qt keeps sending the moves to the widget that got the press, so after a hand-off this view
    // passes them on until the release.
    if (m_handedTo) {
        m_handedTo->dragTo(int(m_handedTo->mapFromGlobal(event->globalPosition()).x()));
        return;
    }
    if (DragScrollView *outer = m_handedToScroll) {
        outer->dragTo(event->globalPosition());
        return;
    }
    if (!m_dragging)
        return QWidget::mouseMoveEvent(event);
    if (!m_axisDecided && handOffCrossDrag(event->globalPosition()))
        return;
    const qreal now = along(event->position());
    dragBy(now - m_last);
    m_last = now;
}

void DragScrollView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    if (PagerView *pager = m_handedTo) {
        // Cleared before the call, so anything that endDrag() sets off finds the hand-off
        // finished.
        m_handedTo = nullptr;
        pager->endDrag();
        return;
    }
    if (DragScrollView *outer = m_handedToScroll) {
        m_handedToScroll = nullptr;
        outer->endDrag();
        return;
    }
    endDrag();
}

// Takes a global position because the mouse events belong to the inner view. m_last must already
// hold a point in this view's coordinates.
void DragScrollView::dragTo(const QPointF &globalPos)
{
    const qreal now = along(mapFromGlobal(globalPos));
    dragBy(now - m_last);
    m_last = now;
}

// Returns true when the drag now belongs to an enclosing view. Until the pointer has moved
// kAxisSlop the question stays open and this view scrolls along meanwhile.
bool DragScrollView::handOffCrossDrag(const QPointF &globalPos)
{
    const QPointF moved = globalPos - m_pressGlobal;
    const qreal alongAxis = std::abs(along(moved));
    const qreal acrossAxis = std::abs(m_orientation == Qt::Vertical ? moved.x() : moved.y());
    if (std::max(alongAxis, acrossAxis) < kAxisSlop)
        return false;
    // Decided once per press: a drag this view keeps stays its own, even if the pointer later
    // turns across the axis. Equal movement on both axes counts as along.
    m_axisDecided = true;
    if (acrossAxis <= alongAxis)
        return false;
    // A pager is preferred to a scroll view, even when the scroll view is the nearer ancestor.
    PagerView *pager = enclosingPager();
    DragScrollView *outer = pager ? nullptr : enclosingCrossScrollView();
    if (!pager && !outer)
        return false;
    // The slip along the axis before the drag's direction showed is undone: the drag was
    // never this view's.
    setContentOffset(m_pressOffset);
    endDrag();
    if (outer) {
        // A sideways strip inside a vertical page (a guide of pictures) would otherwise keep
        // the page from scrolling wherever the strip fills the screen.
        m_handedToScroll = outer;
        outer->beginDrag();
        // Starting from the press point gives the outer view the whole movement so far, not just
        // what follows the decision.
        outer->m_last = outer->along(outer->mapFromGlobal(m_pressGlobal));
        outer->dragTo(globalPos);
        return true;
    }
    m_handedTo = pager;
    pager->beginDrag(int(pager->mapFromGlobal(m_pressGlobal).x()));
    pager->dragTo(int(pager->mapFromGlobal(globalPos).x()));
    return true;
}

DragScrollView *DragScrollView::enclosingCrossScrollView() const
{
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<DragScrollView *>(up); scroll && scroll->orientation() != m_orientation)
            return scroll;
        // The search ends at the window, so a dialog does not scroll the window it belongs to.
        if (up->isWindow())
            break;
    }
    return nullptr;
}

PagerView *DragScrollView::enclosingPager() const
{
    // Pagers scroll sideways, so only a vertical view hands its drags to one.
    if (m_orientation != Qt::Vertical)
        return nullptr;
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *pager = qobject_cast<PagerView *>(up))
            return pager;
        if (up->isWindow())
            break;
    }
    return nullptr;
}

void DragScrollView::wheelEvent(QWheelEvent *event)
{
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    // Pixel deltas are used when the device gives them. Otherwise 120 angle units move 40 pixels,
    // so an angle of -120 raises the offset by 40.
    const qreal delta = !pixels.isNull() ? along(pixels) : along(angle) / 120.0 * 40;
    setContentOffset(std::clamp(m_offset - delta, minimumOffset(), maximumOffset()));
    if (m_paging)
        springBack();
    // Accepted even at either end, so an enclosing view does not start scrolling from the same
    // wheel movement.
    event->accept();
}

void DragScrollView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
    // A new width can change the height of wrapped content, so the length is measured again.
    fitContentToLayout();
}

void DragScrollView::watchForDrags(QObject *object)
{
    // Installing the same filter again does not make it run twice, so a widget may be visited
    // repeatedly.
    object->installEventFilter(this);
    for (QObject *child : object->children()) {
        if (child->isWidgetType())
            watchForDrags(child);
    }
}

DragScrollView *DragScrollView::scrollViewOf(QWidget *widget)
{
    // The search starts at the widget itself, so a nested scroll view counts as its own and the
    // outer view's filter leaves it alone.
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *view = qobject_cast<DragScrollView *>(w))
            return view;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool DragScrollView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        // The child may still be under construction, so it is asked only whether it is a widget.
        // Children it gains later are announced through the filter installed on it here.
        if (child->isWidgetType())
            watchForDrags(child);
        break;
    }
    case QEvent::LayoutRequest:
        if (watched == m_content)
            fitContentToLayout();
        break;
    case QEvent::FocusIn:
        // A press is about to reach the control it focused.
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason && watched->isWidgetType()) {
            // Records who gained the focus; the focusChanged handler then fills in who lost it.
            // undoPressFocus() needs both if the press becomes a drag.
            m_pressFocused = static_cast<QWidget *>(watched);
            m_focusBeforePress = nullptr;
            m_awaitingFocusFrom = true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        // The content view's own presses reach this view as usual; these are the controls'.
        if (watched != m_content && watched->isWidgetType())
            return childMouseEvent(static_cast<QWidget *>(watched), static_cast<QMouseEvent *>(event));
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool DragScrollView::childMouseEvent(QWidget *child, QMouseEvent *event)
{
    // A control inside a nested scroll view is that view's to drag.
    if (scrollViewOf(child) != this)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() == Qt::LeftButton) {
            // The press is only remembered and still reaches the control, so a plain click works
            // as usual.
            m_childPressed = child;
            m_childPressGlobal = event->globalPosition();
            m_childDragging = false;
            // A text view takes the focus for the press on its viewport.
            if (m_pressFocused && m_pressFocused != child && !m_pressFocused->isAncestorOf(child))
                m_pressFocused = nullptr;
        }
        return false;
    case QEvent::MouseMove: {
        // A press the control let through reached this view, which drags on its own.
        if (child != m_childPressed || !(event->buttons() & Qt::LeftButton) || (m_dragging && !m_childDragging))
            return false;
        const QPointF moved = event->globalPosition() - m_childPressGlobal;
        const qreal alongAxis = along(moved);
        if (!m_childDragging) {
            const qreal acrossAxis = m_orientation == Qt::Vertical ? moved.x() : moved.y();
            // Nothing is settled here: a short or sideways move stays with the control, and the
            // next move is measured from the press again.
            if (std::abs(alongAxis) < kAxisSlop || std::abs(alongAxis) < std::abs(acrossAxis))
                return false;
            // From here the drag is the view's. The control is let go far outside itself, so it
            // ends its press without a click (a button pops up, a pager settles).
            m_childPressed = nullptr;
            const QPointF away(-1e6, -1e6);
            QMouseEvent letGo(QEvent::MouseButtonRelease, away, away, Qt::LeftButton, Qt::NoButton, event->modifiers());
            // This release passes through the view's own filter too. With m_childPressed cleared
            // it is not taken for the end of the press and reaches the control.
            QCoreApplication::sendEvent(child, &letGo);
            if (auto *button = qobject_cast<QAbstractButton *>(child))
                button->setDown(false);
            undoPressFocus();
            // Set again so that the following moves and the real release are matched to this
            // control.
            m_childPressed = child;
            m_childDragging = true;
            // Measured from the press, so the first dragBy() includes the distance covered while
            // the direction was open.
            m_last = along(mapFromGlobal(m_childPressGlobal));
            beginDrag();
        }
        const qreal now = along(mapFromGlobal(event->globalPosition()));
        dragBy(now - m_last);
        m_last = now;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (child != m_childPressed || event->button() != Qt::LeftButton)
            return false;
        const bool dragged = m_childDragging;
        m_childPressed = nullptr;
        m_childDragging = false;
        m_pressFocused = nullptr;
        if (dragged)
            endDrag();
        // After a drag the real release is swallowed, since the control has already received the
        // artificial one.
        return dragged;
    }
    default:
        return false;
    }
}

void DragScrollView::undoPressFocus()
{
    QPointer<QWidget> focused = m_pressFocused;
    m_pressFocused = nullptr;
    // If the focus has moved elsewhere since the press, it is left there.
    if (!focused || !focused->hasFocus())
        return;
    if (m_focusBeforePress && m_focusBeforePress->isVisible())
        m_focusBeforePress->setFocus(Qt::OtherFocusReason);
    else
        focused->clearFocus();
}

void DragScrollView::relayout()
{
    // Content and placed views share one whole-pixel shift, so they cannot drift apart by
    // rounding. The length is rounded up, 600.2 to 601, so that the last part is not cut off.
    const int shift = int(std::lround(m_offset));
    const int length = int(std::ceil(m_contentLength));
    const bool vertical = m_orientation == Qt::Vertical;
    m_content->setGeometry(vertical ? QRect(0, -shift, width(), length) : QRect(-shift, 0, length, height()));
    for (const Placed &placed : std::as_const(m_placed)) {
        if (placed.view)
            placed.view->setGeometry(placed.frame.translated(vertical ? 0 : -shift, vertical ? -shift : 0));
    }
}

#include "moc_dragscrollview.cpp"
