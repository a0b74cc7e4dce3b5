/*
 * Shows a short text over a window and takes it away when its time is up. showText() picks the
 * window, removes the notice current() still finds there, then creates the new one, adds it as an
 * overlay, places it and starts the timer for its removal. No pointer to the showing notice is
 * kept: the window's direct children are the record.
 */
#include "toast.h"

#include "platform/timer.h"
#include "window.h"

#include <QApplication>
#include <QFontMetrics>

namespace {
constexpr int kBottomMargin = 80;
constexpr int kSideMargin = 30;
constexpr int kPadding = 12;
constexpr int kGap = 8;
constexpr int kTopMargin = 20; // the status strip

/// Where the control with the focus sits on @p window; null when the focus is elsewhere.
QRect controlInUse(const Window *window)
{
    const QWidget *focus = QApplication::focusWidget();
    // mapTo() needs an ancestor of the focused widget, so focus in another window has to be ruled
    // out first.
    if (!focus || !focus->isVisible() || !window->isAncestorOf(focus))
        return {};
    return QRect(focus->mapTo(window, QPoint(0, 0)), focus->size());
}
} // namespace

Toast::Toast(const QString &text, QWidget *parent)
    : ShownLabel(parent)
{
    setObjectName(QStringLiteral("toast"));
    setText(text);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_StyledBackground);
    // placeOn() adds the same padding around the measured text, so the box and its style must
    // share kPadding.
    setStyleSheet(QStringLiteral("QLabel#toast { background: #262626; color: white;"
                                 " border-radius: 8px; padding: %1px; }").arg(kPadding));
}

Toast *Toast::showText(const QString &text, std::chrono::milliseconds duration, Window *window, Position position)
{
    if (!window)
        window = Window::keyWindow();
    if (!window)
        return nullptr;
    if (Toast *old = current(window))
        Window::removeOverlay(old);
    auto *toast = new Toast(text);
    window->addOverlay(toast, Window::OverlayGeometry::Keep);
    toast->placeOn(window, position);
    Timer::singleShot(duration, toast, [toast] { Window::removeOverlay(toast); });
    return toast;
}

Toast *Toast::current(Window *window)
{
    if (!window)
        window = Window::keyWindow();
    if (!window)
        return nullptr;
    const auto toasts = window->findChildren<Toast *>(QString(), Qt::FindDirectChildrenOnly);
    // isHidden() tells whether the label itself is hidden, so a notice counts even while its
    // window is off screen.
    for (Toast *t : toasts)
        if (!t->isHidden())
            return t;
    return nullptr;
}

void Toast::placeOn(Window *window, Position position)
{
    // In a window 400 wide, text wraps at 400 - 60 - 24 = 316; text 100 wide gives a box of 128 at
    // x = 136.
    const int maxWidth = window->width() - 2 * kSideMargin;
    const QFontMetrics fm(font());
    const QRect textRect = fm.boundingRect(QRect(0, 0, maxWidth - 2 * kPadding, 10000),
                                           Qt::TextWordWrap | Qt::AlignCenter, text());
    const int w = qMin(maxWidth, textRect.width() + 2 * kPadding + 4);
    const int h = textRect.height() + 2 * kPadding;
    QRect frame((window->width() - w) / 2, 0, w, h);
    frame.moveTop(position == Position::Center ? (window->height() - h) / 2 : window->height() - kBottomMargin - h);
    if (position == Position::Clear) {
        const QRect used = controlInUse(window);
        if (used.isValid() && used.intersects(frame)) {
            // With a window 800 high and a box of 44, the top starts at 676. A focused control at
            // 690, 40 high, overlaps it, so the box moves to 690 - 8 - 44 = 638. QRect::bottom()
            // is the last row inside, hence the + 1 for below, here 738.
            const int above = used.top() - kGap - h;
            const int below = used.bottom() + 1 + kGap;
            if (above >= kTopMargin)
                frame.moveTop(above);
            else if (below + h <= window->height())
                frame.moveTop(below);
            // else the control fills the window: the notice has nowhere better to go
        }
    }
    setGeometry(frame);
}

#include "moc_toast.cpp"
