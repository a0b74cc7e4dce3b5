#pragma once

#include <QColor>

class QLineEdit;

/// How the app's one-line text fields look, in one place: a prompt is drawn in the
/// light grey of a placeholder, never in the colour of typed text.
namespace TextFieldLook {

/// The placeholder colour the text fields and the placeholder text views share.
QColor placeholderColour();
/// Gives @p field the placeholder colour; it holds whatever style sheet the field has.
void apply(QLineEdit *field);

} // namespace TextFieldLook
