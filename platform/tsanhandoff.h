#pragma once

#include <type_traits>
#include <utility>

// Qt's libraries are not built with ThreadSanitizer here, so it cannot see the ordering they
// give a task handed to a thread pool, a call queued to the main thread, or a pool's wait for
// its tasks: it reports both sides as a race. Our own hand-off points say that ordering
// themselves. Outside a ThreadSanitizer build all of this is nothing.
#if defined(__SANITIZE_THREAD__)
#define KORVANE_TSAN_HANDOFF 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KORVANE_TSAN_HANDOFF 1
#endif
#endif

#ifdef KORVANE_TSAN_HANDOFF
#include <sanitizer/tsan_interface.h>
#endif

namespace TsanHandoff {

/// What this thread wrote so far is seen by a thread that then calls acquire() on @p addr.
inline void release([[maybe_unused]] const void *addr)
{
#ifdef KORVANE_TSAN_HANDOFF
    __tsan_release(const_cast<void *>(addr));
#endif
}

/// This thread sees what was written before each release() on @p addr.
inline void acquire([[maybe_unused]] const void *addr)
{
#ifdef KORVANE_TSAN_HANDOFF
    __tsan_acquire(const_cast<void *>(addr));
#endif
}

#ifdef KORVANE_TSAN_HANDOFF
/// A callable handed to another thread. The hand-off is keyed on the callable's own address,
/// which the receiving thread knows without reading anything the sender wrote: each copy or
/// move releases at its new place once it is whole (so the last one, into the queue's own
/// storage, covers everything written before), and the call and the destruction acquire there
/// first. The call releases again as it ends: the queue may drop its last reference to the
/// callable on the sending thread, after the receiving one has run it.
template<typename Fn>
class Handed
{
public:
    explicit Handed(Fn fn)
        : m_fn(std::move(fn))
    {
        release(this);
    }
    Handed(const Handed &other)
        : m_fn((acquire(&other), other.m_fn))
    {
        release(this);
    }
    Handed(Handed &&other) noexcept(std::is_nothrow_move_constructible_v<Fn>)
        : m_fn((acquire(&other), std::move(other.m_fn)))
    {
        release(this);
    }
    Handed &operator=(const Handed &) = delete;
    Handed &operator=(Handed &&) = delete;
    ~Handed() { acquire(this); }

    decltype(auto) operator()()
    {
        acquire(this);
        const ReleasedOnReturn released{this};
        return m_fn();
    }

private:
    struct ReleasedOnReturn
    {
        const void *addr;
        ~ReleasedOnReturn() { release(addr); }
    };

    Fn m_fn;
};
#endif

/// @p fn, ready to be handed to another thread (a pool's task, a queued call).
template<typename Fn>
auto handed(Fn &&fn)
{
#ifdef KORVANE_TSAN_HANDOFF
    return Handed<std::decay_t<Fn>>(std::forward<Fn>(fn));
#else
    return std::decay_t<Fn>(std::forward<Fn>(fn));
#endif
}

} // namespace TsanHandoff
