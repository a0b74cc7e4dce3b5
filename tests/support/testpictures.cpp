#include "testpictures.h"

#include "testservice.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QtEndian>

#include <zlib.h>

#include <vector>

namespace TestPictures {

namespace {

/// Raw deflate of @p rows rows of @p row, ended by @p flush: Z_FULL_FLUSH leaves no
/// reference to earlier data, so the pieces can be joined in one stream.
QByteArray deflated(const QByteArray &row, int rows, int flush)
{
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out;
    std::vector<Bytef> chunk(1 << 16);
    for (int i = 0; i < rows; ++i) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
        stream.avail_in = uInt(row.size());
        const int mode = i + 1 == rows ? flush : Z_NO_FLUSH;
        do {
            stream.next_out = chunk.data();
            stream.avail_out = uInt(chunk.size());
            deflate(&stream, mode);
            out.append(reinterpret_cast<const char *>(chunk.data()), qsizetype(chunk.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    png.append(4, '\0');
    qToBigEndian(quint32(data.size()), png.data() + png.size() - 4);
    const QByteArray body = QByteArray(type, 4) + data;
    png += body;
    png.append(4, '\0');
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
                 png.data() + png.size() - 4);
}

} // namespace

QByteArray flatPng(const QSize &size, const QColor &colour)
{
    const qsizetype rowBytes = 1 + 3 * qsizetype(size.width()); // filter byte, then RGB
    // The rows after the first: "up" filter, no change, for each width and height asked.
    struct Rest {
        QByteArray deflated;
        uLong adler;
        qint64 length;
    };
    static QMutex mutex;
    static QHash<quint64, Rest> rests;
    const quint64 key = quint64(size.width()) << 32 | quint32(size.height());
    Rest rest;
    {
        const QMutexLocker lock(&mutex);
        if (!rests.contains(key)) {
            QByteArray up(rowBytes, '\0');
            up[0] = 2;
            uLong adler = adler32(0, nullptr, 0);
            for (int i = 1; i < size.height(); ++i)
                adler = adler32(adler, reinterpret_cast<const Bytef *>(up.constData()), uInt(up.size()));
            rests.insert(key, {deflated(up, size.height() - 1, Z_FINISH), adler, qint64(rowBytes) * (size.height() - 1)});
        }
        rest = rests.value(key);
    }
    QByteArray first(rowBytes, '\0');
    for (int x = 0; x < size.width(); ++x) {
        first[1 + 3 * x] = char(colour.red());
        first[2 + 3 * x] = char(colour.green());
        first[3 + 3 * x] = char(colour.blue());
    }
    const uLong firstAdler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(first.constData()), uInt(first.size()));
    QByteArray idat("\x78\x9c", 2); // zlib header: deflate, 32 KiB window, default level
    idat += deflated(first, 1, Z_FULL_FLUSH) + rest.deflated;
    idat.append(4, '\0');
    qToBigEndian(quint32(adler32_combine(firstAdler, rest.adler, z_off_t(rest.length))), idat.data() + idat.size() - 4);

    QByteArray header(13, '\0');
    qToBigEndian(quint32(size.width()), header.data());
    qToBigEndian(quint32(size.height()), header.data() + 4);
    header[8] = 8; // bits a channel
    header[9] = 2; // RGB
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", idat);
    appendChunk(png, "IEND", {});
    return png;
}

const QByteArray &largePng()
{
    static const QByteArray data = [] {
        QImage image(4096, 4096, QImage::Format_RGB32);
        image.fill(QColor(0x20, 0xc1, 0xd7));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }();
    return data;
}

const QByteArray &costlySvg()
{
    static const QByteArray data = [] {
        QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4000" height="4000" viewBox="0 0 4000 4000">)"
                         R"(<defs><filter id="b"><feGaussianBlur stdDeviation="40"/></filter></defs>)";
        for (int i = 0; i < 4000; ++i)
            svg += QStringLiteral(R"svg(<circle cx="%1" cy="%2" r="900" fill="#%3" fill-opacity="0.5" filter="url(#b)"/>)svg")
                       .arg(i * 37 % 4000)
                       .arg(i * 53 % 4000)
                       .arg(i * 2654435761u % 0xffffff, 6, 16, QLatin1Char('0'))
                       .toUtf8();
        return svg + "</svg>";
    }();
    return data;
}

void serve(TestService &service)
{
    service.setPathReply(kLargePngPath, TestService::Reply::text(largePng(), "image/png"));
    service.setPathReply(kCostlySvgPath, TestService::Reply::text(costlySvg(), "image/svg+xml"));
}

} // namespace TestPictures
