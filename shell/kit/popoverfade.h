#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include <QPushButton>

/// The dimmed-background show and fade shared by the picker and the popover.
namespace PopoverFade {

/// The black, half-transparent background button, made once per owner; a touch going
/// down on it runs @p onTouch.
QPushButton *makeBackground(QWidget *view, std::function<void()> onTouch);
/// Puts @p background (at @p area) and then @p content on top of @p view and shows them.
void show(QWidget *view, QPushButton *background, const QRect &area, QWidget *content);
/// After the 0.35 s fade hides both, unless @p generation moved on meanwhile (a new showing).
void fadeOut(QWidget *content, QPointer<QPushButton> background, quint64 *generation);

} // namespace PopoverFade
