#pragma once

#include <QLatin1StringView>

#include <thread>

/// The session bus connected on a thread of its own while the first screen is built. The
/// toolkit's accessibility connects to it when the first widget is given a text, on the UI
/// thread; on a machine with no session bus that attempt starts a helper process and waits
/// for it to fail (some 3 ms). Begun right after the application object, the attempt is over,
/// or nearly, when the accessibility asks, and it is not made twice: the toolkit keeps the
/// bus's connection, made or failed, for the whole process.
namespace SessionBusWarmUp {

/// BackgroundWork's label of the attempt, on the warm-up's thread.
inline constexpr QLatin1StringView kLabel{"session bus"};

/// Whether the platform's accessibility speaks over the session bus (X11 and Wayland do;
/// offscreen has none, and would never connect).
bool accessibilityUsesTheBus();

/// Begins the attempt. Made after the QGuiApplication, the thread goes before it: dropped,
/// the thread returned would be joined there and then, on the UI thread.
[[nodiscard]] std::jthread begin();

} // namespace SessionBusWarmUp
