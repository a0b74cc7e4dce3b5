#pragma once

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QTextOption>

#include <limits>
#include <memory>
#include <vector>

class QFont;
class QPainter;
class QTextLayout;

/// A text laid out in lines as the app draws it, its emoji drawn from pictures.
///
/// Qt 6.4's FreeType engine decodes a colour emoji's PNG bitmap each time a text holding it
/// is shaped (its advances are asked again at every layout) and again each time it is
/// drawn: sixty emoji cost a layout some 6 ms where sixty Han characters cost 0.015 ms. So
/// the emoji of a text are never shaped in the colour face here. Each emoji (a grapheme
/// cluster of ColourEmoji::emojiRuns()) stands in the layout as one character of its
/// line-breaking class (an ideograph's, as emoji break), drawn in a face too small to
/// change its line's height and spaced to the emoji's advance; the emoji's line is made as
/// tall as the colour face makes it, and the emoji is drawn over its place from a picture.
/// The picture and its advance, ascent and descent are made once per emoji, face, size and
/// pixel ratio by laying it out and drawing it once in the colour face (picture()), and
/// kept for the whole process (a bounded cache).
///
/// Laid out so, a text has the lines, widths and heights that Qt gives the same text with
/// ColourEmoji::formats() (Qt's own layout in the colour face): what a row measures
/// is what its label draws.
class LaidOutText
{
public:
    /// How lines are stacked.
    struct Spacing {
        /// The font's leading between two lines, as a painter's text (a label) adds it. Each
        /// line is as tall as its tallest face makes it, rounded up to a whole pixel, as Qt
        /// stacks a text document's lines.
        bool leadingBetweenLines = false;
        /// Lines stop once this height is reached: a measure capped at a height never lays
        /// out what lies below it.
        qreal stopAt = std::numeric_limits<qreal>::infinity();
    };

    LaidOutText();
    /// @p text (cut by the caller: this lays out all it is given) in @p font, each line
    /// @p width wide (a negative or zero width with NoWrap: the natural widths), wrapped and
    /// aligned by @p option; a line break in the text starts a paragraph.
    LaidOutText(const QString &text, const QFont &font, qreal width, const QTextOption &option,
                const Spacing &spacing);
    LaidOutText(LaidOutText &&) noexcept;
    LaidOutText &operator=(LaidOutText &&) noexcept;
    ~LaidOutText();

    /// What was laid out: the text as given.
    const QString &text() const { return m_text; }
    /// The widest line's natural width and the lines' height (the leading between lines
    /// included when asked for).
    QSizeF size() const { return m_size; }
    /// Where the lines' glyphs stand across: from the leftmost line's start to the rightmost
    /// line's end, their alignment in the width included; empty without lines.
    qreal left() const { return m_left; }
    qreal right() const { return m_right; }
    int lineCount() const { return m_lines; }
    /// The first line's ascent (its baseline below the text's top) and height, emoji
    /// included; 0 without lines.
    qreal firstLineAscent() const { return m_firstAscent; }
    qreal firstLineHeight() const { return m_firstHeight; }
    /// Whether the lines stopped at Spacing::stopAt before the text's end.
    bool stopped() const { return m_stopped; }

    /// Draws the lines with their top-left at @p origin in the painter's pen.
    void draw(QPainter *painter, const QPointF &origin) const;

    /// The texts laid out so far in this process, for tests: a label painted again lays
    /// nothing out again.
    static int laidOutCount();
    /// The emoji pictures made so far in this process (each emoji, face, size and ratio once).
    static int picturesMade();
    /// The emoji laid out in the colour face so far in this process (each emoji, face and
    /// size once), for tests: laying out a text again lays out no emoji again.
    static int emojiShaped();

private:
    struct Paragraph;
    QString m_text;
    std::vector<std::unique_ptr<Paragraph>> m_paragraphs;
    QSizeF m_size;
    qreal m_left = 0;
    qreal m_right = 0;
    int m_lines = 0;
    qreal m_firstAscent = 0;
    qreal m_firstHeight = 0;
    bool m_stopped = false;
};
