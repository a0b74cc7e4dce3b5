#include "images.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace Images {

namespace {
const QString kPrefix = QStringLiteral(":/images/");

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
    if (QFile::exists(kPrefix + name) && name.contains(QLatin1Char('.')))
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
    if (path.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid())
            return {};
        const QSize logical = size.isValid() ? size : renderer.defaultSize();
        if (logical.isEmpty())
            return {};
        pixmap = QPixmap(logical * dpr);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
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
