#include "photoreader.h"

#include "platform/ui/imageloader.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <functional>

namespace PhotoReader {

namespace {

/// A picture file whose reads fail once nobody wants its picture: a decode under way
/// (an 8000 x 8000 PNG takes most of a second) then ends at its next read.
class StoppableFile final : public QFile
{
public:
    StoppableFile(const QString &path, const std::atomic_bool &wanted)
        : QFile(path)
        , m_wanted(wanted)
    {
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        return m_wanted ? QFile::readData(data, maxSize) : -1;
    }

private:
    const std::atomic_bool &m_wanted;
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
    StoppableFile file(path, wanted);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QSize declared = reader.size();
    if (!takes(declared))
        return {};
    const QSize size = scaled(declared, reader.format());
    if (size != declared)
        reader.setScaledSize(size);
    return reader.read();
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
