/*
 * Keeps a page count, a current page and a list of dot frames that painting reads. Changes of
 * count, page or size rebuild the whole row in layoutDots(), which ends in updateDots() to put the
 * pictures on; a new picture needs only the latter. Taps change the page through the same setter
 * and then emit valueChanged().
 */
#include "fqpagecontrol.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

FQPageControl::FQPageControl(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pageControl"));
}

FQPageControl::~FQPageControl() = default;

void FQPageControl::setNumberOfPages(int pages)
{
    m_pages = std::max(0, pages);
    // Fewer pages pull the current one back: page 3 becomes 1 when 2 pages remain. The inner max
    // keeps the upper bound at 0 for an empty control, since std::clamp needs low <= high.
    m_current = std::clamp(m_current, 0, std::max(0, m_pages - 1));
    layoutDots();
}

// Does not emit valueChanged(), so code that follows a scroll view can call it without being
// answered as if by a tap.
void FQPageControl::setCurrentPage(int page)
{
    m_current = std::clamp(page, 0, std::max(0, m_pages - 1));
    layoutDots();
}

void FQPageControl::updateCurrentPageDisplay()
{
    layoutDots();
}

void FQPageControl::setPageIndicatorTintColor(const QColor &colour)
{
    m_normalColour = colour;
    update();
}

void FQPageControl::setCurrentPageIndicatorTintColor(const QColor &colour)
{
    m_currentColour = colour;
    update();
}

void FQPageControl::setImageNormal(const QPixmap &image)
{
    m_imageNormal = image;
    updateDots();
}

void FQPageControl::setImageCurrent(const QPixmap &image)
{
    m_imageCurrent = image;
    updateDots();
}

void FQPageControl::layoutDots()
{
    // The ordinary row: dots centred in the control, then the pictures on them.
    m_dots.clear();
    // Four pages take 4 × 7 + 3 × 10 = 58; in a 260-wide control the dots start at x = 101, 118,
    // 135 and 152.
    const int rowWidth = m_pages * kDotSize + std::max(0, m_pages - 1) * kDotSpacing;
    int x = (width() - rowWidth) / 2;
    const int y = (height() - kDotSize) / 2;
    for (int i = 0; i < m_pages; ++i) {
        m_dots.append({QRect(x, y, kDotSize, kDotSize), i == m_current, {}});
        x += kDotSize + kDotSpacing;
    }
    updateDots();
}

void FQPageControl::updateDots()
{
    if (m_imageNormal.isNull() && m_imageCurrent.isNull()) {
        update();
        return;
    }
    const QSize half = m_imageNormal.deviceIndependentSize().toSize() / 2;
    for (int i = 0; i < m_dots.size(); ++i) {
        Dot &dot = m_dots[i];
        dot.current = i == m_current;
        dot.image = dot.current ? m_imageCurrent : m_imageNormal;
        // Only the size changes; the top left corner stays where layoutDots() put it.
        dot.frame.setSize(half);
    }
    update();
}

QSize FQPageControl::sizeForNumberOfPages(int pages) const
{
    const int dotWidth = m_imageCurrent.isNull() ? kDotSize : int(m_imageCurrent.deviceIndependentSize().width()) / 2;
    return {std::max(0, pages - 1) * kDotSpacing + pages * dotWidth, 36};
}

void FQPageControl::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (const Dot &dot : std::as_const(m_dots)) {
        if (!dot.image.isNull()) {
            p.drawPixmap(dot.frame, dot.image);
            continue;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(dot.current ? m_currentColour : m_normalColour);
        p.drawEllipse(dot.frame);
    }
}

void FQPageControl::mouseReleaseEvent(QMouseEvent *event)
{
    // The test for no pages also keeps the clamp below from getting an upper bound of -1.
    if (event->button() != Qt::LeftButton || m_pages == 0)
        return QWidget::mouseReleaseEvent(event);
    const int page = std::clamp(m_current + (event->position().x() < width() / 2.0 ? -1 : 1), 0, m_pages - 1);
    // At either end the clamp gives back the same page, and nothing is emitted.
    if (page != m_current) {
        setCurrentPage(page);
        Q_EMIT valueChanged(page);
    }
}

void FQPageControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutDots();
}

#include "moc_fqpagecontrol.cpp"
