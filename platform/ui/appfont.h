#pragma once

#include <QStringList>

/// The app's fonts.
namespace AppFont {

/// The families in the order a character is looked for: Latin, Chinese (Simplified
/// shapes for Han characters), then colour emoji, so emoji in names and posts never
/// show as empty boxes.
QStringList families();
/// The colour emoji face, the last of families().
QString emojiFamily();
/// Makes families() the application's default font families.
void apply();

} // namespace AppFont
