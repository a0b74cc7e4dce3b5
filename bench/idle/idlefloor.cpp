// The floor for the idle benchmark: a window that shows a line of Han text in the app's
// fonts and never repaints once shown, woken by a timer that takes the next samples of a
// recorded walk ("seconds,x,y,z" lines): 60 times a second one at a time, as a phone's
// accelerometer delivers them, or fewer times a second that many at a time, as a sensor hub
// that holds readings does. What it costs is what showing a window and being woken that
// often cost, and nothing more. It prints "painted" once its window has painted, so a floor
// that never shows itself fails the benchmark rather than passing as a cheap one.
// With "count", it also shows a count in a plain label in the app's count font (bold,
// 40 points), changed at the wakes whose samples hold a step the app would book: as often as
// the app's count changes on the same walk, so the two paint alike. A step is a rise of the
// acceleration's magnitude above 1.2 g after a fall below 1 g; steps come in runs, a step
// more than 2 s after the one before opening a new run, and a run shows from its tenth step
// on, as the app's counter books them. It prints how often its count changes over the walk.
//   idlefloor WALK_FILE [WAKES_PER_SECOND [count]]
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kSamplesPerSecond = 60;
// A step, and the runs the app books steps in.
constexpr double kStepLow = 1.0;
constexpr double kStepHigh = 1.2;
constexpr double kRunGapSeconds = 2.0;
constexpr int kRunLength = 10;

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

/// For each sample of a walk (its times in seconds, its magnitudes in g), whether the app's
/// count changes there: at each step from the tenth of its run on.
QList<bool> bookedSteps(const QList<double> &seconds, const QList<double> &magnitudes)
{
    QList<bool> changes(seconds.size(), false);
    bool low = true;
    int runSteps = 0;
    double lastStep = 0;
    for (qsizetype i = 0; i < magnitudes.size(); ++i) {
        if (magnitudes.at(i) < kStepLow) {
            low = true;
        } else if (low && magnitudes.at(i) > kStepHigh) {
            low = false;
            runSteps = runSteps > 0 && seconds.at(i) - lastStep <= kRunGapSeconds ? runSteps + 1 : 1;
            lastStep = seconds.at(i);
            changes[i] = runSteps >= kRunLength;
        }
    }
    return changes;
}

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
    QList<double> magnitudes;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        if (line.startsWith('#') || fields.size() != 4)
            continue;
        seconds.append(fields.at(0).toDouble());
        double squares = 0;
        for (int axis = 1; axis <= 3; ++axis)
            squares += fields.at(axis).toDouble() * fields.at(axis).toDouble();
        magnitudes.append(std::sqrt(squares));
    }
    if (seconds.isEmpty())
        return 1;
    const QList<bool> countChanges = bookedSteps(seconds, magnitudes);
    const qsizetype changes = std::count(countChanges.cbegin(), countChanges.cend(), true);
    std::printf("count changes %lld in a walk of %.1f s\n", static_cast<long long>(changes),
                double(seconds.size()) / kSamplesPerSecond);
    std::fflush(stdout);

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
    int steps = 8848;
    QObject::connect(&timer, &QTimer::timeout, &label, [&] {
        bool stepped = false;
        for (qsizetype i = 0; i < perWake; ++i) {
            taken += seconds.at(next);
            stepped = stepped || countChanges.at(next);
            next = (next + 1) % seconds.size();
        }
        if (counts && stepped)
            count.setText(QString::number(++steps));
    });
    timer.start(1000 / wakes);
    const int status = app.exec();
    return taken < 0 ? 3 : status; // the samples are read, not thrown away
}
