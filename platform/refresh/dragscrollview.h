#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

/// A vertical scroll view driven by dragging, as on a phone: while a finger (the
/// mouse) drags, the content may be pulled past either end; on release it springs
/// back into range. The content offset is the content's y at the view's top edge.
///
/// Rows go into contentView(); other views can be placed anywhere in content
/// coordinates (even above 0) with addContentSubview(). A top inset extends the
/// range upwards, so a header above the content can be held in view.
class DragScrollView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DragScrollView)
public:
    explicit DragScrollView(QWidget *parent = nullptr);
    ~DragScrollView() override;

    QWidget *contentView() const { return m_content; }
    /// Places @p view (now owned by the scroll view) at @p frame in content coordinates.
    void addContentSubview(QWidget *view, const QRect &frame);
    /// Moves a view added with addContentSubview().
    void setContentSubviewFrame(QWidget *view, const QRect &frame);

    qreal contentOffsetY() const { return m_offset; }
    /// Moves the content (any value; emits didScroll when it changes).
    void setContentOffsetY(qreal offset);
    qreal contentHeight() const { return m_contentHeight; }
    void setContentHeight(qreal height);
    qreal contentInsetTop() const { return m_insetTop; }
    void setContentInsetTop(qreal inset);
    /// The lowest and highest offsets at rest.
    qreal minimumOffset() const { return -m_insetTop; }
    qreal maximumOffset() const;
    /// Brings the offset back into range.
    void springBack();

    bool isDragging() const { return m_dragging; }
    /// The drag, as the mouse gives it (tests may call these directly):
    /// @p dy > 0 moves the content down (pulls at the top).
    void beginDrag();
    void dragBy(qreal dy);
    void endDrag();

Q_SIGNALS:
    void didScroll();
    void willBeginDragging();
    /// Sent on release, before the spring back.
    void didEndDragging(bool willDecelerate);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    struct Placed {
        QPointer<QWidget> view;
        QRect frame;
    };
    QWidget *m_content;
    QList<Placed> m_placed;
    qreal m_offset = 0;
    qreal m_contentHeight = 0;
    qreal m_insetTop = 0;
    bool m_dragging = false;
    qreal m_lastY = 0;
};
