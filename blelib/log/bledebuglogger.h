#pragma once

#include <QString>

#include <functional>

class QObject;

/// The one gate every log line of the BLE library passes through.
///
/// Level 1 (failures and the main events of a task) is always printed; any other
/// level only while debug mode is on. Debug mode starts off in every process and,
/// once switched on with the permission code, stays on until the process ends.
/// Lines go to the sink: by default the "korvane.ble" logging category.
/// Never pass a pairing password or a challenge answer to the gate.
class BleDebugLogger
{
public:
    /// Receives each printed line, already prefixed ("message = ..." or "mag - ... ").
    using Sink = std::function<void(const QString &line)>;

    BleDebugLogger() = delete;

    /// Prints "message = <text>" when debug mode is on or @p level is 1.
    /// @p object names the caller and is not printed.
    static void object(const void *object, const QString &message, int level);
    /// Prints "mag - <text> " unconditionally.
    static void printlnMessage(const QString &message);
    /// true switches debug mode on for the rest of the process; false does nothing.
    static void setDebugMode(bool on);
    /// Switches debug mode on when @p permissions equals the library's permission code
    /// exactly; any other text changes nothing.
    static void setDebugModeWithPermissions(const QString &permissions);
    static bool isDebugMode();
    /// The class name of @p object; empty for none.
    static QString className(const QObject *object);

    /// Installs @p sink (an empty one restores the default) and returns the previous one.
    static Sink setSink(Sink sink);
};
