/*
 * Turns the bytes of an HTTP/1.x reply into a head, body pieces and an end, however they were cut
 * up on arrival. feed() only stores bytes; next() runs a stage machine over them and returns when
 * there is an event to report or the input runs out. Stages made of lines share takeLine(), body
 * and chunk data leave through slice(), and frame() picks the first body stage once a head is
 * whole. Each reply needs a reset() first: a finished or failed parser takes nothing more without
 * it.
 */
#include "httpreplyparser.h"

namespace {

// Where a folded line goes: nowhere yet (it is malformed), or after a line that was passed
// over (it goes with it).
constexpr qsizetype kNoHeader = -1;
// Both marks are negative, so a target of 0 or more is a real place in the head's list, and
// takeHeaderLine() tests just that before it appends.
constexpr qsizetype kPassedOver = -2;

// Stricter than the Qt number conversions, which also take a sign or spaces around the number:
// "+5" and "-1" fail here, and so does empty text.
bool isDigits(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A line of spaces alone counts as folded, so it does not end a head: only a truly empty line
// does.
bool isFolded(QByteArrayView line)
{
    return !line.isEmpty() && (line.front() == ' ' || line.front() == '\t');
}

} // namespace

QByteArray HttpReplyParser::Head::value(QByteArrayView name) const
{
    // takeHeaderLine() keeps one entry per name, so the first match is the only one. A header that
    // is absent and one with an empty value look the same to the caller.
    for (const auto &[known, v] : headers)
        if (QByteArrayView(known).compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

void HttpReplyParser::reset(const QByteArray &method)
{
    m_stage = Stage::StatusLine;
    // The reply's own bytes cannot show that it answers HEAD: its head may state a length though
    // no body follows, and waiting for that body would never end.
    m_bodyless = method == "HEAD";
    m_input.clear();
    m_position = 0;
    m_searched = 0;
    // Set back here and not in startHead(), so a run of interim heads draws on one allowance
    // instead of getting a new one each time.
    m_headBytes = 0;
    m_remaining = 0;
    m_piece.clear();
    m_error.clear();
    startHead();
}

void HttpReplyParser::feed(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_position == m_input.size()) {
        // The usual case: everything before was taken, and a body piece shares these bytes.
        m_input = bytes;
        m_position = 0;
        m_searched = 0;
        return;
    }
    // Some bytes are still unread: the taken ones go, and both offsets shift with them. With
    // m_position 10 and m_searched 14 they become 0 and 4. After slice() the search mark may lag
    // behind and turn negative here, which takeLine() evens out by starting from the larger of the
    // two.
    m_input.remove(0, m_position);
    m_searched -= m_position;
    m_position = 0;
    m_input.append(bytes);
}

HttpReplyParser::Event HttpReplyParser::next()
{
    // A stage that only used up input breaks out of the switch and goes round again; the loop is
    // left just by returning an event.
    for (;;) {
        switch (m_stage) {
        case Stage::StatusLine:
        case Stage::HeaderLines: {
            QByteArrayView line;
            if (const auto stop = takeHeadLine(&line))
                return *stop;
            if (m_stage == Stage::StatusLine) {
                if (!takeStatusLine(line))
                    return Event::Error;
                m_stage = Stage::HeaderLines;
            } else if (!line.isEmpty()) {
                if (!takeHeaderLine(line))
                    return Event::Error;
            } else if (m_head.status < 200) {
                // An interim head: the real one follows, within the same bound.
                startHead();
            } else {
                // frame() sets the next stage before Head is returned, so the following call
                // already starts on the body.
                if (!frame())
                    return Event::Error;
                return Event::Head;
            }
            break;
        }
        case Stage::Body:
        case Stage::ChunkData: {
            const qint64 pending = m_input.size() - m_position;
            // An empty piece is never reported as Body.
            if (pending == 0)
                return Event::NeedMore;
            // With no stated length there is no End from here either: the caller has to take the
            // connection's end as the end of the body.
            if (m_head.framing == Framing::Close) {
                m_piece = slice(pending);
                return Event::Body;
            }
            // With 10 bytes remaining and 4 pending, the piece is 4 and 6 remain. If 9 then
            // arrive, 6 are taken and 3 stay in m_input, as the chunk's line end or as bytes
            // hasBytesLeft() reports.
            const qint64 count = qMin(m_remaining, pending);
            m_remaining -= count;
            if (m_remaining == 0)
                m_stage = m_stage == Stage::Body ? Stage::Ending : Stage::ChunkEnd;
            m_piece = slice(count);
            return Event::Body;
        }
        case Stage::ChunkSize:
            if (const auto stop = takeChunkSize())
                return *stop;
            break;
        case Stage::ChunkEnd:
            if (const auto stop = takeChunkEnd())
                return *stop;
            break;
        case Stage::Trailer: {
            // Trailer lines are more head: they count against the same bound.
            QByteArrayView line;
            if (const auto stop = takeHeadLine(&line))
                return *stop;
            // Trailer fields are counted but not kept; the empty line after them ends the reply.
            if (line.isEmpty()) {
                m_stage = Stage::Done;
                return Event::End;
            }
            if (++m_lines > kMaxHeaderLines)
                return fail(QStringLiteral("reply trailer has more than %1 lines").arg(kMaxHeaderLines));
            break;
        }
        // The call before this one returned the head or the last body piece, and a call returns
        // one event, so End gets a stage of its own.
        case Stage::Ending:
            m_stage = Stage::Done;
            return Event::End;
        case Stage::Done:
            return Event::NeedMore;
        case Stage::Failed:
            return Event::Error;
        }
    }
}

HttpReplyParser::Line HttpReplyParser::takeLine(qint64 limit, QByteArrayView *line, qint64 *counter)
{
    // The search resumes where the last one stopped, so a long line arriving in small pieces is
    // not scanned from its start each time.
    const qsizetype end = m_input.indexOf('\n', qMax(m_position, m_searched));
    if (end < 0) {
        m_searched = m_input.size();
        // Without its line end the line is this long already: with it, longer.
        return m_input.size() - m_position >= limit ? Line::TooLong : Line::Partial;
    }
    const qsizetype raw = end + 1 - m_position;
    // The limit counts the line end: with a limit of 10, "12345678" and its two line-end bytes
    // just fit.
    if (raw > limit)
        return Line::TooLong;
    if (counter)
        *counter += raw;
    QByteArrayView whole(m_input.constData() + m_position, end - m_position);
    // A bare line feed ends a line too. The view handed out points into m_input, so it has to be
    // used before the next feed() or slice().
    if (whole.endsWith('\r'))
        whole.chop(1);
    *line = whole;
    m_position = end + 1;
    m_searched = m_position;
    return Line::Whole;
}

QByteArray HttpReplyParser::slice(qint64 count)
{
    // When the piece is the whole buffer it shares the buffer's bytes; otherwise mid() copies the
    // part asked for.
    QByteArray piece = m_position == 0 && count == m_input.size() ? m_input : m_input.mid(m_position, count);
    m_position += count;
    if (m_position == m_input.size()) {
        // Let go of bytes all taken, so a piece handed out is the only holder of them.
        m_input.clear();
        m_position = 0;
        m_searched = 0;
    }
    return piece;
}

HttpReplyParser::Event HttpReplyParser::fail(const QString &text)
{
    // Failed is left only through reset(), and a body piece not yet fetched is dropped.
    m_stage = Stage::Failed;
    m_error = text;
    m_piece.clear();
    return Event::Error;
}

void HttpReplyParser::startHead()
{
    m_stage = Stage::StatusLine;
    m_head = {};
    m_index.clear();
    m_lines = 0;
    m_foldTarget = kNoHeader;
}

bool HttpReplyParser::takeStatusLine(QByteArrayView line)
{
    // "HTTP/1.x 200 Reason": a version, a status of three digits, and a reason that may be empty.
    const QByteArrayView version = line.first(qMin<qsizetype>(8, line.size()));
    const bool versionOk = version.size() == 8 && version.startsWith("HTTP/1.") && isDigits(version.last(1));
    const QByteArrayView status = line.size() >= 12 ? line.sliced(9, 3) : QByteArrayView();
    // The length test comes before at(8), which needs the byte to exist. "HTTP/1.1 200" passes
    // with an empty reason, while "HTTP/1.1 2000" fails on its thirteenth byte.
    if (!versionOk || line.size() < 12 || line.at(8) != ' ' || !isDigits(status) || status.front() == '0'
        || (line.size() > 12 && line.at(12) != ' ')) {
        fail(QStringLiteral("not an HTTP reply"));
        return false;
    }
    m_head.version = version.toByteArray();
    m_head.status = status.toInt();
    m_head.reason = line.size() > 12 ? line.sliced(13).toByteArray() : QByteArray();
    if (m_head.status == 101) {
        fail(QStringLiteral("unasked protocol switch"));
        return false;
    }
    return true;
}

bool HttpReplyParser::takeHeaderLine(QByteArrayView line)
{
    // Folded and passed-over lines count as well: the 256th line is accepted and the 257th fails
    // the reply.
    if (++m_lines > kMaxHeaderLines) {
        fail(QStringLiteral("reply head has more than %1 header lines").arg(kMaxHeaderLines));
        return false;
    }
    if (isFolded(line)) {
        // An old-style continuation: it belongs to the line before, joined with a space.
        if (m_foldTarget == kNoHeader) {
            fail(QStringLiteral("folded header line with no header before it"));
            return false;
        }
        const QByteArrayView more = line.trimmed();
        if (m_foldTarget >= 0 && !more.isEmpty())
            m_head.headers[m_foldTarget].second.append(' ').append(more);
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    // A line with no colon, or with nothing before it, is skipped rather than failing the reply,
    // and its continuations are skipped with it.
    if (colon <= 0) {
        m_foldTarget = kPassedOver;
        return true;
    }
    const QByteArray name = line.first(colon).trimmed().toByteArray();
    const QByteArray value = line.sliced(colon + 1).trimmed().toByteArray();
    const QByteArray key = name.toLower();
    const auto known = m_index.constFind(key);
    if (known == m_index.cend()) {
        m_foldTarget = m_head.headers.size();
        m_index.insert(key, m_foldTarget);
        m_head.headers.append({name, value});
        return true;
    }
    // "X-A: 1" followed by "x-a: 2" gives one entry, X-A with "1, 2". A folded line after the
    // second one extends that same entry.
    m_foldTarget = *known;
    QByteArray &joined = m_head.headers[m_foldTarget].second;
    joined.append(key == "set-cookie" ? "\n" : ", ").append(value);
    return true;
}

bool HttpReplyParser::frame()
{
    const QByteArray transfer = m_head.value("Transfer-Encoding").toLower();
    const QByteArray length = m_head.value("Content-Length");
    // The order of these tests matters: a bodyless reply ignores both headers, leaving length at
    // -1, and Transfer-Encoding wins over Content-Length.
    if (m_bodyless || m_head.status == 204 || m_head.status == 304) {
        m_head.framing = Framing::None;
    } else if (!transfer.isEmpty()) {
        m_head.framing = transfer.trimmed().endsWith("chunked") ? Framing::Chunked : Framing::Close;
    } else if (!length.isEmpty()) {
        // Repeated lengths are joined: they must all agree.
        const QList<QByteArray> given = length.split(',');
        const QByteArray first = given.first().trimmed();
        bool valid = isDigits(first);
        // "5, 5" passes as 5 and "5, 6" fails.
        for (const QByteArray &other : given)
            valid = valid && other.trimmed() == first;
        // A run of digits too large for 64 bits clears valid here, so it fails like any other bad
        // length.
        const qint64 count = valid ? first.toLongLong(&valid) : -1;
        if (!valid) {
            fail(QStringLiteral("bad Content-Length"));
            return false;
        }
        m_head.length = count;
        m_remaining = count;
        m_head.framing = count == 0 ? Framing::None : Framing::Length;
    } else {
        m_head.framing = Framing::Close;
    }
    switch (m_head.framing) {
    case Framing::None: m_stage = Stage::Ending; break;
    case Framing::Length:
    case Framing::Close: m_stage = Stage::Body; break;
    case Framing::Chunked: m_stage = Stage::ChunkSize; break;
    }
    return true;
}

// Takes a line of a head or trailer into @p line; what next() says when there is none to take.
std::optional<HttpReplyParser::Event> HttpReplyParser::takeHeadLine(QByteArrayView *line)
{
    // The limit is what is left of the reply's allowance, so it shrinks with each line taken.
    switch (takeLine(kMaxHeadBytes - m_headBytes, line, &m_headBytes)) {
    case Line::Partial: return Event::NeedMore;
    case Line::TooLong: return fail(QStringLiteral("reply head larger than %1 bytes").arg(kMaxHeadBytes));
    case Line::Whole: break;
    }
    return std::nullopt;
}

// Takes a chunk-size line; what next() says when it cannot.
std::optional<HttpReplyParser::Event> HttpReplyParser::takeChunkSize()
{
    QByteArrayView line;
    // No counter is passed: chunk-size lines have their own bound and do not use up the head's
    // allowance, however many chunks come.
    switch (takeLine(kMaxChunkSizeLine, &line, nullptr)) {
    case Line::Partial: return Event::NeedMore;
    case Line::TooLong:
        return fail(QStringLiteral("chunk size line longer than %1 bytes").arg(kMaxChunkSizeLine));
    case Line::Whole: break;
    }
    // An extension is ignored: "1a;x=y" gives the digits "1a", a chunk of 26 bytes.
    const qsizetype extension = line.indexOf(';');
    const QByteArrayView digits = (extension < 0 ? line : line.first(extension)).trimmed();
    // Twelve hex digits at most: 2^48 bytes is far past any body.
    bool ok = !digits.isEmpty() && digits.size() <= 12;
    // Checked by hand because the conversion below would also accept a sign or a "0x" prefix.
    for (const char c : digits)
        ok = ok && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
    if (!ok)
        return fail(QStringLiteral("bad chunk size"));
    m_remaining = digits.toLongLong(nullptr, 16);
    if (m_remaining == 0) {
        m_stage = Stage::Trailer;
        m_lines = 0;
    } else {
        m_stage = Stage::ChunkData;
    }
    return std::nullopt;
}

// Takes the line end after a chunk's data; what next() says when it cannot.
std::optional<HttpReplyParser::Event> HttpReplyParser::takeChunkEnd()
{
    const qsizetype pending = m_input.size() - m_position;
    if (pending == 0)
        return Event::NeedMore;
    const char first = m_input.at(m_position);
    qsizetype taken = 0;
    if (first == '\n') {
        taken = 1;
    } else if (first == '\r') {
        // A carriage return on its own may have its line feed in the next piece, so nothing is
        // taken until both are there.
        if (pending < 2)
            return Event::NeedMore;
        taken = m_input.at(m_position + 1) == '\n' ? 2 : 0;
    }
    if (taken == 0)
        return fail(QStringLiteral("bad chunk end"));
    m_position += taken;
    m_searched = m_position;
    m_stage = Stage::ChunkSize;
    return std::nullopt;
}
