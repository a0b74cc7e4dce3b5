#pragma once

#include "support/testservice.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QWidget>

// What the rankings' screen tests share: the signed-in member, a rankings reply, and a look at
// a screen's named children.

/// The signed-in member's id.
constexpr int kMember = 42;
/// Where the tests' clocks start, in whole seconds since the epoch.
constexpr qint64 kNow = 1765674000;

/// A rankings reply that carries @p info.
inline TestService::Reply data(const QJsonValue &info)
{
    return TestService::Reply::json({{"rule", 0}, {"msg", ""}, {"info", info}});
}

template<typename T = QWidget>
T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

inline QString text(QWidget *parent, const char *name)
{
    return child<QLabel>(parent, name)->text();
}
