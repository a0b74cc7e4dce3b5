// The floor for the idle benchmark: a window that never repaints once shown, fed by a
// 60 Hz timer that takes the next sample of a recorded walk ("seconds,x,y,z" lines), as a
// phone's accelerometer delivers them. What it costs is what showing a window and being
// woken for each sample cost, and nothing more.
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

    QLabel label(QStringLiteral("今日步数"));
    label.setAlignment(Qt::AlignCenter);
    label.resize(375, 667);
    label.show();
    qsizetype next = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &label, [&] { next = (next + 1) % seconds.size(); });
    timer.start(1000 / 60);
    return app.exec();
}
