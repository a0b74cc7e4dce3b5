/*
 * Lays out the image above the title and leaves the drawing to the base class. Both rectangles
 * come from the same stack calculation, so image and title stay in step as long as both overrides
 * keep using it.
 */
#include "customizedbutton.h"

#include <QFontMetrics>

namespace {
/// Image and title stacked with the gap between them, the pair centred in @p content.
struct Stack {
    QSize image;
    QSize title;
    int top;
};

Stack stackIn(const QRect &content, const QPixmap &image, const QString &text, const QFont &font)
{
    // Sizes are in device-independent units: an 80-pixel-high pixmap with ratio 2 counts as 40.
    const QSize imageSize = image.isNull() ? QSize() : image.deviceIndependentSize().toSize();
    const QFontMetrics fm(font);
    const QSize titleSize(fm.horizontalAdvance(text), fm.height());
    const int total = imageSize.height() + CustomizedButton::kGap + titleSize.height();
    // In a content height of 80, a 40-high image and 14-high title total 60, so the image starts
    // at 10 and the title at 56.
    return {imageSize, titleSize, content.top() + (content.height() - total) / 2};
}
} // namespace

QRect CustomizedButton::imageRectForContentRect(const QRect &content) const
{
    const Stack s = stackIn(content, image(), text(), font());
    return {content.left() + (content.width() - s.image.width()) / 2, s.top, s.image.width(), s.image.height()};
}

QRect CustomizedButton::titleRectForContentRect(const QRect &content) const
{
    const Stack s = stackIn(content, image(), text(), font());
    return {content.left(), s.top + s.image.height() + kGap, content.width(), s.title.height()};
}

#include "moc_customizedbutton.cpp"
