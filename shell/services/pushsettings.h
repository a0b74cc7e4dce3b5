#pragma once

#include <QString>

/// The standard-settings keys of the push settings: the settings screen writes them,
/// the push hand-off reads them.
namespace PushSettings {
/// Pushes of type "system" are shown (flag).
inline QString systemSwitchKey() { return QStringLiteral("NOTIFICATION_REMOTE_IS_OPEN_SYSTEM"); }
/// Pushes of type "comment" are shown (flag).
inline QString commentSwitchKey() { return QStringLiteral("NOTIFICATION_REMOTE_IS_OPEN_COMMENT"); }
/// Quiet hours are on (flag; never written reads as off).
inline QString quietSwitchKey() { return QStringLiteral("NOTIFICATION_REMOTE_IS_OPEN"); }
/// Begin and end of the quiet hours, "HH:mm".
inline QString quietBeginKey() { return QStringLiteral("NOTIFICATION_REMOTE_BEGIN_TIME"); }
inline QString quietEndKey() { return QStringLiteral("NOTIFICATION_REMOTE_END_TIME"); }
} // namespace PushSettings
