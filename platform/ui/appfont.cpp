/*
 * Puts the families into a copy of the current application font, so its size and weight stay as
 * they were.
 */
#include "appfont.h"

#include <QApplication>
#include <QFont>

namespace AppFont {

QStringList families()
{
    return {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC"), emojiFamily()};
}

QString emojiFamily()
{
    return QStringLiteral("Noto Color Emoji");
}

void apply()
{
    QFont font = QApplication::font();
    font.setFamilies(families());
    QApplication::setFont(font);
}

} // namespace AppFont
