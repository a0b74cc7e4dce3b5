#pragma once

#include <thread>

/// The font database read on a thread of its own while the UI thread builds the first
/// screen. The first text the UI measures otherwise reads the system's font configuration
/// and lists its fonts there and then, on the UI thread, before anything can be drawn
/// (some 5 ms). That is the toolkit's own work, done once per process under its own lock,
/// whichever thread asks first: begun here, it is done, or nearly, when the UI thread asks.
///
/// Made after the QGuiApplication and gone before it: the destructor waits for the work.
class FontWarmUp
{
public:
    FontWarmUp();
    ~FontWarmUp();

    FontWarmUp(const FontWarmUp &) = delete;
    FontWarmUp &operator=(const FontWarmUp &) = delete;

    /// Waits until the work is done. Safe to call more than once.
    void wait();

private:
    std::thread m_thread;
};
