/*
 * Slides a content widget sideways under the view and keeps its place as one pixel offset. Mouse
 * events run through beginDrag(), dragTo() and endDrag(); the release picks a resting place and
 * animates to it, while scrollTo() animates to the caller's offset. Both share one animation, so
 * starting either ends the other, and m_scrollByDrag decides which signal its end sends. Jumps,
 * drag steps and animation steps meet in applyOffset(), which moves the content.
 */
#include "pagerview.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QVariantAnimation>

#include <algorithm>

namespace {
/// A drag of a page's width divided by this turns the page.
constexpr int kFlickDivisor = 5;
} // namespace

PagerView::PagerView(QWidget *parent)
    : QWidget(parent)
    , m_content(new QWidget(this))
    , m_scroll(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("pagerView"));
    m_content->setObjectName(QStringLiteral("pagerContent"));
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scroll, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { applyOffset(value.toInt()); });
    // Stopping the animation early does not emit finished, so a scroll that is caught or replaced
    // reports neither signal.
    connect(m_scroll, &QVariantAnimation::finished, this, [this] {
        applyOffset(m_target);
        if (m_scrollByDrag)
            Q_EMIT settled(currentPage(), m_offset);
        else
            Q_EMIT scrollAnimationEnded(m_offset);
    });
}

PagerView::~PagerView() = default;

void PagerView::setContentWidth(int width)
{
    m_contentWidth = std::max(0, width);
    m_content->resize(std::max(m_contentWidth, this->width()), height());
    // A running scroll or a held drag keeps its offset; a drag is brought inside the new end when
    // it is released.
    if (!isScrolling() && !m_dragging && m_offset > maxOffset())
        applyOffset(maxOffset());
}

void PagerView::setContentOffset(int offset)
{
    m_scroll->stop();
    m_target = offset;
    applyOffset(offset);
}

void PagerView::scrollTo(int offset, std::chrono::milliseconds duration)
{
    // A jump runs no animation, so scrollAnimationEnded() does not follow it.
    if (duration.count() <= 0) {
        setContentOffset(offset);
        return;
    }
    animateTo(offset, duration, false);
}

int PagerView::endOffset() const
{
    return isScrolling() ? m_target : m_offset;
}

bool PagerView::isScrolling() const
{
    return m_scroll->state() == QAbstractAnimation::Running;
}

int PagerView::currentPage() const
{
    return width() > 0 ? m_offset / width() : 0;
}

void PagerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_content->resize(std::max(m_contentWidth, width()), height());
}

void PagerView::beginDrag(int x)
{
    // A touch catches a moving page where it is.
    m_scroll->stop();
    m_dragging = true;
    m_pressX = x;
    m_pressOffset = m_offset;
}

void PagerView::dragTo(int x)
{
    if (!m_dragging)
        return;
    // Moving left raises the offset. Pressed at an end of 600, a move of 100 to the left wants 700
    // and shows 650 with bounce, 600 without.
    const int wanted = m_pressOffset - (x - m_pressX);
    const int inside = clamped(wanted);
    // Past an end the content follows the finger at half speed, or not at all without bounce.
    applyOffset(m_bounces ? inside + (wanted - inside) / 2 : inside);
}

void PagerView::endDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    animateTo(restingOffset(m_offset - m_pressOffset), kSettleDuration, true);
}

void PagerView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    beginDrag(int(event->position().x()));
    event->accept();
}

void PagerView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    dragTo(int(event->position().x()));
    event->accept();
}

void PagerView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    endDrag();
    event->accept();
}

int PagerView::maxOffset() const
{
    return std::max(0, m_contentWidth - width());
}

int PagerView::clamped(int offset) const
{
    return std::clamp(offset, 0, maxOffset());
}

int PagerView::restingOffset(int dragged) const
{
    if (!m_paging || width() <= 0)
        return clamped(m_offset);
    // With pages of 300 and a press at offset 300, a drag of 60 goes to page 2 and one of 59
    // returns to page 1. Adding half a page starts a page caught mid-scroll from the nearer one.
    const int page = width();
    const int lastPage = maxOffset() / page;
    // A drag turns at most one page, and turns it once it went a fifth of the way.
    int target = (m_pressOffset + page / 2) / page;
    if (dragged >= page / kFlickDivisor)
        ++target;
    else if (-dragged >= page / kFlickDivisor)
        --target;
    return std::clamp(target, 0, lastPage) * page;
}

void PagerView::applyOffset(int offset)
{
    // The last animation step has usually reached the target already; returning here avoids a
    // second contentOffsetChanged().
    if (offset == m_offset && m_content->x() == -offset)
        return;
    m_offset = offset;
    m_content->move(-offset, 0);
    Q_EMIT contentOffsetChanged(offset);
}

void PagerView::animateTo(int offset, std::chrono::milliseconds duration, bool byDrag)
{
    m_scroll->stop();
    m_target = offset;
    m_scrollByDrag = byDrag;
    // Starting from the current offset lets a scroll replaced midway go on without a jump.
    m_scroll->setStartValue(m_offset);
    m_scroll->setEndValue(offset);
    m_scroll->setDuration(int(duration.count()));
    m_scroll->start();
}

#include "moc_pagerview.cpp"
