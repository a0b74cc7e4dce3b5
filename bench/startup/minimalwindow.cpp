// The floor for the start-up benchmark: a plain Qt window of the app's size that reports
// its first painted frame as `korvane --benchmark-startup` does, then quits.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTextStream>
#include <QWidget>

namespace {

/// Reports the first paint of the window on standard output, once it has finished.
class FirstFrameProbe final : public QObject
{
public:
    FirstFrameProbe(const QElapsedTimer &clock, QWidget *window)
        : QObject(window), m_clock(clock)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            const qint64 ms = m_clock.elapsed();
            // After this paint has finished: the frame is then on its way to the screen.
            QMetaObject::invokeMethod(
                this,
                [ms] {
                    QTextStream(stdout) << "first-frame-ms " << ms << Qt::endl;
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer m_clock;
    bool m_done = false;
};

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    QWidget window;
    window.resize(375, 667);
    new FirstFrameProbe(clock, &window);
    window.show();
    return app.exec();
}
