/*
 * An event filter on the whole application, owned by the window, catches the first paint there,
 * queues the callback and retires.
 */
#include "firstframe.h"

#include "platform/mainqueue.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

/// Watches the application's paints until the first one inside its window, then goes.
class FirstFrameWatch final : public QObject
{
public:
    FirstFrameWatch(QWidget *window, std::function<void()> then)
        : QObject(window), m_window(window), m_then(std::move(then))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            // Removed at once, since deleteLater leaves this object alive a while and a second
            // paint would queue the emptied m_then.
            qApp->removeEventFilter(this);
            // The filter sees the paint before the widget does, so a direct call would run ahead
            // of the drawing.
            MainQueue::async(m_window, [then = std::move(m_then)] { then(); });
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A plain pointer suffices: the window is the parent and deletes this object with itself.
    QWidget *m_window;
    std::function<void()> m_then;
};

} // namespace

void afterFirstFrame(QWidget *window, std::function<void()> then)
{
    if (window && then)
        new FirstFrameWatch(window, std::move(then));
}
