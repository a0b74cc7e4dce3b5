#pragma once

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QStringList>
#include <QStyleHints>

#include <cstdlib>
#include <functional>

/// How a field draws its prompt, its caret and typed text, read back from what it draws: the
/// caret is what focus adds to the empty field, the prompt and typed text are their ink. A
/// box of several lines is read by its first line.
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

/// @p ink's first line in @p image: its rows from the top down to the first gap between lines,
/// three rows without ink (a dot over a letter stands closer).
inline QRect firstLine(const QImage &image, const QRect &ink)
{
    int blank = 0;
    for (int y = ink.top(); y <= ink.bottom(); ++y) {
        blank = inkIn(image, QRect(ink.left(), y, ink.width(), 1)).isEmpty() ? blank + 1 : 0;
        if (blank == 3)
            return inkIn(image, QRect(ink.left(), ink.top(), ink.width(), y - ink.top()));
    }
    return ink;
}

/// What is wrong with the look of the empty @p field (on a shown window) that shows @p promptText
/// while empty and takes its text through @p setText: its prompt hugging the border, its caret
/// touching the prompt or standing off its line, and, when @p typed, the prompt's first
/// character typed starting elsewhere than the prompt did. The field is left empty and without
/// the focus.
inline QStringList faults(QWidget *field, const QString &promptText, const std::function<void(const QString &)> &setText,
                          bool typed)
{
    QStringList found;
    const int flashTime = QApplication::styleHints()->cursorFlashTime();
    QApplication::styleHints()->setCursorFlashTime(0); // a caret that stays
    setText(QString());
    field->clearFocus();
    const QRect area = field->rect().adjusted(2, 2, -2, -2);
    const QImage still = field->grab().toImage();
    field->setFocus();
    const QImage focused = field->grab().toImage();
    field->clearFocus();
    QApplication::styleHints()->setCursorFlashTime(flashTime);

    const QRect drawn = inkIn(still, area);
    if (drawn.isEmpty())
        return {QStringLiteral("no prompt drawn")};
    const QRect prompt = firstLine(still, drawn);
    const QRect caret = changed(still, focused, area);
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
        const QString first = promptText.left(1);
        const QRect firstInPrompt = inkIn(
            still, QRect(prompt.left(), prompt.top(), QFontMetrics(field->font()).horizontalAdvance(first), prompt.height()));
        setText(first);
        const QRect text = inkIn(field->grab().toImage(), area);
        setText(QString());
        if (std::abs(text.left() - firstInPrompt.left()) > 1 || std::abs(text.top() - firstInPrompt.top()) > 1
            || std::abs(text.bottom() - firstInPrompt.bottom()) > 1)
            found << QStringLiteral("typed %1 at %2, in the prompt at %3").arg(first, span(text), span(firstInPrompt));
    }
    return found;
}

/// The same of a one-line field, whose prompt is its placeholder text.
inline QStringList faults(QLineEdit *field, bool typed)
{
    return faults(field, field->placeholderText(), [field](const QString &text) { field->setText(text); }, typed);
}

} // namespace FieldLook
