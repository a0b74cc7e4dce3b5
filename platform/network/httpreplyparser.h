#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <utility>

/// Reads an HTTP/1.1 reply as its bytes arrive, in pieces of any size: its head (interim
/// 1xx heads passed over), then its body by the head's framing, to its end.
///
/// Bytes go in with feed(); next() says what they made, one step at a time, and the parser
/// has moved past a step before it reports it, so a caller may be deleted while it acts on
/// one. The head is bounded as it arrives: status lines, header lines, interim heads and
/// chunk trailers take kMaxHeadBytes in all, and each head or trailer at most
/// kMaxHeaderLines lines. Framing is strict: a Content-Length that is no number or
/// differs from another, a bad chunk size or chunk end, a 101 switch, or a folded line
/// with no header before it fail the reply, each with its own errorString().
class HttpReplyParser final
{
public:
    /// Bytes of head a reply may have: every status line, header line and line end of its
    /// heads (interim ones included) and of its chunk trailers.
    static constexpr qint64 kMaxHeadBytes = 64 * 1024;
    /// Lines a head or a trailer may have: a real service sends a few dozen.
    static constexpr int kMaxHeaderLines = 256;
    /// Bytes a chunk-size line may have, with its line end: a number and perhaps an extension.
    static constexpr qsizetype kMaxChunkSizeLine = 1024;

    enum class Framing {
        None,    ///< no body (HEAD, 204, 304, or a length of 0)
        Length,  ///< Content-Length bytes
        Chunked, ///< chunks, then a trailer
        Close,   ///< everything until the connection ends
    };

    enum class Event {
        NeedMore, ///< the bytes fed so far are taken; feed more
        Head,     ///< head() is the reply's head
        Body,     ///< takeBody() is the next piece of the body
        End,      ///< the reply is whole
        Error,    ///< the reply is malformed: errorString() says how
    };

    struct Head {
        QByteArray version; ///< "HTTP/1.1", "HTTP/1.0"
        int status = 0;
        QByteArray reason;
        /// In the order names first appear; a repeated name's values are joined on its
        /// first, as QNetworkReply joins them: "Set-Cookie" with "\n", others with ", ".
        QList<QPair<QByteArray, QByteArray>> headers;
        Framing framing = Framing::None;
        /// The body's Content-Length, or -1 when the head gives none that counts.
        qint64 length = -1;

        /// The value of header @p name (any case), or an empty array.
        QByteArray value(QByteArrayView name) const;
    };

    /// Starts over for the reply to a request with @p method (a reply to HEAD has no body).
    void reset(const QByteArray &method);
    void feed(const QByteArray &bytes);
    /// The next step the bytes fed make. After End it says NeedMore; after Error, Error.
    Event next();

    const Head &head() const { return m_head; }
    QByteArray takeBody() { return std::exchange(m_piece, {}); }
    QString errorString() const { return m_error; }
    /// Whether bytes fed are not taken yet: after the end of a reply (or after a head
    /// with no body) they belong to no reply, and the connection is out of step.
    bool hasBytesLeft() const { return m_position < m_input.size(); }

private:
    enum class Stage { StatusLine, HeaderLines, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Ending, Done, Failed };
    enum class Line { Whole, Partial, TooLong };

    // Takes the next whole line into @p line, its line end cut off, and adds its bytes to
    // *@p counter; TooLong when it has, or will have, more than @p limit bytes.
    Line takeLine(qint64 limit, QByteArrayView *line, qint64 *counter);
    std::optional<Event> takeHeadLine(QByteArrayView *line);
    QByteArray slice(qint64 count);
    Event fail(const QString &text);
    void startHead();
    bool takeStatusLine(QByteArrayView line);
    bool takeHeaderLine(QByteArrayView line);
    bool frame();
    std::optional<Event> takeChunkSize();
    std::optional<Event> takeChunkEnd();

    Stage m_stage = Stage::StatusLine;
    bool m_bodyless = false;
    QByteArray m_input;
    qsizetype m_position = 0; // where the bytes not taken start
    qsizetype m_searched = 0; // how far a line end has been looked for
    qint64 m_headBytes = 0;
    int m_lines = 0;
    qsizetype m_foldTarget = -1;
    Head m_head;
    QHash<QByteArray, qsizetype> m_index; // lower-case name to its place in the head
    qint64 m_remaining = 0;
    QByteArray m_piece;
    QString m_error;
};
