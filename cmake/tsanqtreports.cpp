// Linked into each program of the ThreadSanitizer tree (cmake/CommonSettings.cmake).
//
// Qt's libraries here are not built with ThreadSanitizer. It still sees the memory calls they
// make (a copy, an allocation, a free: the C library's functions, which it intercepts), but not
// the locks that order them, futexes and atomics inside the libraries. So memory that Qt hands
// from one thread to another itself (a task in a thread pool's queue, a posted event, a network
// reply's buffer, a font engine's cache) is reported as a race at each hand-off. A suppression
// cannot tell such a report from a race of ours: the same functions of Qt copy our buffers.
// This hook can, from what each access is (qtHandOff() below): it keeps every report where our
// code's own access (or a call our code makes itself, including what Qt's headers compile into
// it) meets a copy, a write or a free that Qt makes. A thread of ours writing a buffer while Qt
// copies or frees it on another is reported (tests/sanitizer/tst_racecanary.cpp); two threads
// that each hand one buffer of ours to Qt at once are not.
//
// It runs inside the runtime's report, with the runtime's locks held: it is compiled without
// the sanitizer (a function entry of an instrumented function may take those locks again),
// and what it compares with was read as the program started.

#include <dlfcn.h>
#include <elf.h>
#include <initializer_list>
#include <link.h>

// The runtime's interface for reading a report (the one debuggers use).
extern "C" int __tsan_get_report_data(void *report, const char **description, int *count, int *stackCount,
                                      int *mopCount, int *locCount, int *mutexCount, int *threadCount,
                                      int *uniqueTidCount, void **sleepTrace, unsigned long traceSize);
extern "C" int __tsan_get_report_mop(void *report, unsigned long index, int *tid, void **addr, int *size,
                                     int *write, int *atomic, void **trace, unsigned long traceSize);

namespace __tsan {
struct ReportDesc;
// The runtime's hook for each report, weak and empty there: true drops the report.
bool OnReport(const ReportDesc *report, bool suppressed);
} // namespace __tsan

namespace {

struct Range
{
    unsigned long begin = 0;
    unsigned long end = 0;
    bool holds(const void *pc) const
    {
        const auto at = reinterpret_cast<unsigned long>(pc);
        return begin <= at && at < end;
    }
};

template<int N>
struct Ranges
{
    Range range[N];
    int count = 0;
    void add(Range r)
    {
        if (count < N && r.begin < r.end)
            range[count++] = r;
    }
    bool hold(const void *pc) const
    {
        for (int i = 0; i < count; ++i) {
            if (range[i].holds(pc))
                return true;
        }
        return false;
    }
};

// Read once as the program starts, after the libraries it links are loaded: the report hook
// itself takes no lock (the loader's included) and asks the runtime nothing it is busy with.
Ranges<64> s_qtCode;     // the code of Qt's libraries (libQt6*)
Ranges<16> s_allocators; // the runtime's malloc, calloc and operator new
Ranges<16> s_freers;     // its free and operator delete
Ranges<64> s_memoryCalls; // every call above, the copies, fills and comparisons, and file I/O

bool startsWith(const char *text, const char *prefix)
{
    while (*prefix && *text == *prefix) {
        ++text;
        ++prefix;
    }
    return !*prefix;
}

int addQtCode(dl_phdr_info *info, size_t, void *)
{
    const char *name = info->dlpi_name;
    for (const char *c = info->dlpi_name; *c; ++c) {
        if (*c == '/')
            name = c + 1;
    }
    if (!startsWith(name, "libQt6"))
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X))
            s_qtCode.add({info->dlpi_addr + segment.p_vaddr, info->dlpi_addr + segment.p_vaddr + segment.p_memsz});
    }
    return 0;
}

// The code of the program's own definition of @p name: the runtime's interceptor.
Range functionNamed(const char *name)
{
    void *address = dlsym(RTLD_DEFAULT, name);
    Dl_info info{};
    void *entry = nullptr;
    if (!address || !dladdr1(address, &info, &entry, RTLD_DL_SYMENT) || !entry)
        return {};
    const auto *symbol = static_cast<const ElfW(Sym) *>(entry);
    const auto begin = reinterpret_cast<unsigned long>(address);
    return {begin, begin + symbol->st_size};
}

__attribute__((constructor)) void readCode()
{
    dl_iterate_phdr(addQtCode, nullptr);
    // malloc, calloc, operator new (plain, nothrow, aligned) and new[].
    for (const char *name : {"malloc", "calloc", "_Znwm", "_Znam", "_ZnwmRKSt9nothrow_t", "_ZnamRKSt9nothrow_t",
                             "_ZnwmSt11align_val_t", "_ZnamSt11align_val_t"})
        s_allocators.add(functionNamed(name));
    // free, operator delete (plain, sized, aligned) and delete[].
    for (const char *name : {"free", "_ZdlPv", "_ZdaPv", "_ZdlPvm", "_ZdaPvm", "_ZdlPvSt11align_val_t",
                             "_ZdaPvSt11align_val_t", "_ZdlPvmSt11align_val_t", "_ZdaPvmSt11align_val_t"})
        s_freers.add(functionNamed(name));
    for (const char *name : {"realloc", "memcpy", "memmove", "memset", "memcmp", "bcmp", "memchr", "strlen",
                             "strnlen", "strcmp", "strncmp", "strchr", "strrchr", "strstr", "strdup", "read",
                             "pread", "pread64", "readv", "recv", "recvfrom", "recvmsg", "write", "pwrite",
                             "pwrite64", "writev", "send", "sendto", "sendmsg"})
        s_memoryCalls.add(functionNamed(name));
}

// What one access of a report is, as far as telling Qt's hand-offs apart needs.
enum class Access { Ours, OursAtomic, QtAllocates, QtFrees, QtOther };

// An access of Qt's code is a memory call the runtime intercepts, called from one of Qt's
// libraries; an access of our instrumented code has our function on top instead.
Access accessOf(void *const *trace, bool atomic)
{
    const bool allocates = s_allocators.hold(trace[0]);
    const bool frees = s_freers.hold(trace[0]);
    if (!(allocates || frees || s_memoryCalls.hold(trace[0])) || !s_qtCode.hold(trace[1]))
        return atomic ? Access::OursAtomic : Access::Ours;
    return allocates ? Access::QtAllocates : frees ? Access::QtFrees : Access::QtOther;
}

bool isQt(Access access)
{
    return access == Access::QtAllocates || access == Access::QtFrees || access == Access::QtOther;
}

// Whether a race between @p a and @p b is one of Qt's own hand-offs:
// - both accesses are Qt's: memory Qt hands between threads under its own locks;
// - Qt allocates what our code then reads or writes on another thread: an object Qt made and
//   handed over itself (a posted event, a pool's task). Its allocation is all the runtime sees
//   of Qt's writes; the hand-off of its address, were it ours, is checked where we make it;
// - Qt frees what our code counts atomically on another thread: the reference count of Qt's
//   implicitly shared data, dropped by Qt's headers compiled into our code and freed by Qt.
bool qtHandOff(Access a, Access b)
{
    if (isQt(a) && isQt(b))
        return true;
    if (isQt(b))
        return qtHandOff(b, a);
    return isQt(a) && (a == Access::QtAllocates || (a == Access::QtFrees && b == Access::OursAtomic));
}

} // namespace

bool __tsan::OnReport(const ReportDesc *report, bool suppressed)
{
    if (suppressed)
        return true;
    auto *desc = const_cast<void *>(static_cast<const void *>(report));
    const char *description = nullptr;
    int count = 0, stacks = 0, mops = 0, locations = 0, mutexes = 0, threads = 0, tids = 0;
    void *sleep = nullptr;
    if (!__tsan_get_report_data(desc, &description, &count, &stacks, &mops, &locations, &mutexes, &threads,
                                &tids, &sleep, 1)
        || !description || !startsWith(description, "data-race") || description[9] || mops != 2)
        return false;
    Access access[2] = {};
    for (unsigned long i = 0; i < 2; ++i) {
        void *trace[2] = {};
        int tid = 0, size = 0, write = 0, atomic = 0;
        void *addr = nullptr;
        if (!__tsan_get_report_mop(desc, i, &tid, &addr, &size, &write, &atomic, trace, 2))
            return false;
        access[i] = accessOf(trace, atomic);
    }
    return qtHandOff(access[0], access[1]);
}
