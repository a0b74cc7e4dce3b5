#pragma once

#include <QSyntaxHighlighter>
#include <QTextLayout>

class QLineEdit;
class QTextDocument;

/// Draws the emoji of a text document in the colour emoji face. The Latin face comes first
/// in the app's families, and it has outline shapes of its own for the faces and many symbols,
/// so without this an emoji typed into a text view shows as a monochrome outline. Only the
/// formats change: the text stays as typed.
class ColourEmoji final : public QSyntaxHighlighter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColourEmoji)
public:
    explicit ColourEmoji(QTextDocument *document);
    ~ColourEmoji() override;

    /// The runs of @p text (start, length) that are emoji: a pictograph, a symbol shown as
    /// emoji by default or asked for with the emoji selector, a face, heart or weather symbol
    /// written bare (not asked for as text), with its joiners, selectors, skin tones and
    /// keycap marks.
    static QList<std::pair<int, int>> emojiRuns(const QString &text);
    /// The formats that draw the emoji runs of @p text in the colour face, for a text
    /// layout of its own (a label, a measure): none for a text without emoji.
    static QList<QTextLayout::FormatRange> formats(const QString &text);
    /// Draws the emoji of @p field's text in the colour face from now on, as it changes.
    /// A line edit has no formats of its own: they go in as an input method's formats
    /// around the cursor, never while an input method is composing in the field.
    static void keepInField(QLineEdit *field);

protected:
    void highlightBlock(const QString &text) override;
};
