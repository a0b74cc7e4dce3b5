#pragma once

#include <QSyntaxHighlighter>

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
    /// emoji by default or asked for with the emoji selector, with its joiners, selectors,
    /// skin tones and keycap marks.
    static QList<std::pair<int, int>> emojiRuns(const QString &text);

protected:
    void highlightBlock(const QString &text) override;
};
