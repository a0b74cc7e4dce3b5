/*
 * Shows a picture with a square frame over it and cuts out the framed part on request. The frame
 * is kept in m_crop in the picture's own pixels; scale() and imageArea() turn it into view
 * coordinates for painting, and dragging divides by the same scale to go back. Resizing the view
 * therefore leaves the chosen square as it is.
 */
#include "squarecropview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {
// Height of the strip at the bottom that holds the two buttons; the picture is fitted into what
// remains above it.
constexpr int kBarHeight = 60;
} // namespace

SquareCropView::SquareCropView(const QImage &image, QWidget *parent)
    : QWidget(parent)
    , m_image(image)
    , m_choose(new QPushButton(QStringLiteral("选取"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("squareCropView"));
    m_choose->setObjectName(QStringLiteral("chooseButton"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    for (QPushButton *b : {m_choose, m_cancel}) {
        b->setFlat(true);
        b->setStyleSheet(QStringLiteral("color: white; font-size: 17px;"));
    }
    // Starts with the largest centred square: a 400 by 300 picture gets a side of 300 at (50, 0).
    const int side = std::min(image.width(), image.height());
    m_crop = QRect((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    connect(m_choose, &QPushButton::clicked, this, [this] { Q_EMIT chosen(croppedImage()); });
    connect(m_cancel, &QPushButton::clicked, this, &SquareCropView::cancelled);
    if (parent)
        setGeometry(parent->rect());
}

SquareCropView::~SquareCropView() = default;

void SquareCropView::setCropRect(const QRect &rect)
{
    // The side is settled first and is no longer than the picture's shorter side, so the upper
    // bounds of the clamps below cannot fall under 0.
    const int side = std::min({rect.width(), rect.height(), m_image.width(), m_image.height()});
    const int x = std::clamp(rect.x(), 0, m_image.width() - side);
    const int y = std::clamp(rect.y(), 0, m_image.height() - side);
    m_crop = QRect(x, y, side, side);
    update();
}

QImage SquareCropView::croppedImage() const
{
    // Cut from the full picture and not from the scaled drawing, so no resolution is lost.
    return m_image.copy(m_crop);
}

QRectF SquareCropView::imageArea() const
{
    const double s = scale();
    const QSizeF size(m_image.width() * s, m_image.height() * s);
    const double areaHeight = height() - kBarHeight;
    return QRectF((width() - size.width()) / 2, (areaHeight - size.height()) / 2, size.width(), size.height());
}

double SquareCropView::scale() const
{
    if (m_image.isNull())
        return 1;
    // The smaller ratio lets the whole picture fit: 1000 by 500 in a space of 400 by 600 gives
    // 0.4, drawn as 400 by 200.
    return std::min(width() / double(m_image.width()), (height() - kBarHeight) / double(m_image.height()));
}

void SquareCropView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QRectF area = imageArea();
    p.drawImage(area, m_image);
    const double s = scale();
    const QRectF frame(area.x() + m_crop.x() * s, area.y() + m_crop.y() * s, m_crop.width() * s, m_crop.height() * s);
    // A path fills by the odd-even rule unless told otherwise, so the inner rectangle becomes a
    // hole and only the part outside the frame is darkened.
    QPainterPath shade;
    shade.addRect(area);
    shade.addRect(frame);
    p.fillPath(shade, QColor(0, 0, 0, 140));
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(frame);
}

void SquareCropView::mousePressEvent(QMouseEvent *event)
{
    m_dragStart = event->position().toPoint();
    m_cropAtDragStart = m_crop;
}

void SquareCropView::mouseMoveEvent(QMouseEvent *event)
{
    const double s = scale();
    // The scale is 0 or less when the view has no width or is no taller than the button strip;
    // dividing by it would be meaningless.
    if (s <= 0)
        return;
    // The move is counted from the press, not from the last event, so rounding does not build up.
    // At scale 0.4, 40 view pixels move the frame by 100 picture pixels.
    const QPointF moved = QPointF(event->position().toPoint() - m_dragStart) / s;
    setCropRect(m_cropAtDragStart.translated(moved.toPoint()));
}

void SquareCropView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_cancel->setGeometry(0, height() - kBarHeight, 90, kBarHeight);
    m_choose->setGeometry(width() - 90, height() - kBarHeight, 90, kBarHeight);
}
