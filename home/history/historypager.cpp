/*
 * Wraps a scroll view with paging on and adds timed scrolls and an end stop. Drags go through the
 * scroll view, which reports them by signals; animated scrolls feed it offsets from m_animation.
 * Both move the same content offset, so a drag or a new scroll first stops the animation.
 */
#include "historypager.h"

#include "platform/refresh/dragscrollview.h"

#include <QResizeEvent>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

HistoryPager::HistoryPager(QWidget *parent)
    : QWidget(parent)
    , m_scroll(new DragScrollView(this, Qt::Horizontal))
    , m_animation(new QVariantAnimation(this))
{
    m_scroll->setPagingEnabled(true);
    m_animation->setDuration(kScrollMilliseconds);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_scroll->setContentOffset(value.toReal()); });
    // Otherwise the next tick would pull the content away from the member's drag.
    connect(m_scroll, &DragScrollView::willBeginDragging, m_animation, &QVariantAnimation::stop);
    // Only a drag is held to the ends here; offsets set by code are not clamped by this handler.
    connect(m_scroll, &DragScrollView::didScroll, this, [this] {
        if (!m_bounces && m_scroll->isDragging())
            m_scroll->setContentOffset(std::clamp(m_scroll->contentOffset(), m_scroll->minimumOffset(),
                                                  m_scroll->maximumOffset()));
    });
    connect(m_scroll, &DragScrollView::didEndDecelerating, this, &HistoryPager::didEndDecelerating);
}

HistoryPager::~HistoryPager() = default;

QWidget *HistoryPager::contentView() const
{
    return m_scroll->contentView();
}

void HistoryPager::addPage(QWidget *page, const QRect &frame)
{
    m_scroll->addContentSubview(page, frame);
}

void HistoryPager::setPageFrame(QWidget *page, const QRect &frame)
{
    m_scroll->setContentSubviewFrame(page, frame);
}

qreal HistoryPager::contentWidth() const
{
    return m_scroll->contentLength();
}

void HistoryPager::setContentWidth(qreal width)
{
    m_scroll->setContentLength(width);
}

qreal HistoryPager::contentOffset() const
{
    return m_scroll->contentOffset();
}

void HistoryPager::setContentOffset(qreal x, bool animated)
{
    m_animation->stop();
    if (!animated) {
        m_scroll->setContentOffset(x);
        return;
    }
    m_animation->setStartValue(m_scroll->contentOffset());
    m_animation->setEndValue(x);
    m_animation->start();
}

int HistoryPager::currentPage() const
{
    // The small addend absorbs rounding: 639.9999 over a width of 320 is page 2, not 1. A pull to
    // -10 gives -1, and a pager without width gives 0.
    return width() > 0 ? int(std::floor(contentOffset() / width() + 1e-6)) : 0;
}

void HistoryPager::swipe(qreal dx)
{
    m_scroll->beginDrag();
    m_scroll->dragBy(dx);
    m_scroll->endDrag();
}

void HistoryPager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The view fills the pager; page frames and the content width are left to the caller.
    m_scroll->setGeometry(rect());
}

#include "moc_historypager.cpp"
