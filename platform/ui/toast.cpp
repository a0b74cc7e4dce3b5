#include "toast.h"

#include "platform/timer.h"
#include "window.h"

#include <QFontMetrics>

namespace {
constexpr int kBottomMargin = 80;
constexpr int kSideMargin = 30;
constexpr int kPadding = 12;
} // namespace

Toast::Toast(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("toast"));
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QLabel#toast { background: rgba(0, 0, 0, 200); color: white;"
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
    for (Toast *t : toasts)
        if (!t->isHidden())
            return t;
    return nullptr;
}

void Toast::placeOn(Window *window, Position position)
{
    const int maxWidth = window->width() - 2 * kSideMargin;
    const QFontMetrics fm(font());
    const QRect textRect = fm.boundingRect(QRect(0, 0, maxWidth - 2 * kPadding, 10000),
                                           Qt::TextWordWrap | Qt::AlignCenter, text());
    const int w = qMin(maxWidth, textRect.width() + 2 * kPadding + 4);
    const int h = textRect.height() + 2 * kPadding;
    const int y = position == Position::Bottom ? window->height() - kBottomMargin - h : (window->height() - h) / 2;
    setGeometry((window->width() - w) / 2, y, w, h);
}

#include "moc_toast.cpp"
