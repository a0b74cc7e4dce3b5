#pragma once

#include <QString>

#include <memory>

class QDialog;

/// A start that cannot run (its data folder is refused, or the app running on that folder
/// does not answer) tells the member why: on standard error, and in a small window of its
/// own, for a start from the desktop shows nothing else. The widget, which watches the
/// start's status, tells the member itself and asks for no window.
namespace StartRefusal {

/// The program's status when its data folder cannot be used (cannot create the output folder).
constexpr int kDataFolderRefused = 73;
/// The program's status when the app running on its data folder did not answer (temporary failure).
constexpr int kRunningAppBusy = 75;
/// Set (to anything) by a starter that tells the member of a refusal itself.
constexpr char kToldByStarterVariable[] = "KORVANE_REFUSAL_TOLD_BY_STARTER";

/// Whether a window would reach the member: a screen to show it on (not the offscreen or
/// minimal platform), and no starter telling them itself.
bool windowWanted();
/// The window telling the member why the start ends with @p status (@p why: the detail):
/// a headline ("headline"), the detail ("detail") and a button that closes it ("close").
std::unique_ptr<QDialog> window(int status, const QString &why);
/// Writes @p why on standard error and, when windowWanted(), shows window() until the
/// member closes it or the session ends the program; gives @p status back. Called before
/// the application's event loop runs.
int tell(int status, const QString &why);

} // namespace StartRefusal
