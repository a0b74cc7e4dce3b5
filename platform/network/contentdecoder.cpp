#include "contentdecoder.h"

#include <zlib.h>

namespace {

// What inflate is handed in one call, well inside its 32-bit counts.
constexpr qint64 kMaxCall = 1 << 30;
// Decoded input is let go once it is this large and most of what is held.
constexpr qsizetype kCompactAt = 64 * 1024;

// A zlib stream starts with a method byte (deflate, window of at most 32 KiB) and a check
// that makes the first two bytes a multiple of 31; a raw deflate stream seldom does.
bool isZlibHeader(unsigned char method, unsigned char flags)
{
    return (method & 0x0f) == Z_DEFLATED && (method >> 4) <= 7 && ((method << 8) | flags) % 31 == 0;
}

} // namespace

struct ContentDecoder::Stream {
    z_stream z{};
    bool open = false;
    ~Stream()
    {
        if (open)
            inflateEnd(&z);
    }
};

std::unique_ptr<ContentDecoder> ContentDecoder::forEncoding(QByteArrayView contentEncoding)
{
    const QByteArray name = contentEncoding.trimmed().toByteArray().toLower();
    if (name == "gzip" || name == "x-gzip")
        return std::unique_ptr<ContentDecoder>(new ContentDecoder(Format::Gzip));
    if (name == "deflate")
        return std::unique_ptr<ContentDecoder>(new ContentDecoder(Format::Deflate));
    return nullptr;
}

ContentDecoder::ContentDecoder(Format format)
    : m_format(format)
    , m_stream(std::make_unique<Stream>())
{
}

ContentDecoder::~ContentDecoder() = default;

void ContentDecoder::setInflationBound(qint64 floor, qint64 ratio)
{
    m_boundFloor = floor;
    m_boundRatio = ratio;
}

void ContentDecoder::feed(QByteArrayView compressed)
{
    if (compressed.isEmpty() || failed())
        return;
    // After a gzip member's end another may follow; after a deflate stream's, nothing.
    if (m_ended && m_format != Format::Gzip) {
        m_error = QStringLiteral("compressed body has bytes after its end");
        return;
    }
    m_input.append(compressed.data(), compressed.size());
}

// Opens the stream once its first bytes say which form a deflate body takes.
bool ContentDecoder::begin()
{
    const qsizetype held = m_input.size() - m_consumed;
    int windowBits = 16 + MAX_WBITS; // gzip's wrapping
    if (m_format == Format::Deflate) {
        if (held < 2)
            return false;
        const auto *first = reinterpret_cast<const unsigned char *>(m_input.constData() + m_consumed);
        windowBits = isZlibHeader(first[0], first[1]) ? MAX_WBITS : -MAX_WBITS;
    } else if (held < 1) {
        return false;
    }
    if (inflateInit2(&m_stream->z, windowBits) != Z_OK) {
        m_error = QStringLiteral("compressed body cannot be decoded: out of memory");
        return false;
    }
    m_stream->open = true;
    m_started = true;
    return true;
}

// After a member's end, with bytes held: true when they start another gzip member, and the
// stream is set for it. Bytes that start none are refused; a lone first byte waits for more.
bool ContentDecoder::nextMember()
{
    const qsizetype held = m_input.size() - m_consumed;
    if (held == 0)
        return false;
    const auto *first = reinterpret_cast<const unsigned char *>(m_input.constData() + m_consumed);
    if (m_format != Format::Gzip || first[0] != 0x1f || (held > 1 && first[1] != 0x8b)) {
        m_error = QStringLiteral("compressed body has bytes after its end");
        return false;
    }
    if (held < 2 || inflateReset(&m_stream->z) != Z_OK)
        return false;
    m_ended = false;
    return true;
}

QByteArray ContentDecoder::take(qint64 maxBytes)
{
    if (failed() || maxBytes <= 0 || (!m_started && !begin()) || (m_ended && !nextMember()))
        return {};
    z_stream &z = m_stream->z;
    QByteArray out(qMin(maxBytes, kMaxCall), Qt::Uninitialized);
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    int result = Z_OK;
    // One call fills the piece or takes all input; a call that only reads a header goes on,
    // and so does one that ends a gzip member with the next one held.
    while (z.avail_out > 0 && m_consumed < m_input.size() && result == Z_OK) {
        const qint64 held = qMin<qint64>(m_input.size() - m_consumed, kMaxCall);
        z.next_in = reinterpret_cast<Bytef *>(m_input.data() + m_consumed);
        z.avail_in = uInt(held);
        result = inflate(&z, Z_NO_FLUSH);
        m_consumed += held - z.avail_in;
        m_in += held - z.avail_in;
        if (result == Z_STREAM_END) {
            m_ended = true;
            if (nextMember())
                result = Z_OK;
        }
    }
    out.resize(out.size() - z.avail_out);
    m_out += out.size();
    if (result != Z_OK && result != Z_BUF_ERROR && result != Z_STREAM_END) {
        m_error = QStringLiteral("compressed body is corrupt: %1")
                      .arg(z.msg ? QString::fromLatin1(z.msg) : QStringLiteral("zlib error %1").arg(result));
    }
    if (m_consumed == m_input.size()) {
        m_input.clear();
        m_consumed = 0;
    } else if (m_consumed > kCompactAt && m_consumed * 2 > m_input.size()) {
        m_input.remove(0, m_consumed);
        m_consumed = 0;
    }
    if (!failed() && m_boundFloor >= 0 && m_out > m_boundFloor && m_out > m_boundRatio * m_in)
        m_error = QStringLiteral("compressed body inflates to more than %1 times its size: refused").arg(m_boundRatio);
    return failed() ? QByteArray() : out;
}
