/*
 * Compresses test data with zlib, either a whole buffer in one call or a run of zeros fed from one
 * small block. Each call sets up a stream and ends it, and gives an empty array when the set-up
 * fails.
 */
#include "compression.h"

#include <zlib.h>

QByteArray compressed(const QByteArray &plain, Wrap wrap)
{
    z_stream z{};
    // zlib reads the wrapper from the window bits: 16 added means gzip, a negative value means raw
    // deflate.
    const int windowBits = wrap == Wrap::Gzip ? 16 + MAX_WBITS : wrap == Wrap::Zlib ? MAX_WBITS : -MAX_WBITS;
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // The bound is a worst case, so a single finishing call fits; total_out then gives the real
    // length.
    QByteArray out(qsizetype(deflateBound(&z, uLong(plain.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

QByteArray gzippedZeros(qint64 count)
{
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    static const QByteArray zeros(64 * 1024, '\0');
    QByteArray out;
    char buffer[16 * 1024];
    qint64 left = count;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        const qint64 piece = qMin<qint64>(left, zeros.size());
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        z.avail_in = uInt(piece);
        left -= piece;
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = sizeof buffer;
            // A count of 100,000 goes in as 65,536 bytes unflushed, then 34,464 with Z_FINISH.
            result = deflate(&z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}
