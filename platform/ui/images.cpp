#include "images.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QResource>

#include <cstring>

namespace Images {

namespace {
const QString kPrefix = QStringLiteral(":/images/");
const QString kDrawnPrefix = QStringLiteral(":/drawn/");
/// A side no drawing of the build exceeds (the guide pages are 1136 high).
constexpr int kLargestDrawn = 4096;

/// The picture at @p svgPath as the build drew it (at its own size, one pixel per point),
/// when there is such a drawing and @p size asks for that size: the width and the height,
/// then the premultiplied pixels as the drawing left them (resources/bakeimages.cpp). Read
/// back exactly, the pixmap is the one drawing the SVG here would give, without parsing and
/// drawing it at every start. A drawing stored as it is stays where it lies in the binary: the
/// pixmap reads it there (painting on the pixmap copies it first), so loading it touches no
/// fresh memory. A compressed one is unpacked once, into the buffer the pixmap then keeps.
bool loadDrawn(const QString &svgPath, const QSize &size, QPixmap *pixmap)
{
    const QResource resource(kDrawnPrefix + svgPath.sliced(kPrefix.size()).chopped(4) + QLatin1String(".argb"));
    if (!resource.isValid())
        return false;
    QByteArray unpacked;
    const uchar *bytes = resource.data();
    qint64 length = resource.size();
    if (resource.compressionAlgorithm() != QResource::NoCompression) {
        unpacked = resource.uncompressedData();
        bytes = reinterpret_cast<const uchar *>(unpacked.constData());
        length = unpacked.size();
    }
    quint32 header[2] = {0, 0};
    if (!bytes || length < qint64(sizeof header))
        return false;
    std::memcpy(header, bytes, sizeof header);
    const QSize drawn{int(header[0]), int(header[1])};
    if (drawn.isEmpty() || drawn.width() > kLargestDrawn || drawn.height() > kLargestDrawn
        || length != qint64(sizeof header) + qint64(drawn.width()) * drawn.height() * 4)
        return false;
    if (size.isValid() && size != drawn)
        return false;
    const uchar *pixels = bytes + sizeof header;
    const qsizetype stride = qsizetype(drawn.width()) * 4;
    constexpr auto format = QImage::Format_ARGB32_Premultiplied;
    QImage image;
    if (reinterpret_cast<quintptr>(pixels) % alignof(quint32) != 0) {
        // Rows must start on a pixel's boundary; the resource compiler does not promise one.
        image = QImage(drawn, format);
        if (image.isNull())
            return false;
        for (int y = 0; y < drawn.height(); ++y, pixels += stride)
            std::memcpy(image.scanLine(y), pixels, size_t(stride));
    } else if (unpacked.isNull()) {
        // Read-only: the image copies itself before anything paints on it.
        image = QImage(pixels, drawn.width(), drawn.height(), stride, format);
    } else {
        auto *keep = new QByteArray(std::move(unpacked));
        image = QImage(
            const_cast<uchar *>(pixels), drawn.width(), drawn.height(), stride, format,
            [](void *buffer) { delete static_cast<QByteArray *>(buffer); }, keep);
    }
    // As drawn here, an opaque picture stays in the premultiplied format.
    *pixmap = QPixmap::fromImage(std::move(image), Qt::NoOpaqueDetection);
    return !pixmap->isNull();
}

QString baseName(const QString &name)
{
    for (const auto *ext : {".png", ".svg", ".jpg"})
        if (name.endsWith(QLatin1String(ext), Qt::CaseInsensitive))
            return name.chopped(4);
    return name;
}
} // namespace

QString resourcePath(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return {};
    // A name without an extension never names a file itself: not looked up in the resources,
    // as each icon of the first frame would otherwise be once more.
    if (name.contains(QLatin1Char('.')) && QFile::exists(kPrefix + name))
        return kPrefix + name;
    const QString base = baseName(name);
    for (const auto *ext : {".png", ".svg", ".jpg"}) {
        const QString path = kPrefix + base + QLatin1String(ext);
        if (QFile::exists(path))
            return path;
    }
    return {};
}

bool exists(const QString &name)
{
    return !resourcePath(name).isEmpty();
}

QImage drawSvg(const QString &path, const QSize &size, qreal dpr)
{
    // Through Qt's SVG image plugin, loaded on the first picture the build did not draw:
    // the app then does not load the SVG library at every start.
    QImageReader reader(path, "svg");
    const QSize logical = size.isValid() ? size : reader.size();
    if (logical.isEmpty())
        return {};
    reader.setScaledSize(logical * dpr);
    return reader.read();
}

QPixmap named(const QString &name, const QSize &size)
{
    const QString path = resourcePath(name);
    if (path.isEmpty())
        return {};
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    const QString key = QStringLiteral("%1@%2x%3@%4").arg(path).arg(size.width()).arg(size.height()).arg(dpr);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    if (dpr == 1.0 && path.endsWith(QLatin1String(".svg")) && loadDrawn(path, size, &pixmap)) {
        QPixmapCache::insert(key, pixmap);
        return pixmap;
    }
    if (path.endsWith(QLatin1String(".svg"))) {
        const QImage image = drawSvg(path, size, dpr);
        if (image.isNull())
            return {};
        pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(dpr);
    } else {
        if (!pixmap.load(path))
            return {};
        if (size.isValid())
            pixmap = pixmap.scaled(size * dpr, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(dpr);
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon icon(const QString &name)
{
    // A null pixmap (no such image) gives a null icon.
    return QIcon(named(name));
}

QPixmap circular(const QImage &image, int side)
{
    QPixmap out(side, side);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(0, 0, side, side);
    p.setClipPath(clip);
    p.drawImage(QRect(0, 0, side, side), image);
    return out;
}

} // namespace Images
