#pragma once

#include "replyvalue.h"

#include <QString>

/// The status of one service reply.
///
/// Data replies ({"info", "rule", "msg"}) succeed without a "code" key and with a
/// "rule" other than 1; action replies ({"code", "msg"}) are judged by their callers
/// on "code". A "rule" of 1 means the login is no longer valid: decoding such a reply
/// posts "notification_loginAgain" with the message before the caller sees the status.
/// A status is read on the UI thread (checked): a worker that builds a list's rows gets
/// the reply's rows alone, after the UI thread has read its status.
class ResponseState
{
public:
    static ResponseState responseStateWithDic(const ReplyValue &dic);

    /// "rule" read as an integer; 0 when absent, null or not a number.
    int status() const { return m_status; }
    /// "msg" as text (a number as its digits); null when absent or not a text or number.
    QString message() const { return m_message; }
    /// Never set by the app; always false.
    bool hasMore() const { return m_hasMore; }
    /// True exactly when the reply has no "code" key.
    bool isSuccess() const { return m_isSuccess; }

private:
    int m_status = 0;
    QString m_message;
    bool m_hasMore = false;
    bool m_isSuccess = false;
};
