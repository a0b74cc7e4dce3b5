#pragma once

#include <thread>
#include <utility>

/// A thread that works for its owner: waited for by wait(), and by the destructor at the
/// latest, so that its work never outlives what it uses.
class OwnedThread
{
public:
    OwnedThread() = default;
    template<typename Work>
    explicit OwnedThread(Work &&work)
        : m_thread(std::forward<Work>(work))
    {
    }
    ~OwnedThread() { wait(); }

    OwnedThread(OwnedThread &&) noexcept = default;
    OwnedThread &operator=(OwnedThread &&other) noexcept
    {
        wait();
        m_thread = std::move(other.m_thread);
        return *this;
    }

    /// Waits until the work is done. Safe to call more than once.
    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};
