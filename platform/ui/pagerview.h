#pragma once

#include <QWidget>

#include <chrono>

class QVariantAnimation;

/// A horizontal scroll view of pages, as the phone's paging scroll views: a content
/// widget wider than the view slides under it, dragged by the mouse or scrolled in code.
///
/// The offset is the content's left edge measured into the content, 0 at the first
/// page. With paging on a drag always comes to rest on a whole page; with bounce on a
/// drag may pull past either end and springs back. A drag that comes to rest reports
/// settled() with the page in view; offsets set in code report nothing.
class PagerView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PagerView)
public:
    /// How long a released drag takes to come to rest.
    static constexpr std::chrono::milliseconds kSettleDuration{250};

    explicit PagerView(QWidget *parent = nullptr);
    ~PagerView() override;

    /// The widget that holds the pages; place them at x = page × width().
    QWidget *contentView() const { return m_content; }

    /// The scrollable width; the content is as high as the view.
    int contentWidth() const { return m_contentWidth; }
    /// Changes the scrollable width; an offset beyond the new end is brought back to it.
    void setContentWidth(int width);

    int contentOffset() const { return m_offset; }
    /// Jumps to @p offset, unanimated (a running scroll stops). Offsets outside the content
    /// are allowed, as the phone allows them in code.
    void setContentOffset(int offset);
    /// Scrolls to @p offset over @p duration; a zero duration jumps.
    void scrollTo(int offset, std::chrono::milliseconds duration);
    /// Where the content comes to rest: the target of a running scroll, else the offset.
    int endOffset() const;
    bool isScrolling() const;

    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool isPagingEnabled() const { return m_paging; }
    void setPagingEnabled(bool paging) { m_paging = paging; }

    /// The page in view: the offset over the view's width, rounded down (0 for a view of no width).
    int currentPage() const;

    /// The drag, as the mouse gives it, with @p x in the pager's coordinates. A scroll view
    /// inside a page hands over a drag that goes mainly across its own axis through these.
    void beginDrag(int x);
    void dragTo(int x);
    void endDrag();
    bool isDragging() const { return m_dragging; }

Q_SIGNALS:
    /// A drag came to rest at @p offset, page @p page in view.
    void settled(int page, int offset);
    /// A scroll started with scrollTo() reached its end.
    void scrollAnimationEnded(int offset);
    void contentOffsetChanged(int offset);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int maxOffset() const;
    int clamped(int offset) const;
    /// Where a drag released at the current offset, having moved by @p dragged, rests.
    int restingOffset(int dragged) const;
    void applyOffset(int offset);
    void animateTo(int offset, std::chrono::milliseconds duration, bool byDrag);

    QWidget *m_content;
    QVariantAnimation *m_scroll;
    int m_contentWidth = 0;
    int m_offset = 0;
    int m_target = 0;
    bool m_bounces = true;
    bool m_paging = true;
    bool m_dragging = false;
    bool m_scrollByDrag = false;
    int m_pressX = 0;
    int m_pressOffset = 0;
};
