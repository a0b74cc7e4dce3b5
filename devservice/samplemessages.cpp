/*
 * Remembers which kinds of message were loaded and zeroes their counts in later replies. served()
 * turns an operation into the matching count's key and stores it; unread() overwrites those keys.
 * Keys are not removed again, so a kind stays read for the object's life.
 */
#include "samplemessages.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

/// The count of "message_count" that a page operation reads; empty for any other operation.
QString countOf(const QString &func)
{
    if (func == QLatin1String("message1"))
        return QStringLiteral("sys_count");
    if (func == QLatin1String("message2"))
        return QStringLiteral("comm_count");
    if (func == QLatin1String("message3"))
        return QStringLiteral("praise_count");
    return {};
}

} // namespace

void SampleMessages::served(const QString &func)
{
    const QString count = countOf(func);
    if (!count.isEmpty())
        m_read.insert(count);
}

QByteArray SampleMessages::unread(const QString &func, const QByteArray &reply) const
{
    if (func != QLatin1String("message_count") || m_read.isEmpty())
        return reply;
    QJsonObject object = QJsonDocument::fromJson(reply).object();
    QJsonObject info = object.value(QLatin1String("info")).toObject();
    // A reply that does not parse, or has no info object, ends here unchanged.
    if (info.isEmpty())
        return reply;
    for (const QString &count : m_read)
        info.insert(count, 0);
    object.insert(QStringLiteral("info"), info);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
