#include "drawntext.h"

#include "laidouttext.h"

#include <QFont>
#include <QString>

#include <cmath>

namespace DrawnText {

Layout layout(const QString &text, const QFont &font, qreal width, QTextOption::WrapMode wrap)
{
    QTextOption option;
    option.setWrapMode(wrap);
    // One layout per paragraph, as a label lays out a text with line breaks; each line as
    // tall as the tallest face drawn on it (rounded up, as drawn).
    const LaidOutText lines(text, font, width, option, {});
    return {lines.lineCount(), lines.size().height(), lines.size().width()};
}

int fittingPixelSize(const QString &text, const QFont &font, qreal width, int maxLines, qreal height, int largest,
                     int smallest)
{
    QFont sized = font;
    for (int size = largest; size > smallest; --size) {
        sized.setPixelSize(size);
        const Layout drawn = layout(text, sized, width);
        if (drawn.lines <= maxLines && drawn.height <= height)
            return size;
    }
    return smallest;
}

} // namespace DrawnText
