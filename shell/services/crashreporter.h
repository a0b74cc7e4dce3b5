#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>

class WebAccess;

/// Keeps a report of a crash in the Documents file "crashLog.plist" for the next
/// launch to send.
///
/// An uncaught C++ exception or std::terminate builds the report at the time of
/// the crash. A fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) writes a
/// report prepared beforehand, using async-signal-safe calls only; the app
/// refreshes that report with prepare() whenever what it says (the member) changes.
/// Either way the process then ends as it would have without the reporter.
class CrashReporter
{
public:
    /// What a report says about the app and the member.
    struct Context {
        QString appVersion;
        int userId = 0;
        QString userName;
        QString deviceName;
        QString systemVersion;
    };
    using ContextProvider = std::function<Context()>;

    static QString fileName() { return QStringLiteral("crashLog.plist"); }

    /// Installs the terminate handler and the signal handlers and prepares the
    /// signal report. @p provider is asked for the context at each prepare() and
    /// at the time of an uncaught exception.
    static void install(ContextProvider provider);
    /// Rebuilds the report a fatal signal writes (date, member, device).
    static void prepare();
    static bool isInstalled();

    /// Sends a report left by an earlier run to the crash endpoint of the second
    /// host (form field "content") with a client of its own over @p manager, and
    /// deletes it once the reply's "msg" reads as 1. A file that holds no report (not
    /// JSON, no "content" text) is deleted unsent.
    static void uploadCrashLog(WebAccess *manager);
    /// Sends a report without an exception (the app's and member's parts only) as
    /// JSON, and only decodes the reply's status. Nothing in the app calls it.
    static void testUploadCrashLog(WebAccess *manager);
    /// The crash endpoint's full address.
    static QString endpoint();

    /// The report text: "iOS__<date>__<version>__<user id>__<user name>__<device>__
    /// <system>\n__exception type:<name>\n__crash reason:<reason>\n__stack info:<stack>".
    static QString reportText(const Context &context, const QDate &day, const QString &name,
                              const QString &reason, const QString &stack);
    /// The file's content: the dictionary {"content": text} as indented JSON.
    static QByteArray reportFile(const QString &text);
    /// The current call stack in the printed form of a list: "(\n    frame,\n    frame\n)".
    static QString callStack();
};
