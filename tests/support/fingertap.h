#pragma once

#include <QAbstractButton>
#include <QPoint>
#include <QString>
#include <QTest>
#include <QWidget>

/// A finger on a control as the member's is: it lands on a point of the window, and what it
/// meets there is what the window shows at that point. The tap reaches the control only
/// when the window is shown, the control is in sight at that point, and nothing lies over
/// it: a hidden, clipped or covered control fails the test that taps it.
namespace FingerTap {

/// What the window of @p intended has at @p at (in @p intended's coordinates; its middle
/// when none is given), or why the finger cannot reach @p intended there; the empty text
/// when it can.
inline QString whyNot(QWidget *intended, QWidget **found, QPoint at)
{
    *found = nullptr;
    if (!intended)
        return QStringLiteral("no control to tap");
    QWidget *window = intended->window();
    const QString name = intended->objectName().isEmpty() ? QString::fromLatin1(intended->metaObject()->className())
                                                          : intended->objectName();
    if (!window->isVisible())
        return QStringLiteral("%1: its window is not shown").arg(name);
    const QPoint onWindow = intended->mapTo(window, at);
    if (!window->rect().contains(onWindow))
        return QStringLiteral("%1: outside its window").arg(name);
    QWidget *hit = window->childAt(onWindow);
    if (!hit || !hit->isVisible() || (hit != intended && !intended->isAncestorOf(hit)))
        return QStringLiteral("%1 (%2): the window has %3 there")
            .arg(name, intended->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"),
                 hit ? (hit->objectName().isEmpty() ? QString::fromLatin1(hit->metaObject()->className()) : hit->objectName())
                     : QStringLiteral("nothing"));
    *found = hit;
    return {};
}

/// Taps @p intended at @p at as a finger does; the empty text when the tap reached it,
/// else why it did not (nothing is clicked then).
inline QString tap(QWidget *intended, QPoint at)
{
    QWidget *hit = nullptr;
    const QString why = whyNot(intended, &hit, at);
    if (why.isEmpty())
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(intended, at));
    return why;
}

inline QString tap(QWidget *intended)
{
    return intended ? tap(intended, intended->rect().center()) : QStringLiteral("no control to tap");
}

/// @p at of @p from in @p to's coordinates, through their window: @p from may lie over
/// @p to without being its child (a caption laid over its row).
inline QPoint mapped(QWidget *to, QWidget *from, QPoint at)
{
    return to->mapFrom(to->window(), from->mapTo(from->window(), at));
}

/// The row a finger on @p w opens: the nearest button holding it (a text or picture that
/// lets the tap through to its row).
inline QAbstractButton *rowOf(QWidget *w)
{
    for (QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto *row = qobject_cast<QAbstractButton *>(p))
            return row;
    return nullptr;
}

} // namespace FingerTap

/// Taps a control (and optionally a point of it) through its window; fails the test when
/// the window would not hand the finger to it.
#define FINGER_TAP(...)                                                                                            \
    do {                                                                                                           \
        const QString fingerMissed = FingerTap::tap(__VA_ARGS__);                                                  \
        QVERIFY2(fingerMissed.isEmpty(), qPrintable(fingerMissed));                                                \
    } while (false)
