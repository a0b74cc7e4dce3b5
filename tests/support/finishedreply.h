#pragma once

#include <QNetworkReply>
#include <QSignalSpy>

#include <memory>

/// Takes @p reply into the caller's hands once it has finished (or after ten seconds).
inline std::unique_ptr<QNetworkReply> finishedReply(QNetworkReply *reply)
{
    std::unique_ptr<QNetworkReply> owned(reply);
    if (!reply->isFinished()) {
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(10000);
    }
    return owned;
}
