#include "drawntext.h"

#include "colouremoji.h"
#include "laidouttext.h"

#include <QFont>
#include <QHash>
#include <QString>
#include <QTextLayout>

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
