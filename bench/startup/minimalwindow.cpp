// The floor for the start-up benchmark: a plain Qt window of the app's size that reports
// its first painted frame as `korvane --benchmark-startup` does, then quits.
//   (no argument)  a bare QWidget: Qt's own start, nothing drawn
//   --text         the same window showing one line of Latin and Han text in the app's
//                  fonts, the least any window of the app draws (see bench_startup.cpp)
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFont>
#include <QPainter>
#include <QTextStream>
#include <QWidget>

#include <memory>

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
            m_ms = m_clock.elapsed();
            // After this paint has finished, as korvane reports it: the frame is then on its
            // way to the screen.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        return QObject::eventFilter(watched, event);
    }

    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        QTextStream(stdout) << "first-frame-ms " << m_ms << Qt::endl;
        QCoreApplication::exit(0);
        return true;
    }

private:
    QElapsedTimer m_clock;
    qint64 m_ms = 0;
    bool m_done = false;
};

/// A window that draws one line of text, Latin and Han, in the application font.
class TextWindow final : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).drawText(rect(), Qt::AlignCenter, QStringLiteral("Korvane 今日步数"));
    }
};

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    const bool text = argc > 1 && qstrcmp(argv[1], "--text") == 0;
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> window;
    if (text) {
        QFont font = QApplication::font();
        font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
        QApplication::setFont(font);
        window = std::make_unique<TextWindow>();
    } else {
        window = std::make_unique<QWidget>();
    }
    window->resize(375, 667);
    new FirstFrameProbe(clock, window.get());
    window->show();
    return app.exec();
}
