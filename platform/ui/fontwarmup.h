#pragma once

#include <thread>

#include <QLatin1StringView>

/// The font database read on a thread of its own while the UI thread builds the first
/// screen. The first text the UI measures otherwise reads the system's font configuration
/// and lists its fonts there and then, on the UI thread, before anything can be drawn
/// (some 5 ms). That is the toolkit's own work, done once per process under its own lock,
/// whichever thread asks first: begun here, it is done, or nearly, when the UI thread asks.
///
/// Reading the configuration on a thread of idle priority from the very start of main(),
/// before the application object, was tried: it saved no time to the first frame and cost
/// 3-8 ms more processor time on the way to it, offscreen and on X alike.
namespace FontWarmUp {

/// BackgroundWork's label of the fonts' reading, on the warm-up's thread.
inline constexpr QLatin1StringView kLabel{"font database"};

/// Begins the warm-up: it reads the configuration and lists the fonts. Made after the
/// QGuiApplication, the thread goes before it, a reading under way waited for. Dropped, the
/// thread returned would be joined there and then, on the UI thread.
[[nodiscard]] std::jthread begin();

} // namespace FontWarmUp
