// glimmet: the Today widget, in a window of its own beside the app.
#include "hostappopener.h"
#include "sharedsettings.h"
#include "todaypedometer.h"
#include "todayviewcontroller.h"

#include <QApplication>
#include <QFont>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("glimmet"));
    QApplication::setOrganizationName(QStringLiteral("tessaly"));
    // Han characters in their Simplified Chinese shapes, as in the app.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Color Emoji")});
    QApplication::setFont(font);

    SharedSettings settings(SharedSettings::defaultFilePath(QStringLiteral("group.com.tessaly.korvane")));
    NoTodayPedometer pedometer;
    ProcessAppOpener opener;
    TodayViewController widget(&settings, &pedometer, &opener);
    widget.setWindowTitle(QStringLiteral("Glimmet"));
    widget.show();
    return app.exec();
}
