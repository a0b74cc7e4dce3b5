#pragma once

#include <functional>

/// Where the account screens bring up a new login screen (a bar-less navigation
/// controller around it), always on the next pass of the main queue.
namespace LoginPresenter {

/// Over the main tab bar controller, opening tab 0 after login (logout).
/// @p presented runs once the presentation has finished, or at once when it is refused.
void presentOverTabBar(std::function<void()> presented);
/// Over the window's root screen as the launch login (a refused profile save).
void presentAsLaunchLogin();

} // namespace LoginPresenter
