#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

/// Inflates a reply body sent gzip- or deflate-encoded, piece by piece as it arrives.
///
/// Compressed bytes are fed as they come and held; decoded bytes are taken in pieces of a
/// size the caller chooses, so a body that inflates a thousandfold (a "bomb") never has
/// more than one piece decoded ahead of what its reader took. "deflate" is read both
/// zlib-wrapped and raw, as services send either; a gzip body may be several members one
/// after another, and is all of them.
class ContentDecoder final
{
public:
    /// What "Accept-Encoding" offers: the encodings this decoder reads.
    static constexpr const char *kAcceptEncoding = "gzip, deflate";

    /// A decoder for a "Content-Encoding" value, or none for "identity", an empty value and
    /// encodings it does not read (those bodies are passed on as they are).
    static std::unique_ptr<ContentDecoder> forEncoding(QByteArrayView contentEncoding);

    ~ContentDecoder();
    ContentDecoder(const ContentDecoder &) = delete;
    ContentDecoder &operator=(const ContentDecoder &) = delete;

    /// Holds @p compressed for decoding.
    void feed(QByteArrayView compressed);
    /// At most @p maxBytes decoded bytes (more than zero); empty when everything fed so far
    /// is decoded, when the body ended or when it is corrupt.
    QByteArray take(qint64 maxBytes);
    /// Refuses the body, as failed, once more than @p floor bytes are decoded and they are
    /// more than @p ratio times the compressed bytes they came from: a bomb, for a reader
    /// that stops at no cap of its own.
    void setInflationBound(qint64 floor, qint64 ratio);
    /// Whether the compressed body is corrupt (data that is not of its encoding, or bytes
    /// after its end) or inflates past the bound.
    bool failed() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    /// Whether the body is whole: its compressed stream reached its end, or no byte came
    /// at all (an empty body). A body cut short is not.
    bool isWhole() const { return m_ended || (!m_started && m_input.isEmpty()); }

private:
    enum class Format { Gzip, Deflate };
    struct Stream;

    explicit ContentDecoder(Format format);
    bool begin();
    bool nextMember();

    Format m_format;
    std::unique_ptr<Stream> m_stream;
    QByteArray m_input;
    qsizetype m_consumed = 0;
    bool m_started = false;
    bool m_ended = false;
    qint64 m_in = 0;  // compressed bytes decoded so far
    qint64 m_out = 0; // bytes they gave
    qint64 m_boundFloor = -1;
    qint64 m_boundRatio = 0;
    QString m_error;
};
