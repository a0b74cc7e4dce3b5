#pragma once

#include "platform/web/webaccess.h"
#include "shell/client/apiclient.h"
#include "shell/client/httpclient.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QStringList>
#include <QUrl>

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
    {
        connect(APIClient::sharedClient()->networkManager(), &WebAccess::sent, this,
                [this](const QUrl &url) { m_begun.append(url); });
    }

    /// The requests begun since the watch was made, the calls queued so far included.
    int begun()
    {
        QCoreApplication::sendPostedEvents();
        return int(m_begun.size());
    }
    /// Their addresses, for a failure's message.
    QByteArray addresses() const
    {
        QStringList urls;
        for (const QUrl &url : m_begun)
            urls.append(url.toString());
        return urls.join(QLatin1Char(' ')).toUtf8();
    }

private:
    QList<QUrl> m_begun;
};
