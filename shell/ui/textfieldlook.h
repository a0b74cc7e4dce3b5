#pragma once

#include <QColor>

class QLineEdit;

/// How the app's one-line text fields look, in one place: a prompt is drawn in the
/// light grey of a placeholder, never in the colour of typed text, and emoji in the
/// colour face, as the labels draw them. The prompt, typed text and the caret share one
/// baseline, where a label of the same frame and font draws a Chinese line, whatever the
/// text holds: typed text starts where the prompt stood, and the caret of an empty field
/// stands just left of the prompt, on its line, not over its first character.
namespace TextFieldLook {

/// The placeholder colour the text fields and the placeholder text views share.
QColor placeholderColour();
/// Gives @p field the look: the placeholder grey (it holds whatever style sheet the field
/// has), the one baseline, and colour emoji (ColourEmoji::keepInField()). Kept as the
/// text, prompt, font or size change; margins the field's owner sets are kept beside it.
void apply(QLineEdit *field);
/// Ends @p field's text at the frame's right edge, where the labels of its row end theirs:
/// for a field in a row of titles and labels. Left alone, a line edit keeps its text a few
/// points inside its right edge.
void alignLikeLabels(QLineEdit *field);

} // namespace TextFieldLook
