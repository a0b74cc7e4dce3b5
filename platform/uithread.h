#pragma once

/// The UI thread: where the app's state changes, its screens live and its notifications are
/// delivered.
namespace UiThread {

/// Whether the calling thread is the application's (main) thread; true while there is no
/// application object yet.
bool isCurrent();

/// Marks an entry point of a change of the app's state (a sign-out, a write of the step store,
/// a screen made). Called off the UI thread it ends the process at once, naming @p where, in
/// builds that check (every build but Release and MinSizeRel: the debug tree the tests run in,
/// and the sanitizer trees); elsewhere it logs that line and goes on. @p where is a static text
/// (Q_FUNC_INFO).
void check(const char *where);

} // namespace UiThread
