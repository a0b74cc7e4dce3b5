/*
 * Draws a spinning wheel whose position comes from an endlessly looping animation. Starting and
 * stopping switch the animation and the widget's visibility together; each new step is stored in
 * m_step and triggers a repaint, which works out the shade of every stroke.
 */
#include "activityindicatorview.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int kStrokes = 12;
} // namespace

ActivityIndicatorView::ActivityIndicatorView(QWidget *parent)
    : QWidget(parent)
    , m_spin(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("activityIndicator"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spin->setStartValue(0);
    m_spin->setEndValue(kStrokes);
    m_spin->setDuration(1000);
    m_spin->setLoopCount(-1);
    // The value runs from 0 to 12 in a second, about 83 ms a step. The end value 12 wraps to 0,
    // the same position as the start.
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_step = value.toInt() % kStrokes;
        update();
    });
    // An explicitly hidden child stays hidden when its parent is shown, so the wheel waits for
    // startAnimating().
    hide();
}

ActivityIndicatorView::~ActivityIndicatorView() = default;

void ActivityIndicatorView::startAnimating()
{
    show();
    m_spin->start();
}

void ActivityIndicatorView::stopAnimating()
{
    m_spin->stop();
    hide();
}

bool ActivityIndicatorView::isAnimating() const
{
    return m_spin->state() == QAbstractAnimation::Running;
}

void ActivityIndicatorView::setScale(qreal scale)
{
    m_scale = scale;
    update();
}

void ActivityIndicatorView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 40 by 30 widget at scale 1 has radius 15, with strokes from 7.5 to 14.25 and a pen 3 wide.
    const qreal radius = std::min(width(), height()) / 2.0 * m_scale;
    p.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < kStrokes; ++i) {
        // The stroke at the current step is darkest; the ones behind it fade.
        const int age = (m_step - i + kStrokes) % kStrokes;
        QColor grey(110, 110, 110);
        // Opacity falls from 1.0 at age 0 to about 0.22 at age 11, so no stroke vanishes.
        grey.setAlphaF(1.0 - age / qreal(kStrokes) * 0.85);
        p.setPen(QPen(grey, std::max<qreal>(1.5, radius / 5), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -radius * 0.5), QPointF(0, -radius * 0.95));
        p.rotate(360.0 / kStrokes);
    }
}

#include "moc_activityindicatorview.cpp"
