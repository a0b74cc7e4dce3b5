// Linked into each program of the ThreadSanitizer tree (cmake/CommonSettings.cmake).
//
// QProcess starts its child with clone(CLONE_VM | CLONE_VFORK): the child borrows the
// parent's memory, and so ThreadSanitizer's per-thread state, until it runs the new program.
// The runtime of clang 14 handles that clone as a fork: the child attaches the shared state
// for itself, and then the parent's own attach finds it taken and stops the program on a
// failed internal check. Such a clone goes to the C library here, past the runtime: the
// parent is stopped until the child has run its program, so there is no memory access of
// ours for ThreadSanitizer to order. Every other clone still goes through the runtime.

#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

// The runtime's own handling of clone, which the definition below takes the place of.
extern "C" int __interceptor_clone(int (*fn)(void *), void *stack, int flags, void *arg,
                                   pid_t *parentTid, void *tls, pid_t *childTid);

extern "C" __attribute__((no_sanitize("thread"))) int clone(int (*fn)(void *), void *stack,
                                                            int flags, void *arg, ...)
{
    // The C library reads these three only when the flags ask for them; reading them always,
    // whatever the caller passed, is what the runtime does too.
    va_list rest;
    va_start(rest, arg);
    auto *parentTid = va_arg(rest, pid_t *);
    auto *tls = va_arg(rest, void *);
    auto *childTid = va_arg(rest, pid_t *);
    va_end(rest);

    constexpr int sharesMemoryUntilExec = CLONE_VM | CLONE_VFORK;
    if ((flags & sharesMemoryUntilExec) != sharesMemoryUntilExec)
        return __interceptor_clone(fn, stack, flags, arg, parentTid, tls, childTid);

    using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
    static const auto libraryClone = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    return libraryClone(fn, stack, flags, arg, parentTid, tls, childTid);
}
