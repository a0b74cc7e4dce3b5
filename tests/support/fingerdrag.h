#pragma once

#include "platform/refresh/dragscrollview.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

/// A finger on @p screen: pressed at @p from, moved in @p steps to @p to, lifted there.
/// The events go to the widget under the finger, as the window would deliver them, and
/// whatever that widget leaves unhandled climbs to its parents.
inline void fingerDrag(QWidget *screen, QPoint from, QPoint to, int steps = 4)
{
    QWidget *target = screen->childAt(from);
    if (!target)
        target = screen;
    const auto at = [&](QPoint p) { return target->mapFrom(screen, p); };
    QTest::mousePress(target, Qt::LeftButton, {}, at(from));
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = from + (to - from) * i / steps;
        QMouseEvent move(QEvent::MouseMove, QPointF(at(p)), QPointF(target->mapToGlobal(at(p))), Qt::NoButton,
                         Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &move);
    }
    QTest::mouseRelease(target, Qt::LeftButton, {}, at(to));
}

/// A finger near the top left corner of @p list: clear of the rows' buttons and the
/// load-more row, and of any bar over the list's bottom.
inline QPoint listTop(DragScrollView *list, QWidget *screen)
{
    return list->mapTo(screen, QPoint(2, 5));
}

/// The member pushes @p list up until it stands 80 points past its end.
inline void pullUp(DragScrollView *list, QWidget *screen)
{
    const QPoint from = listTop(list, screen);
    fingerDrag(screen, from, from - QPoint(0, int(list->maximumOffset() - list->contentOffset()) + 80));
}

/// The member pulls @p list down from its top, far enough to refresh.
inline void pullDown(DragScrollView *list, QWidget *screen)
{
    const QPoint from = listTop(list, screen);
    fingerDrag(screen, from, from + QPoint(0, int(list->contentOffset()) + 100));
}
