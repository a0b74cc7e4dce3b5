// The floor for the start-up benchmark: a plain Qt window of the app's size that reports
// its first painted frame as `korvane --benchmark-startup` does, then quits.
//   (no argument)  a bare QWidget: Qt's own start, nothing drawn
//   --text         the same window showing one line of Latin and Han text in the app's
//                  fonts, the least any window of the app draws (see bench_startup.cpp)
//   --home-texts   the same window drawing texts at every family, size and weight the
//                  home screen's first frame draws, and nothing else: the fonts that
//                  frame costs, without the app
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFont>
#include <QPainter>
#include <QTextStream>
#include <QWidget>

#include <memory>

#include <ctime>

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
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        QTextStream(stdout) << "first-frame-ms " << m_ms << " cpu-ms " << (cpu.tv_sec * 1000 + cpu.tv_nsec / 1000000)
                            << Qt::endl;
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

/// A window that draws one text at each size and weight of the home screen's first frame,
/// in the application font: Latin and Han at 11, 12, 14 and 17 points (15, 16, 19 and 23
/// pixels at 96 dpi: captions, the date, the figures, the title), and Latin alone at 22
/// points (29 px: the rank) and bold 40 points (53 px: the step count). The same point
/// sizes as the app, so that each screen turns them into the same pixels.
class HomeTextsWindow final : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        struct Text {
            int points;
            bool bold;
            const char16_t *text;
        };
        static constexpr Text kTexts[] = {
            {17, false, u"12月15日 星期二"}, {40, true, u"8848"},     {14, false, u"今日步数"},
            {14, false, u"120千卡 1.2公里"},  {11, false, u"目标步数 10000"}, {12, false, u"我的小组 128人"},
            {22, false, u"12"},
        };
        QPainter painter(this);
        int y = 40;
        for (const Text &text : kTexts) {
            QFont font = QApplication::font();
            font.setPointSize(text.points);
            font.setBold(text.bold);
            painter.setFont(font);
            painter.drawText(20, y, QString::fromUtf16(text.text));
            y += 70;
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    const bool text = argc > 1 && qstrcmp(argv[1], "--text") == 0;
    const bool homeTexts = argc > 1 && qstrcmp(argv[1], "--home-texts") == 0;
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> window;
    if (text || homeTexts) {
        QFont font = QApplication::font();
        font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
        QApplication::setFont(font);
    }
    if (text)
        window = std::make_unique<TextWindow>();
    else if (homeTexts)
        window = std::make_unique<HomeTextsWindow>();
    else
        window = std::make_unique<QWidget>();
    window->resize(375, 667);
    new FirstFrameProbe(clock, window.get());
    window->show();
    return app.exec();
}
