#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>

/// @p moment as an HTTP header writes a date: "Sun, 14 Dec 2025 01:00:00 GMT".
inline QByteArray httpDate(const QDateTime &moment)
{
    return QLocale::c().toString(moment.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}
