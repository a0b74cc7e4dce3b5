#pragma once

#include <QSizeF>
#include <QTextOption>

class QFont;
class QString;

/// How much room a wrapped text takes as it is drawn. A line of Han characters is drawn
/// in the Chinese face, whose lines are about a quarter taller than the Latin face's
/// metrics (QFontMetrics of the app's font) say, so a box sized by those metrics cuts
/// the bottom off its last line.
namespace DrawnText {

struct Layout {
    int lines = 0;
    /// The height of the lines laid out, each as tall as the tallest face drawn on it.
    qreal height = 0;
    qreal width = 0;
};

/// @p text wrapped at word boundaries (anywhere inside a longer word) in @p width
/// points, as a word-wrapping label lays it out; line breaks in the text are kept. Emoji
/// are measured in the colour face they are drawn in, as LaidOutText lays them out.
/// @p wrap WordWrap measures a word longer than a line whole, as a painter's bounding
/// rectangle does.
Layout layout(const QString &text, const QFont &font, qreal width,
              QTextOption::WrapMode wrap = QTextOption::WrapAtWordBoundaryOrAnywhere);

/// A line holding every face the font draws with (the Latin face, the Chinese one and the
/// colour emoji): where any text of @p font has its baseline when it is set as such a line.
struct FullLine {
    qreal ascent = 0;
    qreal height = 0;
};
FullLine fullLine(const QFont &font);

/// The largest pixel size from @p largest down to @p smallest at which @p text, drawn in
/// @p font at that size, takes at most @p maxLines lines of @p width within @p height
/// points; @p smallest when none does.
int fittingPixelSize(const QString &text, const QFont &font, qreal width, int maxLines, qreal height, int largest,
                     int smallest);

} // namespace DrawnText
