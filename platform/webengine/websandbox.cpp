#include "websandbox.h"

#include <QLoggingCategory>
#include <QtGlobal>

#include <unistd.h>

// Off unless asked for: a start says nothing on the terminal.
Q_LOGGING_CATEGORY(lcWebSandbox, "korvane.webengine", QtWarningMsg)

namespace WebSandbox {

namespace {
// Read by the engine when it starts, so it must be set before the first page opens.
constexpr char kDisableSandbox[] = "QTWEBENGINE_DISABLE_SANDBOX";
} // namespace

bool configure(bool runsAsRoot)
{
    if (qEnvironmentVariableIntValue(kDisableSandbox) != 0)
        return true;
    if (!runsAsRoot)
        return false;
    qputenv(kDisableSandbox, "1");
    qCInfo(lcWebSandbox, "running as root: the web engine's sandbox is off");
    return true;
}

bool configure()
{
    return configure(::geteuid() == 0);
}

} // namespace WebSandbox
