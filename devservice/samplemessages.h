#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

/// The member's unread messages as the service keeps them: each kind starts unread as
/// message_count.json counts it, and a page of a kind that the member loads ("message1" the
/// system messages, "message2" the comments, "message3" the likes) reads that kind, so
/// "message_count" counts it 0 from then on.
class SampleMessages
{
public:
    /// A page of @p func was served: its kind is read. Other operations change nothing.
    void served(const QString &func);
    /// @p reply ("message_count" as served) with the read kinds counted 0; any other reply as it is.
    QByteArray unread(const QString &func, const QByteArray &reply) const;

private:
    QSet<QString> m_read; // the counts' keys ("sys_count", "comm_count", "praise_count")
};
