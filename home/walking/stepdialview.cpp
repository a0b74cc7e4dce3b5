#include "stepdialview.h"

#include "platform/ui/images.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr double kTickLength = 12.0;
constexpr double kTickThickness = 3.0;
/// Room left at each side of the face, as the tick row is 10 points narrower than it.
constexpr double kSideInset = 5.0;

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

void StepDialView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Every tick turns about the middle of the face's bottom line.
    const QPointF pivot(width() / 2.0, height() - kTickThickness / 2);
    const double radius = (width() - 2 * kSideInset) / 2.0;
    const double length = kTickLength * m_scale;

    // The face: the empty track the ticks fill.
    QColor track(255, 255, 255, 60);
    p.setPen(QPen(track, length, Qt::SolidLine, Qt::FlatCap));
    const double mid = radius - length / 2;
    p.drawArc(QRectF(pivot.x() - mid, pivot.y() - mid, 2 * mid, 2 * mid), 0, 180 * 16);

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
