#pragma once

#include "platform/network/httpaccess.h"
#include "shell/client/apiclient.h"
#include "shell/client/httpclient.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QNetworkReply>
#include <QPointer>
#include <QStringList>

/// The requests the app's client has begun so far and not yet let go, answered or not.
inline int begunRequests()
{
    return int(APIClient::sharedClient()->networkManager()->findChildren<QNetworkReply *>().size());
}

/// Counts every request the app's client begins while it lives. The app asks the service
/// within the call that asks, or in a call that call queued: once the queued calls have run
/// (begun() runs them), the count is final for what came before, so an absence is known
/// without waiting for the service. Make it after the client's set-up and before the call.
class RequestWatch final : public QObject
{
public:
    RequestWatch()
        : m_manager(APIClient::sharedClient()->networkManager())
    {
        m_manager->installEventFilter(this);
    }
    ~RequestWatch() override
    {
        if (m_manager)
            m_manager->removeEventFilter(this);
    }

    /// The requests begun since the watch was made, the calls queued so far included.
    int begun()
    {
        QCoreApplication::sendPostedEvents();
        return int(m_begun.size());
    }
    /// Their addresses, for a failure's message (those the client still holds).
    QByteArray addresses() const
    {
        QStringList urls;
        for (const QPointer<QObject> &begun : m_begun) {
            if (const auto *reply = qobject_cast<const QNetworkReply *>(begun.data()))
                urls.append(reply->url().toString());
        }
        return urls.join(QLatin1Char(' ')).toUtf8();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A request is a reply made as the manager's child; nothing else is added to it after
        // its set-up.
        if (watched == m_manager && event->type() == QEvent::ChildAdded)
            m_begun.append(static_cast<QChildEvent *>(event)->child());
        return false;
    }

private:
    QPointer<QObject> m_manager;
    QList<QPointer<QObject>> m_begun;
};
