#include "backgroundwork.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

namespace {

// Two workers: a reply's rows are built while the next reply is parsed.
constexpr int kWorkers = 2;

struct Pools
{
    QThreadPool workers;
    QThreadPool writer; // one thread: writes land in the order they were queued
    QMutex probeLock;
    BackgroundWork::Probe probe;
    // Held through each write and by supersedeWrites(), which counts a file's epoch on:
    // a queued write of an earlier epoch is dropped.
    QMutex writeLock;
    QHash<QString, quint64> epochs;

    Pools()
    {
        workers.setMaxThreadCount(kWorkers);
        writer.setMaxThreadCount(1);
    }
    void waitForDone()
    {
        workers.waitForDone();
        writer.waitForDone();
    }
};

Pools *s_pools = nullptr;

// The application waits for what is under way before it goes (cache files are written whole).
void endPools()
{
    if (!s_pools)
        return;
    s_pools->waitForDone();
    delete s_pools;
    s_pools = nullptr;
}

// Created by the main thread on its first use.
Pools &pools()
{
    if (!s_pools) {
        s_pools = new Pools;
        qAddPostRoutine(endPools);
    }
    return *s_pools;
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
    if (s_pools) // no probe is set before the pools are
        probe(*s_pools, label);
}

void start(QLatin1StringView label, std::function<void()> work)
{
    Pools &p = pools();
    p.workers.start([&p, label, work = std::move(work)] {
        probe(p, label);
        work();
    });
}

void queueWrite(const QString &filePath, std::function<void()> write)
{
    Pools &p = pools();
    quint64 epoch = 0;
    {
        const QMutexLocker locker(&p.writeLock);
        epoch = p.epochs.value(filePath);
    }
    p.writer.start([&p, filePath, epoch, write = std::move(write)] {
        probe(p, QLatin1StringView("cache write"));
        const QMutexLocker locker(&p.writeLock);
        if (p.epochs.value(filePath) == epoch)
            write();
    });
}

void supersedeWrites(const QString &filePath)
{
    if (!s_pools)
        return; // nothing was ever queued
    const QMutexLocker locker(&s_pools->writeLock);
    ++s_pools->epochs[filePath];
}

void waitForDone()
{
    if (s_pools)
        s_pools->waitForDone();
}

} // namespace BackgroundWork
