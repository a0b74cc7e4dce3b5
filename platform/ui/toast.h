#pragma once

#include <QLabel>

#include <chrono>

class Window;

/// A brief notice: a short text in a dark rounded box near the bottom of the
/// window that goes by itself after its duration. Text is shown as plain text.
/// A new notice replaces the one still showing.
class Toast final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Toast)
public:
    enum class Position { Bottom, Center };

    /// Shows @p text on @p window (the key window when null) for @p duration;
    /// returns the notice, or null when there is no window.
    static Toast *showText(const QString &text, std::chrono::milliseconds duration, Window *window = nullptr,
                           Position position = Position::Bottom);
    /// The notice showing on @p window (the key window when null), if any.
    static Toast *current(Window *window = nullptr);

private:
    explicit Toast(const QString &text, QWidget *parent = nullptr);
    void placeOn(Window *window, Position position);
};
