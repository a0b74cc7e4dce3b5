#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

/// A screen as a member meets it. A finger on the screen is the mouse: its events go to
/// the widget touched first, as the window system's grab sends them, through the app's filters.
namespace PhoneScreen {

inline void send(QWidget *w, QEvent::Type type, QPointF local, QPointF global)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

/// Presses on @p w at @p from, moves by @p by in four steps and lifts. The finger moves on
/// the screen, whatever the widget under it does meanwhile.
inline void drag(QWidget *w, QPointF from, QPointF by)
{
    const QPointF start = w->mapToGlobal(from);
    const auto at = [&](QPointF global) { return w->mapFromGlobal(global); };
    send(w, QEvent::MouseButtonPress, from, start);
    for (int step = 1; step <= 4; ++step)
        send(w, QEvent::MouseMove, at(start + by * step / 4), start + by * step / 4);
    send(w, QEvent::MouseButtonRelease, at(start + by), start + by);
}

/// Drags @p w (from its centre) upwards by @p distance points: the content moves up.
inline void dragUp(QWidget *w, int distance)
{
    drag(w, QPointF(w->rect().center()), QPointF(0, -distance));
}

/// The visible push buttons inside @p root that the app's own style draws, as none of the
/// screen's style sheets gives them a look: no flat button, no button with a style sheet of
/// its own or one above it that speaks of push buttons.
inline QStringList unstyledButtons(QWidget *root)
{
    QStringList found;
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (!button->isVisibleTo(root) || button->isFlat() || !button->styleSheet().isEmpty())
            continue;
        bool styled = false;
        for (QWidget *up = button->parentWidget(); up && !styled; up = up->parentWidget())
            styled = up->styleSheet().contains(QLatin1String("QPushButton"));
        if (!styled)
            found << (button->objectName().isEmpty() ? button->text() : button->objectName());
    }
    return found;
}

} // namespace PhoneScreen
