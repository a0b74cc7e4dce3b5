/*
 * Resizes pictures by drawing them onto a new transparent image. The default-size functions only
 * work out a target size and leave the scaling and cropping to the first one.
 */
#include "imageextensions.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

QImage imageByScalingAndCroppingForSize(const QImage &image, const QSize &size)
{
    const QSizeF source = image.deviceIndependentSize();
    if (source == QSizeF(size))
        return image;
    if (image.isNull() || source.isEmpty() || size.isEmpty())
        return image;

    // The larger factor covers both axes: 200x100 into 100x100 gives 0.5 and 1, so the picture
    // stays 200 wide and is drawn from x = -50, losing 50 on each side.
    const double widthFactor = size.width() / source.width();
    const double heightFactor = size.height() / source.height();
    const double scale = std::max(widthFactor, heightFactor);
    const QSizeF scaled = source * scale;
    QPointF origin(0, 0);
    if (widthFactor > heightFactor)
        origin.setY((size.height() - scaled.height()) / 2);
    else if (widthFactor < heightFactor)
        origin.setX((size.width() - scaled.width()) / 2);

    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return image;
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(origin, scaled), image);
    painter.end();
    return result;
}

QImage imageByScalingToDefaultSizeAccordingToHeight(const QImage &image, float heightLimit)
{
    const QSizeF source = image.deviceIndependentSize();
    if (source.isEmpty())
        return image;
    const double limit = heightLimit > 0 ? double(heightLimit) : 180.0;
    double width = source.width();
    double height = source.height();
    if (height > limit) {
        width = width * limit / height;
        height = limit;
    }
    // The cap comes after the height step and leaves the height alone, so the crop takes the rest:
    // 400x360 becomes 200x180, then 170x180 with 15 cut from each side.
    width = std::min(width, 170.0);
    return imageByScalingAndCroppingForSize(image, QSize(int(std::lround(width)), int(std::lround(height))));
}

QImage imageByScalingToDefaultSize(const QImage &image)
{
    return imageByScalingToDefaultSizeAccordingToHeight(image, 180);
}

