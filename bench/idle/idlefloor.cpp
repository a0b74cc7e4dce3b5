// The floor for the idle benchmark: a bare window with a label, fed by a 60 Hz timer that
// takes the next sample of a recorded walk ("seconds,x,y,z" lines), as the counting app's
// replayed accelerometer does. The label shows the whole seconds played.
//   idlefloor WALK_FILE
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
    QApplication::setFont(font);
    if (argc < 2)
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

    QLabel label(QStringLiteral("今日步数 0"));
    label.setAlignment(Qt::AlignCenter);
    label.resize(375, 667);
    label.show();
    qsizetype next = 0;
    int shown = 0;
    double played = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &label, [&] {
        played += next + 1 < seconds.size() ? seconds[next + 1] - seconds[next] : 0;
        next = (next + 1) % seconds.size();
        if (int(played) != shown) {
            shown = int(played);
            label.setText(QStringLiteral("今日步数 %1").arg(shown));
        }
    });
    timer.start(1000 / 60);
    return app.exec();
}
