/*
 * Fades a content widget and the dimming button behind it in and out together. show() and
 * fadeOut() only set a target through run(); the frame timer then calls step(), which works out
 * the opacity from the monotonic clock and hands it to apply() for both widgets. When a fade to 0
 * ends, step() takes both off their view.
 */
#include "popoverfade.h"

#include "platform/clock.h"
#include "platform/timer.h"

#include <QGraphicsOpacityEffect>
#include <QPushButton>

using namespace std::chrono_literals;

namespace {

constexpr auto kDuration = 350ms;
constexpr auto kFrame = 14ms;
static_assert(kDuration % kFrame == 0ms, "the last frame falls on the end of the fade");

void setOpacity(QWidget *widget, qreal opacity)
{
    if (!widget)
        return;
    if (opacity >= 1) {
        // Fully shown: drawn directly again, without the effect's off-screen pass.
        widget->setGraphicsEffect(nullptr);
        return;
    }
    // The effect of the previous frame is reused, so a fade makes one per widget and not one per
    // frame.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

} // namespace

// As a child of the content, the fade is destroyed along with it.
PopoverFade::PopoverFade(QWidget *content, std::function<void()> onBackgroundTouch)
    : QObject(content)
    , m_content(content)
    , m_onBackgroundTouch(std::move(onBackgroundTouch))
    , m_frames(new Timer(this))
{
    connect(m_frames, &Timer::timeout, this, &PopoverFade::step);
}

PopoverFade::~PopoverFade()
{
    // After a fade-out the background has no parent that would delete it. If its view was
    // destroyed first and took it along, the QPointer is null and this does nothing.
    delete m_background.data();
}

QPushButton *PopoverFade::background() const
{
    return m_background;
}

void PopoverFade::show(QWidget *view, const QRect &area)
{
    if (!m_background) {
        m_background = new QPushButton;
        m_background->setObjectName(QStringLiteral("backgroundButton"));
        m_background->setFlat(true);
        m_background->setFocusPolicy(Qt::NoFocus);
        m_background->setStyleSheet(QStringLiteral("QPushButton { background-color: rgba(0, 0, 0, 128); border: none; }"));
        connect(m_background, &QPushButton::pressed, this, [this] { m_onBackgroundTouch(); });
    }
    // Changing the parent hides a widget, hence the show() calls that follow.
    if (m_background->parentWidget() != view)
        m_background->setParent(view);
    if (m_content->parentWidget() != view)
        m_content->setParent(view);
    m_background->setGeometry(area);
    m_background->show();
    // The order matters: the content is raised last, so it lies above the background.
    m_background->raise();
    m_content->show();
    m_content->raise();
    apply(0);
    run(1);
}

void PopoverFade::fadeOut()
{
    run(0);
}

void PopoverFade::run(qreal to)
{
    // Starts from the opacity of the moment, so a fade-out called halfway through a fade-in goes
    // down from there without a jump.
    m_from = m_opacity;
    m_to = to;
    m_start = Clock::current()->monotonicMSecs();
    m_frames->start(kFrame, true);
}

void PopoverFade::step()
{
    const qint64 elapsed = Clock::current()->monotonicMSecs() - m_start;
    // Progress follows time and not the number of frames: at 175 ms it is 0.5, however many ticks
    // came. The bound makes a late tick land exactly on the target.
    const qreal progress = qBound<qreal>(0, qreal(elapsed) / qreal(kDuration.count()), 1);
    apply(m_from + (m_to - m_from) * progress);
    if (progress < 1)
        return;
    m_frames->stop();
    if (m_to > 0)
        return;
    // Faded out: both leave the view.
    m_content->hide();
    // Without a parent, neither widget is deleted with the view, and both can be shown again
    // later.
    m_content->setParent(nullptr);
    if (m_background) {
        m_background->hide();
        m_background->setParent(nullptr);
    }
}

void PopoverFade::apply(qreal opacity)
{
    m_opacity = opacity;
    setOpacity(m_content, opacity);
    setOpacity(m_background, opacity);
}

#include "moc_popoverfade.cpp"
