#pragma once

#include "mainqueue.h"

#include <QLatin1StringView>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

/// Work on a reply that costs what the reply holds, kept off the UI thread: a large reply's
/// parse, the rows a list builds from it, and the cache files written from it.
///
/// run() builds a value on a worker thread and hands it to the main thread by a queued
/// call, unless its receiver is gone by then: a screen closed meanwhile gets nothing. The
/// work must read only what it was given (a reply, copies of plain values), never the
/// receiver. queueWrite() runs file writes on one writing thread, in the order they were
/// queued; a synchronous write or removal of the same file first calls supersedeWrites(),
/// so a queued write never lands after it. The UI thread never waits for the writing
/// thread: a queued write turns its value into bytes and writes them to a file of its own
/// holding no lock, and only the rename that puts that file in place is checked against
/// the supersedes, under a lock held for that rename alone.
namespace BackgroundWork {

/// The labels of the writing thread's work: a queued write, and the rename that puts its file in
/// place.
inline constexpr QLatin1StringView kWriteLabel{"cache write"};
inline constexpr QLatin1StringView kCommitLabel{"cache commit"};

/// Called on the thread of each piece of work, with its label, just before it runs: a
/// test sees where the work runs (and may hold it there).
using Probe = std::function<void(QLatin1StringView label)>;
void setProbe(Probe probe);
/// Calls the probe with @p label on the calling thread. What a reply or a cache is built into
/// (a list's rows, its records) calls it where it builds, so a test sees the thread that
/// building ran on wherever it is called from, a done callback included.
void probeHere(QLatin1StringView label);

/// Runs @p work on a worker thread (the probe first). Internal to run().
void start(QLatin1StringView label, std::function<void()> work);

/// Runs @p work on a worker thread and @p done with its result on the main thread later,
/// unless @p receiver has been destroyed by then; work whose receiver is gone before it
/// starts (a screen left while its rows waited for a worker) does not run at all. @p label
/// is a constant of the work's owner, beside that owner's code: tests name the same one.
template<typename Work, typename Done>
void run(QObject *receiver, QLatin1StringView label, Work work, Done done)
{
    using Result = decltype(work());
    start(label, [guard = QPointer<QObject>(receiver), work = std::move(work), done = std::move(done)]() mutable {
        // The guard's count is atomic: reading it here races with nothing.
        if (guard.isNull())
            return;
        auto result = std::make_shared<Result>(work());
        MainQueue::async([guard = std::move(guard), done = std::move(done), result = std::move(result)]() mutable {
            if (guard)
                done(std::move(*result));
        });
    });
}

/// Runs @p write on the writing thread after the writes queued before it, unless a
/// supersedeWrites() of @p filePath comes first. @p write writes @p filePath (and only it)
/// through Documents::writeFileAtomic(), whose rename commitFile() guards.
void queueWrite(const QString &filePath, std::function<void()> write);
/// Drops the writes of @p filePath queued so far, and the one under way unless its file is
/// already in place: the caller's own write or removal of the file that follows is the last
/// word. It waits at most for a rename, never for a write.
void supersedeWrites(const QString &filePath);
/// Puts a finished file in place at @p filePath by @p rename, unless the queued write running
/// on this thread (the writing thread) for that path has been superseded meanwhile: then
/// nothing is renamed and the result is false. Elsewhere it just runs @p rename.
bool commitFile(const QString &filePath, const std::function<bool()> &rename);

/// Waits until no work and no write is queued or running (tests, benchmarks; the
/// application waits for them when it ends).
void waitForDone();

/// Requested as the application ends, before it waits for the work under way: work that can
/// run long (a sweep of a folder of any size) looks at it between its steps and stops, so a
/// close waits for a step at most, never for the whole of it. Called on the main thread.
std::stop_token endToken();

} // namespace BackgroundWork
