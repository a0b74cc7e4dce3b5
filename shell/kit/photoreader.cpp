#include "photoreader.h"

#include "platform/ui/imageloader.h"
#include "platform/ui/jpegscans.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include <unistd.h>

namespace PhotoReader {

namespace {

/// A picture file whose reads fail once nobody wants its picture, or once a JPEG has
/// begun more scans than a picker takes: a decode under way (an 8000 x 8000 PNG takes
/// most of a second) then ends at its next read.
class PictureFile final : public QFile
{
public:
    /// @p maxScans: the scans a JPEG may begin before its reads fail.
    PictureFile(const QString &path, const std::atomic_bool &wanted, int maxScans = kMaxScans)
        : QFile(path)
        , m_wanted(wanted)
        , m_maxScans(maxScans)
    {
    }

    /// Whether the file was cut off for holding too many scans: what was decoded of it is
    /// no picture of it.
    bool tooManyScans() const { return m_scans.count() > m_maxScans; }

    /// Counts the scans of the whole file before any decode reads it, where its bytes are
    /// all there (no pipe): a count over them takes milliseconds, where a decode cut off at
    /// the bound would first make every pass the bound allows. False when the file holds too
    /// many, or nobody wants its picture any more.
    bool scansWithinBound()
    {
        // Only a JPEG has scans: any other picture is not read twice.
        unsigned char start[2] = {};
        if (!isSequential() && ::pread(handle(), start, sizeof start, 0) == sizeof start && start[0] == 0xff
            && start[1] == 0xd8)
            countUpTo(size());
        return m_wanted && !tooManyScans();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (!m_wanted || tooManyScans())
            return -1;
        // A reader goes back over bytes it has had (the format's peek, the header read
        // again): only bytes past those counted already are counted, in the file's order.
        const qint64 at = isSequential() ? m_counted : qint64(::lseek(handle(), 0, SEEK_CUR));
        const qint64 read = QFile::readData(data, maxSize);
        if (read <= 0)
            return read;
        if (at < 0 || !countUpTo(at))
            return -1;
        if (at + read > m_counted) {
            m_scans.feed(data + (m_counted - at), at + read - m_counted);
            m_counted = at + read;
        }
        return tooManyScans() ? -1 : read;
    }

private:
    /// Counts the bytes before @p offset that no read has brought yet: no reader skips
    /// ahead, but if one did its bytes would still be counted. False when the count stopped
    /// short: the file ended, held too many scans or is no longer wanted.
    bool countUpTo(qint64 offset)
    {
        char chunk[64 * 1024];
        while (m_counted < offset && m_wanted && !tooManyScans()) {
            const ssize_t got = ::pread(handle(), chunk, size_t(std::min<qint64>(sizeof chunk, offset - m_counted)), m_counted);
            if (got <= 0)
                return false;
            m_scans.feed(chunk, got);
            m_counted += got;
        }
        return m_counted >= offset;
    }

    const std::atomic_bool &m_wanted;
    const int m_maxScans;
    JpegScans m_scans;
    qint64 m_counted = 0; // bytes fed to m_scans, from the file's start
};

qint64 pixelsOf(const QSize &size)
{
    return qint64(size.width()) * size.height();
}

/// The JPEG decoder's output at @p eighths / 8 of @p declared: rounded up.
QSize jpegStep(const QSize &declared, int eighths)
{
    return QSize(int((qint64(declared.width()) * eighths + 7) / 8), int((qint64(declared.height()) * eighths + 7) / 8));
}

/// The picture at @p path, upright, at the size @p scaled gives for its declared size and
/// format; null for a file a picker does not take.
QImage read(const QString &path, const std::atomic_bool &wanted,
            const std::function<QSize(const QSize &declared, const QByteArray &format)> &scaled)
{
    PictureFile file(path, wanted);
    if (!file.open(QIODevice::ReadOnly) || !file.scansWithinBound())
        return {};
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QSize declared = reader.size();
    if (!takes(declared))
        return {};
    const QSize size = scaled(declared, reader.format());
    if (size != declared)
        reader.setScaledSize(size);
    QImage image = reader.read();
    // Cut off mid-decode, the reader still gives what it had: it is not the picture.
    return file.tooManyScans() || !wanted ? QImage() : image;
}

} // namespace

bool takes(const QSize &declared)
{
    return declared.isValid() && !declared.isEmpty() && pixelsOf(declared) <= kMaxPixels;
}

QSize boundedSize(const QSize &declared, const QByteArray &format)
{
    const qint64 pixels = pixelsOf(declared);
    if (pixels <= ImageLoader::kMaxPixels)
        return declared;
    if (format == "jpeg") {
        // Asked for a size, the decoder takes the smallest step covering it, and a step
        // beyond the bound is refused whole: the largest step within it is asked for
        // exactly, rounded down, so that it is the one decoded.
        for (int eighths = 7; eighths >= 1; --eighths) {
            if (pixelsOf(jpegStep(declared, eighths)) <= ImageLoader::kMaxPixels)
                return QSize(std::max(1, declared.width() * eighths / 8), std::max(1, declared.height() * eighths / 8));
        }
    }
    const double scale = std::sqrt(double(ImageLoader::kMaxPixels) / double(pixels));
    return QSize(std::max(1, int(declared.width() * scale)), std::max(1, int(declared.height() * scale)));
}

bool isPicture(const QString &path, const std::atomic_bool &wanted)
{
    // The header ends before the first scan, but a read brings more: scans are what a
    // decode is refused for, never the header of a picture whose cell says it is there.
    PictureFile file(path, wanted, std::numeric_limits<int>::max());
    return file.open(QIODevice::ReadOnly) && takes(QImageReader(&file).size());
}

QImage photo(const QString &path, const std::atomic_bool &wanted)
{
    return read(path, wanted, &boundedSize);
}

QImage thumbnail(const QString &path, int side, const std::atomic_bool &wanted)
{
    const QImage image = read(path, wanted, [side](const QSize &declared, const QByteArray &) {
        return declared.scaled(side, side, Qt::KeepAspectRatioByExpanding);
    });
    if (image.isNull())
        return {};
    const int shortest = std::min(image.width(), image.height());
    return image.copy((image.width() - shortest) / 2, (image.height() - shortest) / 2, shortest, shortest)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace PhotoReader
