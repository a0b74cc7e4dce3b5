#include "crashreporter.h"

#include "platform/clock.h"
#include "platform/config.h"
#include "platform/datapaths.h"
#include "platform/documents.h"
#include "shell/client/httpclient.h"
#include "shell/client/nullreplace.h"
#include "shell/client/responsestate.h"
#include "steps/device/utildevice.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include "platform/web/webaccess.h"
#include <QStringList>

#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>
#include <typeinfo>

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kMaxFrames = 64;
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// The signal report is kept as a JSON text cut at the places the handler fills in:
// the date, the exception type, the reason and the stack. The marks are plain ASCII
// so JSON escaping leaves them as they are.
const char *const kMarks[] = {"@@crash-date@@", "@@crash-type@@", "@@crash-reason@@", "@@crash-stack@@"};
constexpr int kPieces = 5;

struct PreparedReport {
    char text[16384];
    size_t offset[kPieces];
    size_t length[kPieces];
    long utcOffset; // seconds east of UTC when the report was prepared
    bool valid;
};

struct State {
    CrashReporter::ContextProvider provider;
    std::terminate_handler previousTerminate = nullptr;
    bool installed = false;
};

State &state()
{
    static State s;
    return s;
}

// What the app says about itself and the member now; an empty context before install().
CrashReporter::Context currentContext()
{
    return state().provider ? state().provider() : CrashReporter::Context{};
}

// Two slots so prepare() never rewrites the one a signal handler may be reading.
PreparedReport s_reports[2];
std::atomic<int> s_activeReport{-1};
// The report is written by name into the Documents folder opened at install, so a link
// swapped in for that folder later is never written through.
std::atomic<int> s_folder{-1};
char s_path[256];
char s_tempPath[256 + 8];
// Set once a report of this crash is on disk, so the SIGABRT that follows an
// uncaught exception does not replace the full report with the signal one.
volatile sig_atomic_t s_reportWritten = 0;
alignas(16) char s_altStack[64 * 1024];

// Today as the device's clock shows it, like the signal report's date.
QDate deviceToday()
{
    return Clock::current()->now().toTimeZone(Clock::current()->timeZone()).date();
}

bool copyPath(char *dest, size_t size, const QByteArray &path)
{
    if (size_t(path.size()) + 1 > size)
        return false;
    std::memcpy(dest, path.constData(), size_t(path.size()) + 1);
    return true;
}

// --- async-signal-safe helpers -------------------------------------------------

void writeAll(int fd, const char *data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n <= 0)
            return;
        data += n;
        length -= size_t(n);
    }
}

void writeText(int fd, const char *text)
{
    writeAll(fd, text, std::strlen(text));
}

void writeNumber(int fd, unsigned long value, int base, int minDigits)
{
    char digits[32];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % unsigned(base)];
        value /= unsigned(base);
    } while (value > 0 && n < int(sizeof digits));
    while (n < minDigits && n < int(sizeof digits))
        digits[n++] = '0';
    char out[32];
    for (int i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    writeAll(fd, out, size_t(n));
}

// "yyyy-MM-dd" of a moment, from days since the epoch (civil calendar arithmetic).
void writeDate(int fd, long secondsLocal)
{
    long days = secondsLocal / 86400;
    if (secondsLocal < 0 && secondsLocal % 86400 != 0)
        --days;
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned long doe = (unsigned long)(days - era * 146097);
    const unsigned long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned long mp = (5 * doy + 2) / 153;
    const unsigned long d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned long m = mp < 10 ? mp + 3 : mp - 9;
    const long y = long(yoe) + era * 400 + (m <= 2 ? 1 : 0);
    writeNumber(fd, (unsigned long)y, 10, 4);
    writeText(fd, "-");
    writeNumber(fd, m, 10, 2);
    writeText(fd, "-");
    writeNumber(fd, d, 10, 2);
}

const char *signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    default: return "signal";
    }
}

void writeSignalReport(int sig)
{
    const int slot = s_activeReport.load();
    if (slot < 0)
        return;
    const PreparedReport &report = s_reports[slot];
    if (!report.valid)
        return;
    // A fresh file: whatever stands in the temporary file's place (a planted link) is
    // removed, never written through.
    const int folder = s_folder.load();
    if (folder < 0)
        return;
    ::unlinkat(folder, s_tempPath, 0);
    const int fd = ::openat(folder, s_tempPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    auto piece = [&](int i) { writeAll(fd, report.text + report.offset[i], report.length[i]); };
    piece(0);
    writeDate(fd, long(::time(nullptr)) + report.utcOffset);
    piece(1);
    writeText(fd, signalName(sig));
    piece(2);
    writeText(fd, "signal ");
    writeNumber(fd, (unsigned long)sig, 10, 1);
    piece(3);
    void *frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    // The list's printed form, with its line breaks escaped for JSON.
    writeText(fd, "(");
    for (int i = 0; i < count; ++i) {
        writeText(fd, i == 0 ? "\\n    0x" : ",\\n    0x");
        writeNumber(fd, (unsigned long)(uintptr_t)frames[i], 16, 16);
    }
    writeText(fd, "\\n)");
    piece(4);
    ::fsync(fd);
    ::close(fd);
    ::renameat(folder, s_tempPath, folder, s_path);
}

void onFatalSignal(int sig)
{
    // SA_RESETHAND has given the signal its default action back.
    if (!s_reportWritten) {
        s_reportWritten = 1;
        writeSignalReport(sig);
    }
    ::raise(sig);
}

// --- the uncaught exception ----------------------------------------------------

QString demangle(const char *name)
{
    int status = 0;
    char *readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString result = QString::fromLatin1(status == 0 && readable ? readable : name);
    std::free(readable);
    return result;
}

[[noreturn]] void onTerminate()
{
    static std::atomic_flag entered = ATOMIC_FLAG_INIT;
    if (!entered.test_and_set() && !s_reportWritten) {
        QString name = QStringLiteral("std::terminate");
        QString reason;
        if (const std::exception_ptr current = std::current_exception()) {
            if (const std::type_info *type = abi::__cxa_current_exception_type())
                name = demangle(type->name());
            try {
                std::rethrow_exception(current);
            } catch (const std::exception &e) {
                reason = QString::fromLocal8Bit(e.what());
            } catch (...) {
            }
        }
        const QString text = CrashReporter::reportText(currentContext(), deviceToday(), name, reason,
                                                       CrashReporter::callStack());
        // A failed write is not reported: the process ends anyway.
        if (Documents::write(CrashReporter::fileName(), CrashReporter::reportFile(text)))
            s_reportWritten = 1;
    }
    if (state().previousTerminate)
        state().previousTerminate();
    std::abort();
}

} // namespace

namespace {

QString composeText(const CrashReporter::Context &context, const QString &day, const QString &name,
                    const QString &reason, const QString &stack)
{
    return QStringLiteral("iOS__") + day + QStringLiteral("__")
           + context.appVersion + QStringLiteral("__") + QString::number(context.userId) + QStringLiteral("__")
           + context.userName + QStringLiteral("__") + context.deviceName + QStringLiteral("__")
           + context.systemVersion + QStringLiteral("\n__exception type:") + name
           + QStringLiteral("\n__crash reason:") + reason + QStringLiteral("\n__stack info:") + stack;
}

} // namespace

QString CrashReporter::reportText(const Context &context, const QDate &day, const QString &name,
                                  const QString &reason, const QString &stack)
{
    return composeText(context, day.toString(QStringLiteral("yyyy-MM-dd")), name, reason, stack);
}

QByteArray CrashReporter::reportFile(const QString &text)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("content"), text}}).toJson(QJsonDocument::Indented);
}

QString CrashReporter::callStack()
{
    void *frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    char **symbols = ::backtrace_symbols(frames, count);
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("    ") + (symbols ? QString::fromLocal8Bit(symbols[i]) : QString());
    std::free(symbols);
    return QStringLiteral("(\n") + lines.join(QStringLiteral(",\n")) + QStringLiteral("\n)");
}

void CrashReporter::prepare()
{
    if (!state().installed)
        return;
    // The marks stand where the handler writes its values.
    const QByteArray json = reportFile(composeText(currentContext(), QLatin1String(kMarks[0]),
                                                   QLatin1String(kMarks[1]), QLatin1String(kMarks[2]),
                                                   QLatin1String(kMarks[3])));

    const int next = s_activeReport.load() == 0 ? 1 : 0;
    PreparedReport &report = s_reports[next];
    report.valid = false;
    if (size_t(json.size()) >= sizeof report.text)
        return;
    std::memcpy(report.text, json.constData(), size_t(json.size()));
    qsizetype from = 0;
    for (int i = 0; i < kPieces; ++i) {
        // The date mark is the first field; the others follow every text of the
        // context, so the last occurrence is the real one even if a name holds a mark.
        const qsizetype at = i == kPieces - 1 ? json.size()
                             : i == 0          ? json.indexOf(kMarks[i], from)
                                               : json.lastIndexOf(kMarks[i]);
        if (at < from)
            return;
        report.offset[i] = size_t(from);
        report.length[i] = size_t(at - from);
        if (i < kPieces - 1)
            from = at + qsizetype(std::strlen(kMarks[i]));
    }
    report.utcOffset = Clock::current()->timeZone().offsetFromUtc(Clock::current()->now());
    report.valid = true;
    s_activeReport.store(next);
}

void CrashReporter::install(ContextProvider provider)
{
    State &s = state();
    s.provider = std::move(provider);
    const QByteArray name = QFile::encodeName(fileName());
    if (!copyPath(s_path, sizeof s_path, name) || !copyPath(s_tempPath, sizeof s_tempPath, name + ".crash"))
        return;
    const int folder = DataPaths::openFolder(Documents::dir()).release();
    if (folder < 0)
        return;
    if (const int previous = s_folder.exchange(folder); previous >= 0)
        ::close(previous);
    // backtrace() loads its unwinder on first use, which may allocate: do it now,
    // not inside a signal handler.
    void *warmUp[2];
    ::backtrace(warmUp, 2);

    if (!s.installed) {
        s.previousTerminate = std::set_terminate(onTerminate);
        stack_t altStack{};
        altStack.ss_sp = s_altStack;
        altStack.ss_size = sizeof s_altStack;
        ::sigaltstack(&altStack, nullptr); // a stack overflow still gets its report
        struct sigaction action{};
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_ONSTACK;
        for (int sig : kFatalSignals)
            ::sigaction(sig, &action, nullptr);
        s.installed = true;
    }
    prepare();
}

QString CrashReporter::endpoint()
{
    return Config::instance().secondHost() + QStringLiteral("/api/mobile/crash_ios.php");
}

void CrashReporter::uploadCrashLog(WebAccess *manager)
{
    UtilDevice &link = UtilDevice::sharedUtilDevice();
    if (!link.isExsitCrashLog())
        return;
    const auto log = link.getCrashLog();
    const QVariant content = log ? log->value(QStringLiteral("content")) : QVariant();
    if (content.typeId() != QMetaType::QString) {
        // Nothing in it could ever be sent; posting it empty at every launch helps nobody.
        link.deleteCrashLog();
        return;
    }
    auto *client = new HTTPClient(manager, manager);
    client->postPath(
        endpoint(), {{QStringLiteral("content"), content}},
        [client](const ReplyValue &reply) {
            if (intForKey(reply, QStringLiteral("msg")) == 1)
                UtilDevice::sharedUtilDevice().deleteCrashLog();
            client->deleteLater();
        },
        [client](const APIError &) { client->deleteLater(); }, client);
}

void CrashReporter::testUploadCrashLog(WebAccess *manager)
{
    const QString text = reportText(currentContext(), deviceToday(), {}, {}, {});
    auto *client = new HTTPClient(manager, manager);
    client->setParameterEncoding(HTTPClient::ParameterEncoding::Json);
    client->postPath(
        endpoint(), {{QStringLiteral("content"), text}},
        [client](const ReplyValue &reply) {
            ResponseState::responseStateWithDic(reply);
            client->deleteLater();
        },
        [client](const APIError &) { client->deleteLater(); }, client);
}

bool CrashReporter::isInstalled()
{
    return state().installed;
}
