#include "testpictures.h"

#include "testservice.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QMutex>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

/// The entropy-coded bits of a JPEG scan, first bit highest, with the zero byte a 0xff byte
/// must be followed by.
class ScanBits
{
public:
    void put(quint32 bits, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            putBit(int(bits >> i) & 1);
    }
    /// @p count zero bits, whole bytes at once.
    void putZeros(qint64 count)
    {
        for (; count > 0 && m_used != 0; --count)
            putBit(0);
        m_bytes.append(qsizetype(count / 8), '\0');
        put(0, int(count % 8));
    }
    /// The bits, the last byte filled with ones.
    QByteArray finished()
    {
        while (m_used != 0)
            putBit(1);
        return m_bytes;
    }

private:
    void putBit(int bit)
    {
        m_byte = quint8(m_byte << 1 | bit);
        if (++m_used < 8)
            return;
        m_bytes.append(char(m_byte));
        if (m_byte == 0xff)
            m_bytes.append('\0');
        m_byte = 0;
        m_used = 0;
    }

    QByteArray m_bytes;
    quint8 m_byte = 0;
    int m_used = 0;
};

QByteArray bigEndian16(int value)
{
    const char bytes[2] = {char(value >> 8), char(value & 0xff)};
    return QByteArray(bytes, 2);
}

void appendSegment(QByteArray &jpeg, quint8 marker, const QByteArray &body)
{
    jpeg.append(char(0xff));
    jpeg.append(char(marker));
    jpeg += bigEndian16(int(body.size()) + 2);
    jpeg += body;
}


} // namespace

QByteArray flatJpeg(const QSize &size, const QColor &colour)
{
    // One DC table for every category of difference (the usual chrominance one), and an AC
    // table of one code, "00", for the end of a block: a block whose colour did not change
    // since the block before is four zero bits.
    static const QByteArray dcCounts("\0\3\1\1\1\1\1\1\1\1\1\0\0\0\0\0", 16);
    static const QByteArray dcValues("\0\1\2\3\4\5\6\7\10\11\12\13", 12);
    const auto dcCode = [](int category, quint32 *code, int *length) {
        // Canonical codes: three of length 2, then one each of lengths 3 to 11.
        *length = category < 3 ? 2 : category;
        *code = category < 3 ? quint32(category) : (1u << category) - 2;
    };

    // A flat block's only coefficient, with every quantiser 1, is eight times its level
    // shifted about 128; each component's first block gives it, the others repeat it.
    const double r = colour.red(), g = colour.green(), b = colour.blue();
    const auto level = [](double v) { return 8 * (std::clamp(int(std::lround(v)), 0, 255) - 128); };
    const int dc[3] = {level(0.299 * r + 0.587 * g + 0.114 * b), level(128 - 0.168736 * r - 0.331264 * g + 0.5 * b),
                       level(128 + 0.5 * r - 0.418688 * g - 0.081312 * b)};
    ScanBits scan;
    // The first unit: four luma blocks, then one block of each colour plane.
    for (int block = 0; block < 6; ++block) {
        const int difference = block == 0 ? dc[0] : block < 4 ? 0 : dc[block - 3];
        const int magnitude = std::abs(difference);
        int category = 0;
        while ((magnitude >> category) != 0)
            ++category;
        quint32 code = 0;
        int length = 0;
        dcCode(category, &code, &length);
        scan.put(code, length);
        if (category > 0)
            scan.put(quint32(difference > 0 ? difference : difference + (1 << category) - 1), category);
        scan.put(0, 2); // end of block
    }
    const qint64 units = qint64((size.width() + 15) / 16) * ((size.height() + 15) / 16);
    scan.putZeros((units - 1) * 6 * 4);

    QByteArray jpeg("\xff\xd8", 2);
    appendSegment(jpeg, 0xe0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    appendSegment(jpeg, 0xdb, QByteArray(1, '\0') + QByteArray(64, '\1'));
    appendSegment(jpeg, 0xc0,
                  QByteArray(1, 8) + bigEndian16(size.height()) + bigEndian16(size.width())
                      + QByteArray("\3\1\x22\0\2\x11\0\3\x11\0", 10));
    appendSegment(jpeg, 0xc4, QByteArray(1, '\0') + dcCounts + dcValues + QByteArray(1, 0x10)
                                  + QByteArray("\0\1\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16) + QByteArray(1, '\0'));
    appendSegment(jpeg, 0xda, QByteArray("\3\1\0\2\0\3\0\0\x3f\0", 10));
    jpeg += scan.finished();
    jpeg += QByteArray("\xff\xd9", 2);
    return jpeg;
}

QByteArray withExifOrientation(const QByteArray &jpeg, int orientation)
{
    // A big-endian TIFF header and one directory of one entry: the orientation, a short.
    QByteArray exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 24);
    exif += bigEndian16(orientation) + QByteArray(6, '\0');
    QByteArray marked = jpeg.left(2); // the start of image
    appendSegment(marked, 0xe1, exif);
    return marked + jpeg.mid(2);
}

QByteArray progressiveJpeg(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return progressiveJpeg(image);
}

QByteArray progressiveJpeg(const QImage &image, int quality)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.setQuality(quality);
    writer.write(image);
    return jpeg;
}

QByteArray withScans(const QByteArray &progressive, int scans)
{
    // Each scan: its start-of-scan segment, then coded data up to the next marker other
    // than a restart (a 0xff in coded data is followed by a zero).
    const auto *bytes = reinterpret_cast<const unsigned char *>(progressive.constData());
    const qsizetype size = progressive.size();
    QList<QPair<qsizetype, qsizetype>> found; // start, end
    qsizetype at = 2;
    while (at + 4 <= size && bytes[at] == 0xff && bytes[at + 1] != 0xd9) {
        const qsizetype segmentEnd = at + 2 + ((bytes[at + 2] << 8) | bytes[at + 3]);
        if (bytes[at + 1] != 0xda) {
            at = segmentEnd;
            continue;
        }
        qsizetype end = segmentEnd;
        while (end + 1 < size && !(bytes[end] == 0xff && bytes[end + 1] != 0 && (bytes[end + 1] < 0xd0 || bytes[end + 1] > 0xd7)))
            ++end;
        found.append({at, end});
        at = end;
    }
    if (found.isEmpty() || scans < found.size())
        return {};
    // The first scan (the DC coefficients, coarse) again and again right after itself:
    // each repeat decodes to the same values, so the picture stays as it was.
    const QByteArray first = progressive.mid(found.first().first, found.first().second - found.first().first);
    QByteArray repeated;
    repeated.reserve(first.size() * (scans - found.size()));
    for (qsizetype i = found.size(); i < scans; ++i)
        repeated += first;
    return progressive.left(found.first().second) + repeated + progressive.mid(found.first().second);
}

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
