#pragma once

/// The web engine's sandbox: off only where the engine cannot run with it.
namespace WebSandbox {

/// Decides for a process that @p runsAsRoot, before the web engine loads: the engine
/// refuses to start as root with its sandbox on (and the process dies), so then the
/// sandbox is turned off, with one log line saying so; otherwise it stays on. A sandbox
/// already turned off from outside is left off. Returns whether the sandbox is off.
bool configure(bool runsAsRoot);
/// The same for this process.
bool configure();

} // namespace WebSandbox
