/*
 * Turns a locale's name into a language preference list: en_GB gives "en-GB,*" and de_DE gives
 * "de-DE,en,*".
 */
#include "requestdefaults.h"

#include <QLocale>

QByteArray acceptLanguage(const QLocale &locale)
{
    const QString name = locale.name().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (name == QLatin1String("C"))
        return "en,*";
    if (name.startsWith(QLatin1String("en-")))
        return name.toLatin1() + ",*";
    return name.toLatin1() + ",en,*";
}
