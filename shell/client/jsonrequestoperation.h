#pragma once

#include "httpclient.h"

#include <QPointer>

class QNetworkReply;
class Timer;

/// One request in flight: sends it, arms the idle timeout, checks the reply's status,
/// type and JSON, and calls exactly one of its callbacks. Deletes itself when done.
class JSONRequestOperation final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JSONRequestOperation)
public:
    JSONRequestOperation(const URLRequest &request, HTTPClient::Success success, HTTPClient::Failure failure,
                         QObject *context, HTTPClient *client);
    ~JSONRequestOperation() override;

    void start(QNetworkAccessManager *manager);

    /// Decides what a finished transfer gave: the JSON object, or why it failed.
    /// Public so the decision is testable (and measurable) without a network.
    static bool decodeReply(int httpStatus, const QByteArray &contentType, const QByteArray &body,
                            ReplyValue *object, APIError *error);

private:
    void onFinished();
    void onTimeout();
    void fail(const APIError &error);
    void succeed(const ReplyValue &reply);
    bool contextGone() const;

    URLRequest m_request;
    HTTPClient::Success m_success;
    HTTPClient::Failure m_failure;
    QPointer<QObject> m_context;
    bool m_hasContext;
    QNetworkReply *m_reply = nullptr;
    Timer *m_timer;
    bool m_timedOut = false;
    bool m_done = false;
};
