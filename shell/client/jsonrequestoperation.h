#pragma once

#include "httpclient.h"

#include <QLatin1StringView>
#include <QPointer>

class WebAccess;
class WebReply;
class Timer;

/// One request in flight: sends it, arms the idle timeout and the overall deadline, caps
/// the reply's size, checks its status, type and JSON, and calls exactly one of its
/// callbacks. Deletes itself when done.
///
/// The network manager owns the reply; the operation only watches it. Destroying the
/// operation aborts the transfer; the manager destroying the reply first ends the
/// operation without a callback.
class JSONRequestOperation final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JSONRequestOperation)
public:
    /// BackgroundWork's label of a large reply's parse.
    static constexpr QLatin1StringView kParseLabel{"reply parse"};

    JSONRequestOperation(const URLRequest &request, HTTPClient::Success success, HTTPClient::Failure failure,
                         QObject *context, HTTPClient *client);
    ~JSONRequestOperation() override;

    void start(WebAccess *manager);
    /// The context it was given has been destroyed: its callbacks never run.
    bool contextGone() const;

    /// Decides what a finished transfer gave: the JSON object, or why it failed.
    /// Public so the decision is testable (and measurable) without a network.
    static bool decodeReply(int httpStatus, const QByteArray &contentType, const QByteArray &body,
                            ReplyValue *object, APIError *error);

    /// A reply body this large or larger is parsed on a worker thread.
    static constexpr qsizetype kParseOnWorkerBytes = 64 * 1024;

private:
    /// What decodeReply() decided.
    struct Decoded
    {
        bool ok = false;
        ReplyValue object;
        APIError error;
    };
    static Decoded decoded(int httpStatus, const QByteArray &contentType, const QByteArray &body);
    void finish(const Decoded &result);

    /// Why the operation cut its own transfer short.
    enum class Cut { None, Idle, Deadline, TooLarge };

    void onFinished();
    void onReplyGone();
    void checkSize(qint64 bytes);
    void cut(Cut reason);
    void fail(const APIError &error);
    void succeed(const ReplyValue &reply);

    URLRequest m_request;
    HTTPClient::Success m_success;
    HTTPClient::Failure m_failure;
    QPointer<QObject> m_context;
    bool m_hasContext;
    QPointer<WebReply> m_reply;
    Timer *m_idleTimer;
    Timer *m_deadlineTimer;
    Cut m_cut = Cut::None;
    bool m_done = false;
};
