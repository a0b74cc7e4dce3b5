#include "drawntext.h"

#include "colouremoji.h"

#include <QFont>
#include <QHash>
#include <QString>
#include <QTextLayout>

#include <cmath>

namespace DrawnText {

Layout layout(const QString &text, const QFont &font, qreal width, QTextOption::WrapMode wrap)
{
    Layout result;
    QTextOption option;
    option.setWrapMode(wrap);
    // One layout per paragraph, as a label lays out a text with line breaks.
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout lines(paragraph, font);
        lines.setTextOption(option);
        lines.setFormats(ColourEmoji::formats(paragraph));
        lines.beginLayout();
        for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, result.height));
            // A line's height is that of the tallest face drawn on it (rounded up, as drawn).
            result.height += std::ceil(line.height());
            result.width = std::max(result.width, line.naturalTextWidth());
            ++result.lines;
        }
        lines.endLayout();
    }
    return result;
}

FullLine fullLine(const QFont &font)
{
    // Cached by font: every label and field of a font asks, at each paint.
    static QHash<QString, FullLine> known;
    const QString key = font.key();
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    const QString sample = QStringLiteral("Ag国\U0001F600");
    QTextLayout lines(sample, font);
    lines.setFormats(ColourEmoji::formats(sample));
    lines.beginLayout();
    const QTextLine line = lines.createLine();
    lines.endLayout();
    const FullLine full{line.ascent(), line.height()};
    if (known.size() > 64)
        known.clear();
    known.insert(key, full);
    return full;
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
