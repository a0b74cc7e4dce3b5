#include "stepdialview.h"

#include "platform/ui/images.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kTickLength = 12.0;
constexpr double kTickThickness = 3.0;
/// Room left at each side of the face, as the tick row is 10 points narrower than it.
constexpr double kSideInset = 5.0;
/// The empty track's colour: white at this alpha.
constexpr int kTrackAlpha = 60;
/// Edge pixels of the track are measured in this many slices across.
constexpr int kEdgeSlices = 16;
/// The track is blended in bands of at most this many rows of device pixels. Qt splits a
/// blend of 96 spans or more (a span is a run of one row inside the clip) over a pool of
/// threads of its own; around a widget painted over the dial a row holds two spans.
constexpr int kTrackBandRows = 16;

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

/// How much of the pixel with top-left corner (@p x, @p y) the track covers, 0 to 1. The
/// track is the upper half of the ring between @p inner and @p outer about @p centre, cut
/// flat along the centre's row, all in device pixels. The pixel is cut into slices across
/// the direction the ring's edge runs there; each slice's covered length is exact, so an
/// edge that is straight over the pixel is measured exactly.
double trackCoverage(int x, int y, const QPointF &centre, double inner, double outer)
{
    const double u = x + 0.5 - centre.x();
    const double v = centre.y() - (y + 0.5);
    const auto overlap = [](double from, double to, double lo, double hi) {
        return std::max(0.0, std::min(to, hi) - std::max(from, lo));
    };
    double covered = 0;
    if (std::abs(u) <= std::abs(v)) {
        // The edge runs across here: slice into columns, each covering a run of rows.
        for (int i = 0; i < kEdgeSlices; ++i) {
            const double su = x + (i + 0.5) / kEdgeSlices - centre.x();
            if (std::abs(su) >= outer)
                continue;
            const double high = std::sqrt(outer * outer - su * su);
            const double low = std::abs(su) < inner ? std::sqrt(inner * inner - su * su) : 0.0;
            covered += overlap(centre.y() - high, centre.y() - low, y, y + 1.0);
        }
    } else {
        // The edge runs up and down here: slice into rows, each covering a run of columns.
        for (int i = 0; i < kEdgeSlices; ++i) {
            const double sv = centre.y() - (y + (i + 0.5) / kEdgeSlices);
            if (sv < 0 || sv >= outer)
                continue;
            const double high = std::sqrt(outer * outer - sv * sv);
            const double low = sv < inner ? std::sqrt(inner * inner - sv * sv) : 0.0;
            covered += overlap(centre.x() - high, centre.x() - low, x, x + 1.0)
                + overlap(centre.x() + low, centre.x() + high, x, x + 1.0);
        }
    }
    return covered / kEdgeSlices;
}

/// The empty track, white at kTrackAlpha, into @p image (transparent) with @p g in device pixels.
/// Measured per pixel rather than stroked: a stroke of this arc is rasterised in full for any
/// part of it, and Qt hands a fill of that many spans to a pool of threads it starts on first
/// use, half a dozen threads in the middle of the first frame.
void drawTrack(QImage &image, const QPointF &centre, double inner, double outer)
{
    // A pixel whose centre is this far inside or outside an edge lies wholly on that side.
    constexpr double kHalfDiagonal = 0.7072;
    const int top = std::max(0, int(std::floor(centre.y() - outer)));
    const int bottom = std::min(image.height(), int(std::ceil(centre.y())));
    const int left = std::max(0, int(std::floor(centre.x() - outer)));
    const int right = std::min(image.width(), int(std::ceil(centre.x() + outer)));
    const auto square = [](double r) { return r > 0 ? r * r : 0.0; };
    const double outside = square(outer + kHalfDiagonal);
    const double inside = square(inner - kHalfDiagonal);
    const double wholeFrom = square(inner + kHalfDiagonal);
    const double wholeTo = square(outer - kHalfDiagonal);
    // The column whose pixel centre lies @p offset right of the centre, rounded down.
    const auto column = [&centre](double offset) { return int(std::floor(centre.x() + offset - 0.5)); };
    for (int y = top; y < bottom; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const bool wholeRow = y + 1 <= centre.y();
        const double dy = y + 0.5 - centre.y();
        const auto cover = [&](int x) {
            const double dx = x + 0.5 - centre.x();
            const double d2 = dx * dx + dy * dy;
            if (d2 <= inside || d2 >= outside)
                return;
            const double coverage = wholeRow && d2 >= wholeFrom && d2 <= wholeTo
                ? 1.0
                : trackCoverage(x, y, centre, inner, outer);
            const uint alpha = uint(std::lround(kTrackAlpha * coverage));
            // White, premultiplied: every channel carries the alpha.
            line[x] = alpha * 0x01010101u;
        };
        // Only the ring's two bands on this row are visited, left and right of its hole (they
        // meet below the hole), each a column wider at either end than its centres reach: the
        // pixel's own test above decides.
        const double reach = std::sqrt(std::max(0.0, outside - dy * dy));
        const double hole = inside > dy * dy ? std::sqrt(inside - dy * dy) : 0.0;
        const int leftTo = std::min(right, column(-hole) + 2);
        for (int x = std::max(left, column(-reach) - 1); x < leftTo; ++x)
            cover(x);
        for (int x = std::max(leftTo, column(hole) - 1); x < std::min(right, column(reach) + 2); ++x)
            cover(x);
    }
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
        // The track runs under the ticks: as wide as a tick is long, about the ticks' middle.
        const Geometry g = geometryFor(size(), m_scale);
        const double mid = g.radius - g.length / 2;
        drawTrack(image, g.pivot * dpr, (mid - g.length / 2) * dpr, (mid + g.length / 2) * dpr);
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
    // The face: the empty track the ticks fill, a band of rows at a time. Blended whole into
    // the window's clip, it made Qt start its pool of threads in the middle of the first frame.
    const QPixmap &face = track();
    const qreal dpr = face.devicePixelRatio();
    for (int y = 0; y < face.height(); y += kTrackBandRows) {
        const int rows = std::min(kTrackBandRows, face.height() - y);
        p.drawPixmap(QRectF(0, y / dpr, face.width() / dpr, rows / dpr), face, QRectF(0, y, face.width(), rows));
    }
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
