// The floor for the idle benchmark: a window that shows a line of Han text in the app's
// fonts and never repaints once shown, woken by a timer that takes the next samples of a
// recorded walk ("seconds,x,y,z" lines): 60 times a second one at a time, as a phone's
// accelerometer delivers them, or fewer times a second that many at a time, as a sensor hub
// that holds readings does. What it costs is what showing a window and being woken that
// often cost, and nothing more. It prints "painted" once its window has painted, so a floor
// that never shows itself fails the benchmark rather than passing as a cheap one.
// With "count", it also shows a count in a plain label in the app's count font (bold,
// 40 points), one higher every other wake at 4 wakes a second: a walk's two steps a second,
// shown as they come, as any counting app must.
//   idlefloor WALK_FILE [WAKES_PER_SECOND [count]]
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kSamplesPerSecond = 60;

/// The line of text, which says on standard output when it first painted.
class FloorLabel final : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLabel::paintEvent(event);
        if (!m_painted) {
            m_painted = true;
            std::printf("painted\n");
            std::fflush(stdout);
        }
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
    QApplication::setFont(font);
    if (argc < 2)
        return 2;
    const int wakes = argc > 2 ? std::atoi(argv[2]) : kSamplesPerSecond;
    const bool counts = argc > 3 && qstrcmp(argv[3], "count") == 0;
    if (wakes < 1 || wakes > kSamplesPerSecond)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QList<double> seconds;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#'))
            seconds.append(line.split(',').value(0).toDouble());
    }
    if (seconds.isEmpty())
        return 1;

    FloorLabel label(QStringLiteral("今日步数"));
    label.setAlignment(Qt::AlignCenter);
    label.resize(375, 667);
    QLabel count(QStringLiteral("8848"), &label);
    QFont countFont = count.font();
    countFont.setPointSize(40);
    countFont.setBold(true);
    count.setFont(countFont);
    count.setAlignment(Qt::AlignCenter);
    count.setGeometry(0, 160, 375, 80);
    count.setVisible(counts);
    label.show();
    qsizetype next = 0;
    double taken = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    const qsizetype perWake = kSamplesPerSecond / wakes;
    int wake = 0;
    int steps = 8848;
    QObject::connect(&timer, &QTimer::timeout, &label, [&] {
        for (qsizetype i = 0; i < perWake; ++i) {
            taken += seconds.at(next);
            next = (next + 1) % seconds.size();
        }
        if (counts && ++wake % 2 == 0)
            count.setText(QString::number(++steps));
    });
    timer.start(1000 / wakes);
    const int status = app.exec();
    return taken < 0 ? 3 : status; // the samples are read, not thrown away
}
