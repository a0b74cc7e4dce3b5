#pragma once

#include <functional>
#include <thread>

#include <QLatin1StringView>

/// The font database read on a thread of its own while the UI thread builds the first
/// screen. The first text the UI measures otherwise reads the system's font configuration
/// and lists its fonts there and then, on the UI thread, before anything can be drawn
/// (some 5 ms). That is the toolkit's own work, done once per process under its own lock,
/// whichever thread asks first: begun here, it is done, or nearly, when the UI thread asks.
///
/// Most of that work is reading the configuration's files, which needs no application
/// object: readConfigurationEarly() begins it before there is one, and the warm-up lists the
/// fonts once that reading is done.
///
namespace FontWarmUp {

/// BackgroundWork's label of the fonts' listing, on the warm-up's thread.
inline constexpr QLatin1StringView kLabel{"font database"};

/// Begins reading the system's font configuration on a thread of idle priority, meant for
/// the very start of main(), before the application object is made. At normal priority
/// that reading took the processor from the application object's making and slowed it by
/// about as much as it saved; at idle priority it runs in the time the UI thread leaves.
/// Only the first call does anything. @p first, when given, runs on the reading thread
/// before it reads (for tests).
void readConfigurationEarly(const std::function<void()> &first = {});

/// Begins the warm-up: it lists the fonts once the early reading is done. Made after the
/// QGuiApplication, the thread goes before it; at its end it stops waiting for the early
/// reading, and only a listing under way is waited for. Dropped, the thread returned would be
/// joined there and then, on the UI thread.
[[nodiscard]] std::jthread begin();

} // namespace FontWarmUp
