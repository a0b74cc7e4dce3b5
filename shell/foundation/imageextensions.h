#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>

// Picture sizing for avatars and post photos. Sizes are in logical pixels.

/// @p image scaled to fill @p size and centre-cropped along the axis that overflows.
/// The same image when it already has that size; the unscaled image when no
/// picture of that size can be made (an empty size or an empty image).
QImage imageByScalingAndCroppingForSize(const QImage &image, const QSize &size);

/// At most @p heightLimit high (180 when it is not above 0) and at most 170 wide;
/// a wider picture is centre-cropped.
QImage imageByScalingToDefaultSizeAccordingToHeight(const QImage &image, float heightLimit);
/// The same with the height limit 180.
QImage imageByScalingToDefaultSize(const QImage &image);

