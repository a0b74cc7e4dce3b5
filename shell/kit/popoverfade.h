#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QPushButton;
class QRect;
class QWidget;
class Timer;

/// The dimmed background and the 0.35 s fades shared by the picker and the popover.
///
/// The fade belongs to its content view. Showing puts the background and then the
/// content on a view at opacity 0 and fades both to 1; fading out takes both to 0
/// and then off the view. A showing during a fade-out interrupts it, and both stay.
/// Once off its view the content belongs to whoever made it; the background (made on
/// the first showing) belongs to the fade.
class PopoverFade final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PopoverFade)
public:
    /// A touch going down on the background runs @p onBackgroundTouch.
    PopoverFade(QWidget *content, std::function<void()> onBackgroundTouch);
    ~PopoverFade() override;

    /// Null until the first showing.
    QPushButton *background() const;
    /// The opacity of both views now (1 when no fade runs on a shown pair).
    qreal opacity() const { return m_opacity; }

    /// Puts the background, at @p area, and then the content on top of @p view and fades them in.
    void show(QWidget *view, const QRect &area);
    void fadeOut();

private:
    void run(qreal to);
    void step();
    void apply(qreal opacity);

    QWidget *m_content;
    std::function<void()> m_onBackgroundTouch;
    QPointer<QPushButton> m_background;
    Timer *m_frames;
    qint64 m_start = 0; // monotonic milliseconds when the fade began
    qreal m_from = 0;
    qreal m_to = 1;
    qreal m_opacity = 1;
};
