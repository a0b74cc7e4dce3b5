#pragma once

#include <QColor>

class QLineEdit;

/// How the app's one-line text fields look, in one place: a prompt is drawn in the
/// light grey of a placeholder, never in the colour of typed text, and emoji in the
/// colour face, as the labels draw them.
namespace TextFieldLook {

/// The placeholder colour the text fields and the placeholder text views share.
QColor placeholderColour();
/// Gives @p field the placeholder colour (it holds whatever style sheet the field has)
/// and colour emoji (ColourEmoji::keepInField()).
void apply(QLineEdit *field);
/// Draws @p field's text on the baseline on which a label of the same frame, font and
/// alignment draws a Chinese line, ending at the frame's right edge: for a field in a row
/// of Chinese titles and labels. Left alone, a line edit raises a line drawn in a taller
/// face than its font's first one (a Han line) by the difference of their ascents, and
/// keeps its text a few points inside its right edge. Kept as the text changes.
void alignLikeLabels(QLineEdit *field);

} // namespace TextFieldLook
