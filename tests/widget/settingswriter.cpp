// Writes integers into the settings suite the app shares with the widget, as the app
// does: glimmet_settingswriter key=value ... (a key without "=" is removed).
#include "platform/settings.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Settings &group = Settings::group();
    const QStringList arguments = app.arguments().mid(1);
    for (const QString &argument : arguments) {
        const qsizetype eq = argument.indexOf(QLatin1Char('='));
        if (eq < 0)
            group.remove(argument);
        else
            group.setInt(argument.left(eq), argument.mid(eq + 1).toLongLong());
    }
    return group.sync() ? 0 : 1;
}
