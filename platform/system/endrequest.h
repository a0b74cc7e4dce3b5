#pragma once

class QCoreApplication;

/// The session's request to end the program (SIGTERM at logout or from a process manager,
/// SIGINT, SIGHUP) ends its event loop as closing the window does, so that the program ends
/// in order: what it holds is written and its private copies are removed.
namespace EndRequest {

/// Installs the handlers; a request then quits @p app from its own event loop, and a second
/// one of the same kind ends the program at once.
void install(QCoreApplication *app);

} // namespace EndRequest
