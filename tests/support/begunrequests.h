#pragma once

#include "platform/network/httpaccess.h"
#include "shell/client/apiclient.h"
#include "shell/client/httpclient.h"

#include <QNetworkReply>

/// The requests the app's client has begun so far, answered or not. The app asks the service
/// within the call that asks, or not at all: the same count before and after such a call is an
/// absence, known as soon as the call returns.
inline int begunRequests()
{
    return int(APIClient::sharedClient()->networkManager()->findChildren<QNetworkReply *>().size());
}
