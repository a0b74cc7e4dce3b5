#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <utility>

/// What a service can send where a figure belongs that no figure field keeps: a negative,
/// one past every count, one no integer holds, texts that are no number or only begin with
/// one, a 10 MB text and values of other types; each with the name of its row.
inline QList<std::pair<const char *, QJsonValue>> hostileFigures()
{
    return {{"negative", -5},
            {"10^15", qint64(1000000000000000)},
            {"1e300", 1e300},
            {"abc", QStringLiteral("abc")},
            {"12abc", QStringLiteral("12abc")},
            {"a 10 MB text", QString(10 << 20, u'9')},
            {"a list", QJsonArray{1}},
            {"an object", QJsonObject{{"a", 1}}},
            {"true", true}};
}

/// @p text is a count as a label shows one: decimal digits, from 0 to int's largest.
inline bool readsAsCount(const QString &text)
{
    bool whole = false;
    const qint64 value = text.toLongLong(&whole);
    return whole && !text.isEmpty() && text.size() <= 10 && value >= 0 && value <= 2147483647
           && text == QString::number(value);
}
