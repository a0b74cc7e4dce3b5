#pragma once

#include "shownlabel.h"

#include <chrono>

class Window;

/// A brief notice: a short text in an opaque dark rounded box that goes by itself
/// after its duration. Text is shown as a ShownLabel shows it: plain, cut to a line's
/// bound. A new notice replaces the one still showing.
class Toast final : public ShownLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Toast)
public:
    enum class Position {
        Bottom,
        Center,
        /// Near the bottom, unless that covers the control that has the focus (the one
        /// the member is using): then just above it, or below it when there is no room above.
        Clear,
    };

    /// Shows @p text on @p window (the key window when null) for @p duration;
    /// returns the notice, or null when there is no window.
    static Toast *showText(const QString &text, std::chrono::milliseconds duration, Window *window = nullptr,
                           Position position = Position::Clear);
    /// The notice showing on @p window (the key window when null), if any.
    static Toast *current(Window *window = nullptr);

private:
    explicit Toast(const QString &text, QWidget *parent = nullptr);
    void placeOn(Window *window, Position position);
};
