/*
 * Draws a column of titles that turns behind a fixed middle band and reports the row that settles
 * there. m_position is the row at the band's centre and may be fractional during a drag, while
 * m_current is the settled row, or -1 with no titles. Drags move m_position alone; releases, taps
 * and wheel steps go through setCurrentRow(), which settles both and emits the change.
 */
#include "pickerwheel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace {
// A drag shorter than this is a tap.
constexpr qreal kTapSlop = 6;
const QColor kChosenText(0x33, 0x33, 0x33);
const QColor kOtherText(0xa0, 0xa0, 0xa0);
const QColor kBandLine(0xdd, 0xdd, 0xdd);
} // namespace

PickerWheel::PickerWheel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pickerWheel"));
    setFocusPolicy(Qt::NoFocus);
}

PickerWheel::~PickerWheel() = default;

void PickerWheel::setItems(const QStringList &titles)
{
    m_titles = titles;
    // The selection survives a change of titles where it can: row 30 of 31 becomes row 27 when 28
    // titles replace them, and -1 becomes 0. No signal is emitted, so a caller that needs the new
    // row has to read it.
    m_current = m_titles.isEmpty() ? -1 : std::clamp(m_current, 0, int(m_titles.size()) - 1);
    m_position = std::max(0, m_current);
    update();
}

void PickerWheel::setCyclic(bool cyclic)
{
    m_cyclic = cyclic;
    update();
}

int PickerWheel::shownRow(int row) const
{
    const int count = int(m_titles.size());
    // The remainder of a negative row is negative in C++, hence the added count: with 12 titles,
    // row -1 gives (-1 + 12) % 12 = 11 and row 12 gives 0.
    return m_cyclic && count > 0 ? ((row % count) + count) % count : row;
}

void PickerWheel::setCurrentRow(int row)
{
    if (m_titles.isEmpty())
        return;
    row = m_cyclic ? shownRow(row) : std::clamp(row, 0, int(m_titles.size()) - 1);
    // Set before the check for an unchanged row, so that a short drag that ends on the same row
    // still snaps back to the band's centre.
    m_position = row;
    update();
    if (row == m_current)
        return;
    m_current = row;
    Q_EMIT currentRowChanged(row);
}

int PickerWheel::rowAt(qreal y) const
{
    // The result may lie outside the titles; callers clamp or wrap it.
    return int(std::lround(m_position + (y - height() / 2.0) / kRowHeight));
}

void PickerWheel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const qreal middle = height() / 2.0;
    const QRectF band(0, middle - kRowHeight / 2.0, width(), kRowHeight);
    p.setPen(QPen(kBandLine, 1));
    p.drawLine(band.topLeft(), band.topRight());
    p.drawLine(band.bottomLeft(), band.bottomRight());
    QFont font = this->font();
    font.setPixelSize(18);
    // One row beyond each edge is included so that partly visible rows are drawn.
    int first = rowAt(0) - 1;
    int last = rowAt(height()) + 1;
    if (!m_cyclic) {
        first = std::max(0, first);
        last = std::min(int(m_titles.size()) - 1, last);
    }
    for (int row = first; row <= last; ++row) {
        const qreal centre = middle + (row - m_position) * kRowHeight;
        // Rows fade and shrink away from the band, as on a turning drum.
        const qreal away = std::min(1.0, std::abs(centre - middle) / std::max(1.0, middle));
        const bool chosen = std::abs(centre - middle) < kRowHeight / 2.0;
        // From centre to edge, away runs from 0 to 1: halfway, a row is 18 - 2 = 16 pixels in size
        // with an opacity of 0.7.
        font.setPixelSize(chosen ? kChosenPixelSize : int(std::lround(18 - 4 * away)));
        p.setFont(font);
        QColor colour = chosen ? kChosenText : kOtherText;
        colour.setAlphaF(float(chosen ? 1.0 : 1.0 - 0.6 * away));
        p.setPen(colour);
        p.drawText(QRectF(0, centre - kRowHeight / 2.0, width(), kRowHeight), Qt::AlignCenter, m_titles.at(shownRow(row)));
    }
}

void PickerWheel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_titles.isEmpty())
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_dragged = false;
    m_pressY = event->position().y();
    // Moves are measured from this saved position, not added up from event to event.
    m_pressPosition = m_position;
}

void PickerWheel::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return QWidget::mouseMoveEvent(event);
    const qreal moved = event->position().y() - m_pressY;
    if (!m_dragged && std::abs(moved) < kTapSlop)
        return;
    // Once set, this holds until the next press, so a drag that returns to its starting point does
    // not become a tap.
    m_dragged = true;
    // Dragging down brings the rows above into the band; a wheel with ends stops at them.
    m_position = m_pressPosition - moved / kRowHeight;
    if (!m_cyclic)
        m_position = std::clamp(m_position, -0.4, m_titles.size() - 0.6);
    update();
}

void PickerWheel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    setCurrentRow(m_dragged ? int(std::lround(m_position)) : rowAt(event->position().y()));
}

void PickerWheel::wheelEvent(QWheelEvent *event)
{
    // One notch of a common mouse wheel is 120. Turning it up gives a positive step and so an
    // earlier row; past an end, setCurrentRow() wraps or clamps.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        setCurrentRow(m_current - steps);
    // Accepted even when no row changes, so that a scrolling parent does not move as well.
    event->accept();
}

#include "moc_pickerwheel.cpp"
