#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

/// What a widget draws, read back for the colours of its text: the darkest grey of the
/// strokes of grey text on white is the text's own grey, wherever the glyphs fall.
namespace DrawnColours {

/// The darkest grey value (0 to 255) in @p area of @p image.
inline int darkestIn(const QImage &image, const QRect &area)
{
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

/// The darkest grey value (0 to 255) drawn in @p area of @p widget (its whole rect when null).
inline int darkestGrey(QWidget *widget, QRect area = {})
{
    const QImage image = widget->grab(area.isNull() ? widget->rect() : area).toImage();
    return darkestIn(image, image.rect());
}

/// The pixels of @p widget (in @p area, its whole rect when null) that are clearly not grey
/// (a colour emoji's yellow).
inline int colouredPixels(QWidget *widget, QRect area = {})
{
    const QImage image = widget->grab(area.isNull() ? widget->rect() : area).toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qGreen(p)) > 40 || std::abs(qGreen(p) - qBlue(p)) > 40)
                ++count;
        }
    return count;
}

} // namespace DrawnColours
