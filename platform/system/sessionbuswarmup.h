#pragma once

#include <QLatin1StringView>

#include <thread>

/// The session bus connected on a thread of its own while the first screen is built. The
/// toolkit's accessibility connects to it on the UI thread once the first widgets are shown;
/// begun right after the application object, the connection is made, or nearly, when the
/// accessibility asks, and it is not made twice: the toolkit keeps the bus's connection, made
/// or failed, for the whole process.
///
/// Only where there is a bus to connect to. With none, the attempt forks a helper to launch
/// one and waits for it to fail; forked while the UI thread builds the first screen, every page
/// that thread then writes is copied for the child until it ends. Side by side on X with no
/// bus, warming up saved no time to the first frame and cost 12-17 ms more processor time on
/// the way to it.
namespace SessionBusWarmUp {

/// BackgroundWork's label of the attempt, on the warm-up's thread.
inline constexpr QLatin1StringView kLabel{"session bus"};

/// Whether the platform's accessibility speaks over the session bus (X11 and Wayland do;
/// offscreen has none, and would never connect).
bool accessibilityUsesTheBus();

/// Whether a session bus is there without launching one: its address is in the environment,
/// or the user's runtime folder has its socket.
bool busIsThere();

/// Whether begin() is worth its thread: the accessibility speaks over a bus that is there.
bool worthBeginning();

/// Begins the attempt. Made after the QGuiApplication, the thread goes before it: dropped,
/// the thread returned would be joined there and then, on the UI thread.
[[nodiscard]] std::jthread begin();

} // namespace SessionBusWarmUp
