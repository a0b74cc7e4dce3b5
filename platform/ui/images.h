#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

/// Named images from the app's resources (":/images/<name>").
///
/// A name may come with or without ".png"; an SVG of the same base name is
/// used when there is no PNG. A missing image gives a null pixmap, never a
/// failure, so a screen with a missing picture still shows.
namespace Images {

/// The resource path of @p name, or an empty string when there is no such image.
QString resourcePath(const QString &name);
bool exists(const QString &name);
/// The image at its natural size (SVGs at their default size, or @p size when given).
QPixmap named(const QString &name, const QSize &size = {});
QIcon icon(const QString &name);
/// The SVG at @p path drawn at @p size points (its default size when not valid), @p dpr
/// pixels per point, on transparency; null when it cannot be read.
QImage drawSvg(const QString &path, const QSize &size, qreal dpr = 1.0);
/// @p image drawn into a circle @p side pixels across (transparent outside it).
QPixmap circular(const QImage &image, int side);

} // namespace Images
