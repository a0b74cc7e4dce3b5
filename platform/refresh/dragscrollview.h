#pragma once

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QWidget>

class PagerView;

/// A scroll view driven by dragging, as on a phone: while a finger (the mouse)
/// drags, the content may be pulled past either end; on release it springs back
/// into range (to the nearest whole page when paging). It scrolls along one axis;
/// the content offset is the content's position at the view's top (or left) edge.
///
/// Rows go into contentView(); other views can be placed anywhere in content
/// coordinates (even before 0) with addContentSubview(). A leading inset extends
/// the range backwards, so a header above the content can be held in view.
///
/// A vertical view on a page of a PagerView hands a drag that goes mainly sideways to
/// the pager, so a swipe that starts on a list still turns the page; likewise a view inside
/// one of the other axis hands it a drag that goes mainly along that axis.
///
/// A drag may start on any control inside (a button, a row, a field): once it has gone
/// kAxisSlop along the axis it scrolls the view, and the control lets go without a click;
/// a field that took the focus from that press gives it back (a drag is never a tap).
class DragScrollView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DragScrollView)
public:
    explicit DragScrollView(QWidget *parent = nullptr, Qt::Orientation orientation = Qt::Vertical);
    ~DragScrollView() override;

    Qt::Orientation orientation() const { return m_orientation; }
    QWidget *contentView() const { return m_content; }
    /// Places @p view (now owned by the scroll view) at @p frame in content coordinates.
    void addContentSubview(QWidget *view, const QRect &frame);
    /// Moves a view added with addContentSubview().
    void setContentSubviewFrame(QWidget *view, const QRect &frame);

    qreal contentOffset() const { return m_offset; }
    /// Moves the content (any value; emits didScroll when it changes).
    void setContentOffset(qreal offset);
    /// The content's extent along the axis.
    qreal contentLength() const { return m_contentLength; }
    void setContentLength(qreal length);
    /// Whether the content's length follows the layout of contentView() (its height for the
    /// view's width), at least the view's own length; content that shrinks under a view at
    /// rest brings the offset back into range. Off by default.
    void setContentSizedByLayout(bool sized);
    /// Scrolls as little as needed to bring @p view (inside the content) wholly into sight.
    void ensureWidgetVisible(const QWidget *view);
    /// The view's own extent along the axis.
    int viewportLength() const;
    /// The part of the view's bottom that a shown tab bar lies over (vertical views only):
    /// the content scrolls on until its end clears the bar, as it rests where it can be reached.
    int obscuredLength() const;
    /// The extent along the axis that shows content: the viewport less what a bar covers.
    int visibleLength() const { return viewportLength() - obscuredLength(); }
    qreal contentInset() const { return m_inset; }
    void setContentInset(qreal inset);
    /// Whether a drag comes to rest on a whole page (a viewport length).
    void setPagingEnabled(bool paging) { m_paging = paging; }
    bool isPagingEnabled() const { return m_paging; }
    /// Whether a drag may pull the content past its ends (on by default); off, it stops at them.
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool bounces() const { return m_bounces; }
    /// The lowest and highest offsets at rest.
    qreal minimumOffset() const { return -m_inset; }
    qreal maximumOffset() const;
    /// Brings the offset back into range (onto a page when paging).
    void springBack();

    bool isDragging() const { return m_dragging; }
    /// How far a drag goes before its axis is decided: along it the view scrolls, across
    /// it the drag may go to an enclosing pager.
    static constexpr qreal kAxisSlop = 10;

    /// The drag, as the mouse gives it (tests may call these directly): @p delta > 0
    /// moves the content down (or right), towards the start.
    void beginDrag();
    void dragBy(qreal delta);
    void endDrag();

Q_SIGNALS:
    void didScroll();
    void willBeginDragging();
    /// Sent on release, before the spring back.
    void didEndDragging(bool willDecelerate);
    /// The content came to rest after a drag.
    void didEndDecelerating();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Watches @p object and everything inside it for drags that start on a control.
    void watchForDrags(QObject *object);
    /// The innermost drag scroll view that @p widget belongs to (itself included).
    static DragScrollView *scrollViewOf(QWidget *widget);
    bool childMouseEvent(QWidget *child, QMouseEvent *event);
    /// The press that became a drag gave the focus to a control: it goes back where it was.
    void undoPressFocus();
    void fitContentToLayout();
    void relayout();
    qreal along(const QPointF &point) const;
    /// Once a drag has gone kAxisSlop, hands it to the enclosing pager if it goes mainly
    /// across this view's axis; true when it did.
    bool handOffCrossDrag(const QPointF &globalPos);
    PagerView *enclosingPager() const;
    /// The nearest drag scroll view around this one that scrolls along the other axis.
    DragScrollView *enclosingCrossScrollView() const;
    /// A drag handed over from a view inside: moves on to @p globalPos.
    void dragTo(const QPointF &globalPos);

    struct Placed {
        QPointer<QWidget> view;
        QRect frame;
    };
    Qt::Orientation m_orientation;
    QWidget *m_content;
    QList<Placed> m_placed;
    qreal m_offset = 0;
    qreal m_contentLength = 0;
    qreal m_inset = 0;
    bool m_paging = false;
    bool m_bounces = true;
    bool m_dragging = false;
    qreal m_last = 0;
    // The mouse drag's start, for deciding its axis.
    QPointF m_pressGlobal;
    qreal m_pressOffset = 0;
    bool m_axisDecided = true;
    QPointer<PagerView> m_handedTo;
    QPointer<DragScrollView> m_handedToScroll;
    bool m_sizedByLayout = false;
    // A press on a control inside: the control, where it went down, and whether it became a drag.
    QPointer<QWidget> m_childPressed;
    QPointF m_childPressGlobal;
    bool m_childDragging = false;
    // The control a press gave the focus to (focus comes before the press reaches the
    // control), and the widget that had it before.
    QPointer<QWidget> m_pressFocused;
    QPointer<QWidget> m_focusBeforePress;
    bool m_awaitingFocusFrom = false;
    QMetaObject::Connection m_focusWatch;
};
