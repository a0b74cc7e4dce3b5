#include "backgroundwork.h"

#include "tsanhandoff.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

#include <atomic>

namespace {

// Two workers: a reply's rows are built while the next reply is parsed.
constexpr int kWorkers = 2;

struct Pools
{
    QThreadPool workers;
    QThreadPool writer; // one thread: writes land in the order they were queued
    QMutex probeLock;
    BackgroundWork::Probe probe;
    // supersedeWrites() counts a file's epoch on: a queued write of an earlier epoch is
    // dropped. The lock is held for a look-up, a count, or a write's epoch check with its
    // rename; never through a value's conversion or the writing of its bytes.
    QMutex epochLock;
    QHash<QString, quint64> epochs;
    std::stop_source ending;

    Pools()
    {
        workers.setMaxThreadCount(kWorkers);
        writer.setMaxThreadCount(1);
    }
    // Each task releases on its pool as it ends: whoever waited for the pool sees its work.
    void waitForDone()
    {
        workers.waitForDone();
        TsanHandoff::acquire(&workers);
        writer.waitForDone();
        TsanHandoff::acquire(&writer);
    }
};

// Made and ended by the main thread; warm-up threads read it (probeHere) at any time.
std::atomic<Pools *> s_pools = nullptr;

// The queued write running on the writing thread: the file it may put in place, and its epoch.
struct RunningWrite
{
    QString filePath;
    quint64 epoch;
};
thread_local const RunningWrite *t_running = nullptr;

// The application waits for what is under way before it goes (cache files are written whole).
void endPools()
{
    Pools *p = s_pools.exchange(nullptr);
    if (!p)
        return;
    p->ending.request_stop();
    p->waitForDone();
    delete p;
}

// Created by the main thread on its first use.
Pools &pools()
{
    Pools *p = s_pools.load();
    if (!p) {
        p = new Pools;
        s_pools.store(p);
        qAddPostRoutine(endPools);
    }
    return *p;
}

void probe(Pools &p, QLatin1StringView label)
{
    BackgroundWork::Probe copy;
    {
        const QMutexLocker locker(&p.probeLock);
        copy = p.probe;
    }
    if (copy)
        copy(label);
}

} // namespace

namespace BackgroundWork {

void setProbe(Probe probe)
{
    Pools &p = pools();
    const QMutexLocker locker(&p.probeLock);
    p.probe = std::move(probe);
}

void probeHere(QLatin1StringView label)
{
    if (Pools *p = s_pools.load()) // no probe is set before the pools are
        probe(*p, label);
}

void start(QLatin1StringView label, std::function<void()> work)
{
    Pools &p = pools();
    p.workers.start(TsanHandoff::handed([&p, label, work = std::move(work)] {
        probe(p, label);
        work();
        TsanHandoff::release(&p.workers);
    }));
}

void queueWrite(const QString &filePath, std::function<void()> write)
{
    Pools &p = pools();
    quint64 epoch = 0;
    {
        const QMutexLocker locker(&p.epochLock);
        epoch = p.epochs.value(filePath);
    }
    p.writer.start(TsanHandoff::handed([&p, filePath, epoch, write = std::move(write)] {
        probe(p, kWriteLabel);
        {
            const QMutexLocker locker(&p.epochLock);
            if (p.epochs.value(filePath) != epoch)
                return TsanHandoff::release(&p.writer);
        }
        const RunningWrite running{filePath, epoch};
        t_running = &running;
        write();
        t_running = nullptr;
        TsanHandoff::release(&p.writer);
    }));
}

void supersedeWrites(const QString &filePath)
{
    Pools *p = s_pools.load();
    if (!p)
        return; // nothing was ever queued
    const QMutexLocker locker(&p->epochLock);
    ++p->epochs[filePath];
}

bool commitFile(const QString &filePath, const std::function<bool()> &rename)
{
    const RunningWrite *running = t_running;
    Pools *p = s_pools.load();
    if (!running || !p || running->filePath != filePath)
        return rename();
    probe(*p, kCommitLabel);
    const QMutexLocker locker(&p->epochLock);
    return p->epochs.value(filePath) == running->epoch && rename();
}

std::stop_token endToken()
{
    return pools().ending.get_token();
}

void waitForDone()
{
    if (Pools *p = s_pools.load())
        p->waitForDone();
}

} // namespace BackgroundWork
