#pragma once

#include "platform/refresh/dragscrollview.h"
#include "support/fingerdrag.h"
#include "support/fingertap.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QStyle>
#include <QWidget>

/// A finger on the texts of a screen's tappable rows: a row opens wherever it is tapped,
/// its caption, value, picture and chevron included.
namespace RowTaps {

/// What the finger met: "row: text" for each text of a row, by whether its tap reached the row.
struct Sweep {
    QStringList reached;
    QStringList missed;
};

/// Takes the presses that reach a row, so that a tap opens nothing while it is counted.
class PressCatcher final : public QObject
{
public:
    int presses = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            ++presses;
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            return false;
        }
    }
};

/// What @p w shows: its text, or its picture (as "picture").
inline QString shownText(QWidget *w)
{
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text().isEmpty() ? QStringLiteral("picture") : label->text();
    if (auto *field = qobject_cast<QLineEdit *>(w))
        return field->text();
    return {};
}

/// The texts and pictures a member sees on @p screen: labels showing something, and fields
/// that only show a value.
inline QList<QWidget *> texts(QWidget *screen)
{
    QList<QWidget *> found;
    for (QWidget *w : screen->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(screen) || w->width() <= 1 || w->height() <= 1)
            continue;
        const auto *label = qobject_cast<QLabel *>(w);
        const auto *field = qobject_cast<QLineEdit *>(w);
        if ((label && (!label->text().isEmpty() || !label->pixmap().isNull()))
            || (field && field->isReadOnly() && !field->text().isEmpty()))
            found << w;
    }
    return found;
}

/// Where a finger on @p w lands: the middle of its text as it is aligned, or of its picture.
inline QPoint textCentre(QWidget *w)
{
    const QString text = shownText(w);
    const QRect room = w->contentsRect();
    if (text == QLatin1String("picture") || text.isEmpty())
        return room.center();
    const QFontMetrics metrics(w->font());
    const QSize size(std::min(metrics.horizontalAdvance(text), room.width()), std::min(metrics.height(), room.height()));
    Qt::Alignment align = Qt::AlignLeft;
    if (auto *label = qobject_cast<QLabel *>(w))
        align = label->alignment();
    else if (auto *field = qobject_cast<QLineEdit *>(w))
        align = field->alignment();
    align = (align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    return QStyle::alignedRect(w->layoutDirection(), align, size, room).center();
}

/// Whether @p at (in @p screen's coordinates) is in sight: inside the screen and every
/// widget between @p w and it, none of which clips it away.
inline bool inSight(QWidget *w, QPoint at, QWidget *screen)
{
    for (QWidget *p = w; p && p != screen; p = p->parentWidget())
        if (!p->rect().contains(p->mapFrom(screen, at)))
            return false;
    return screen->rect().contains(at);
}

/// Taps every text of every tappable row of @p screen, each row brought into sight first
/// when it lies in a scrolled view, through the shown window as a finger does. A text
/// under something else (a bar over the list) is left out; a text the tap reaches is one
/// whose press climbs to its row.
inline Sweep sweep(QWidget *screen)
{
    Sweep result;
    QWidget *window = screen->window();
    if (!window->isVisible()) {
        result.missed << QStringLiteral("the window is not shown");
        return result;
    }
    for (QAbstractButton *row : screen->findChildren<QAbstractButton *>()) {
        if (!row->isVisibleTo(screen) || !row->isEnabled() || row->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue; // no row: a picture drawn as a button that lets taps through to its row
        for (QWidget *p = row->parentWidget(); p && p != screen; p = p->parentWidget())
            if (auto *scroll = qobject_cast<DragScrollView *>(p))
                scroll->ensureWidgetVisible(row);
        const QRect rowRect(row->mapTo(screen, QPoint(0, 0)), row->size());
        const QString rowName = row->objectName().isEmpty() ? row->text() : row->objectName();
        for (QWidget *text : texts(screen)) {
            if (text->isAncestorOf(row))
                continue;
            const QPoint at = text->mapTo(screen, textCentre(text));
            if (!rowRect.contains(at) || !inSight(text, at, screen) || !inSight(row, at, screen))
                continue;
            const QPoint onWindow = screen->mapTo(window, at);
            QWidget *target = window->childAt(onWindow);
            const bool covered = target && target != text && !target->isAncestorOf(text) && target != row
                && !row->isAncestorOf(target);
            if (covered)
                continue;
            PressCatcher catcher;
            row->installEventFilter(&catcher);
            static_cast<void>(FingerTap::tap(window, onWindow));
            row->removeEventFilter(&catcher);
            if (catcher.presses > 0)
                result.reached << rowName + QStringLiteral(": ") + shownText(text);
            else // which label, and what took the tap
                result.missed << rowName + QStringLiteral(": ") + shownText(text) + QStringLiteral(" (%1 under %2)")
                                     .arg(text->objectName(), target ? target->objectName() : QString());
        }
    }
    return result;
}

} // namespace RowTaps
