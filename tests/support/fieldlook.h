#pragma once

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QStringList>
#include <QStyleHints>

#include <cstdlib>

/// How a one-line field draws its prompt, its caret and typed text, read back from what it
/// draws: the caret is what focus adds to the empty field, the prompt and typed text are
/// their ink.
namespace FieldLook {

/// Where @p image has ink in @p area: anything darker than the fields' lightest borders.
inline QRect inkIn(const QImage &image, const QRect &area)
{
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 225)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

/// Where @p after differs from @p before in @p area.
inline QRect changed(const QImage &before, const QImage &after, const QRect &area)
{
    QRect change;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                change |= QRect(x, y, 1, 1);
    return change;
}

inline QString span(const QRect &r)
{
    return QStringLiteral("x %1..%2 y %3..%4").arg(r.left()).arg(r.right()).arg(r.top()).arg(r.bottom());
}

/// What is wrong with the look of the empty @p field (on a shown window): its prompt
/// hugging the border, its caret touching the prompt or standing off its line, and, when
/// @p typed, the prompt's first character typed starting elsewhere than the prompt did.
/// The field is left empty and without the focus.
inline QStringList faults(QLineEdit *field, bool typed)
{
    QStringList found;
    const int flashTime = QApplication::styleHints()->cursorFlashTime();
    QApplication::styleHints()->setCursorFlashTime(0); // a caret that stays
    field->clear();
    field->clearFocus();
    const QRect area = field->rect().adjusted(2, 2, -2, -2);
    const QImage still = field->grab().toImage();
    field->setFocus();
    const QImage focused = field->grab().toImage();
    field->clearFocus();
    QApplication::styleHints()->setCursorFlashTime(flashTime);

    const QRect prompt = inkIn(still, area);
    const QRect caret = changed(still, focused, area);
    if (prompt.isEmpty())
        return {QStringLiteral("no prompt drawn")};
    if (prompt.left() < 6)
        found << QStringLiteral("the prompt starts %1 px from the edge").arg(prompt.left());
    if (caret.isEmpty())
        return found << QStringLiteral("no caret drawn");
    if (caret.right() >= prompt.left() - 1)
        found << QStringLiteral("the caret (%1) touches the prompt (%2)").arg(span(caret), span(prompt));
    const int centreOff = std::abs((caret.top() + caret.bottom()) - (prompt.top() + prompt.bottom())) / 2;
    if (caret.top() > prompt.top() + 1 || caret.bottom() < prompt.bottom() - 1 || centreOff > 2)
        found << QStringLiteral("the caret (%1) stands off the prompt's line (%2)").arg(span(caret), span(prompt));
    if (typed) {
        const QString first = field->placeholderText().left(1);
        const QRect firstInPrompt = inkIn(
            still, QRect(prompt.left(), area.top(), QFontMetrics(field->font()).horizontalAdvance(first), area.height()));
        field->setText(first);
        const QRect text = inkIn(field->grab().toImage(), area);
        field->clear();
        if (std::abs(text.left() - firstInPrompt.left()) > 1 || std::abs(text.top() - firstInPrompt.top()) > 1
            || std::abs(text.bottom() - firstInPrompt.bottom()) > 1)
            found << QStringLiteral("typed %1 at %2, in the prompt at %3").arg(first, span(text), span(firstInPrompt));
    }
    return found;
}

} // namespace FieldLook
