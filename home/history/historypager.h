#pragma once

#include <QWidget>

class DragScrollView;
class QVariantAnimation;

/// A horizontal pager of whole-width pages for the sport history, as a phone's paging
/// scroll view: a content width, a bounce switch, animated and unanimated scrolls, and
/// a signal when a drag has settled on a page.
class HistoryPager final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryPager)
public:
    /// How long an animated scroll takes.
    static constexpr int kScrollMilliseconds = 300;

    explicit HistoryPager(QWidget *parent = nullptr);
    ~HistoryPager() override;

    /// The widget the pages go into, in content coordinates.
    QWidget *contentView() const;
    /// Places @p page (now owned by the pager) at @p frame in content coordinates.
    void addPage(QWidget *page, const QRect &frame);
    void setPageFrame(QWidget *page, const QRect &frame);

    qreal contentWidth() const;
    void setContentWidth(qreal width);
    bool bounces() const { return m_bounces; }
    /// Without bounce a drag stops at the ends instead of pulling past them.
    void setBounces(bool bounces) { m_bounces = bounces; }

    qreal contentOffset() const;
    /// Scrolls to @p x, over 0.3 s when @p animated.
    void setContentOffset(qreal x, bool animated);
    /// The whole page at the left edge now.
    int currentPage() const;

    /// A drag by @p dx (> 0 pulls the content right, towards the first page), released at once:
    /// what a member's swipe does.
    void swipe(qreal dx);

Q_SIGNALS:
    /// A drag came to rest (not sent for setContentOffset()).
    void didEndDecelerating();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    DragScrollView *m_scroll;
    QVariantAnimation *m_animation;
    bool m_bounces = true;
};
