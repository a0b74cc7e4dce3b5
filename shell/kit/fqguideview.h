#pragma once

#include <QWidget>

class DragScrollView;
class FQPageControl;
class QPropertyAnimation;

/// A four-page introduction: full-height pictures side by side in a paged scroll
/// view, a page indicator, and an entry button on the last page. Swiping more than
/// 64 points past the start of the last page, or pressing the entry button, fades
/// the guide out (0.35 s); then it takes itself away.
class FQGuideView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FQGuideView)
public:
    static constexpr int kPages = 4;
    static constexpr int kPageWidth = 320;

    explicit FQGuideView(const QRect &frame, QWidget *parent = nullptr);
    ~FQGuideView() override;

    DragScrollView *scrollView() const { return m_scrollView; }
    FQPageControl *pageControl() const { return m_pageControl; }
    /// While set, scrolling leaves the page indicator alone; a drag's start and its
    /// coming to rest clear it.
    bool pageControlUsed() const { return m_pageControlUsed; }
    void setPageControlUsed(bool used) { m_pageControlUsed = used; }

    /// Fades the guide out, then removes it.
    void enter();
    bool isFading() const;

private:
    void scrollViewDidScroll();

    DragScrollView *m_scrollView;
    FQPageControl *m_pageControl;
    QPropertyAnimation *m_fade = nullptr;
    bool m_pageControlUsed = false;
};
