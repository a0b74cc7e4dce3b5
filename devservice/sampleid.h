#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>

/// An id as the fixtures carry it, a number or a string, as text.
inline QString idOf(const QJsonValue &value)
{
    return value.toVariant().toString();
}
