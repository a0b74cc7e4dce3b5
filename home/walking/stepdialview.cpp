#include "stepdialview.h"

#include "platform/ui/images.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr double kTickLength = 12.0;
constexpr double kTickThickness = 3.0;
/// Room left at each side of the face, as the tick row is 10 points narrower than it.
constexpr double kSideInset = 5.0;
/// The track is drawn in strips this many pixel rows high. Qt's raster engine hands a fill
/// of many spans (about a hundred) to a pool of threads it starts on first use: for the
/// track that was half a dozen threads started in the middle of the first frame, costing
/// more than the fill itself. A strip never holds that many spans. The strips meet on pixel
/// rows, so the track comes out the same to the bit.
constexpr int kTrackStripRows = 4;

struct Geometry {
    QPointF pivot;
    double radius;
    double length;
};

/// Every tick turns about the middle of the face's bottom line.
Geometry geometryFor(const QSizeF &size, double scale)
{
    return {QPointF(size.width() / 2.0, size.height() - kTickThickness / 2),
            (size.width() - 2 * kSideInset) / 2.0, kTickLength * scale};
}

/// The leading integer of @p text, 0 when it has none (as a phone's text-to-integer reads it).
qint64 leadingInteger(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed.at(end) == QLatin1Char('-') || trimmed.at(end) == QLatin1Char('+')))
        ++end;
    while (end < trimmed.size() && end < 19 && trimmed.at(end).isDigit())
        ++end;
    return trimmed.left(end).toLongLong();
}
} // namespace

StepDialView::StepDialView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("stepDial"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

StepDialView::~StepDialView() = default;

int StepDialView::ticksFor(const QString &steps, int goal)
{
    qint64 value = leadingInteger(steps);
    if (goal < value)
        value = goal;
    if (value < 0)
        value = 0;
    if (goal <= 0)
        return 0;
    return std::clamp(int(double(value) / double(goal) * kMaxTicks), 0, kMaxTicks);
}

void StepDialView::drawWithSteps(const QString &steps, int goal)
{
    m_ticks = ticksFor(steps, goal);
    ++m_draws;
    update();
}

void StepDialView::setScale(double scale)
{
    if (qFuzzyCompare(m_scale, scale))
        return;
    m_scale = scale;
    update();
}

const QPixmap &StepDialView::track()
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (!m_track.isNull() && m_track.size() == pixels && m_trackScale == m_scale)
        return m_track;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!image.isNull()) {
        const Geometry g = geometryFor(size(), m_scale);
        const double mid = g.radius - g.length / 2;
        const QRectF face(g.pivot.x() - mid, g.pivot.y() - mid, 2 * mid, 2 * mid);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255, 60), g.length, Qt::SolidLine, Qt::FlatCap));
        for (int row = 0; row < pixels.height(); row += kTrackStripRows) {
            p.resetTransform();
            p.setClipRect(0, row, pixels.width(), kTrackStripRows);
            p.scale(dpr, dpr);
            p.drawArc(face, 0, 180 * 16);
        }
    }
    m_track = QPixmap::fromImage(std::move(image), Qt::NoOpaqueDetection);
    m_track.setDevicePixelRatio(dpr);
    m_trackScale = m_scale;
    return m_track;
}

void StepDialView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter p(this);
    // The face: the empty track the ticks fill.
    p.drawPixmap(0, 0, track());
    p.setRenderHint(QPainter::Antialiasing);
    const auto [pivot, radius, length] = geometryFor(size(), m_scale);

    static const QPixmap tickImage = Images::named(QStringLiteral("plate_pass_icon"));
    const QRectF tickRect(-radius, -kTickThickness / 2, length, kTickThickness);
    for (int i = 0; i < m_ticks; ++i) {
        p.save();
        p.translate(pivot);
        p.rotate(tickAngle(i));
        if (tickImage.isNull())
            p.fillRect(tickRect, Qt::white);
        else
            p.drawPixmap(tickRect, tickImage, tickImage.rect());
        p.restore();
    }

    // The pointer stands where the next tick would, a little longer than a tick.
    p.translate(pivot);
    p.rotate(pointerAngle());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xd2, 0x3c));
    const double dot = std::max(4.0, 5.0 * m_scale);
    p.drawEllipse(QPointF(-radius + length / 2, 0), dot, dot);
}

#include "moc_stepdialview.cpp"
