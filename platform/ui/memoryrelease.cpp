#include "memoryrelease.h"

#include "platform/heap.h"
#include "platform/timer.h"

#include <QByteArray>
#include <QFile>
#include <QPixmapCache>

#include <algorithm>

#include <sys/mman.h>

namespace {

/// Drops this process's resident pages of the font files it has mapped. They are clean pages
/// of read-only mappings: a glyph read again later reads them in again, from the page cache.
void dropFontFilePages()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return;
    // "start-end perms offset dev inode path"
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || !fields.at(1).startsWith("r-") || fields.at(1).contains('w'))
            continue;
        const QByteArray path = fields.at(5).toLower();
        if (!path.endsWith(".ttf") && !path.endsWith(".ttc") && !path.endsWith(".otf") && !path.endsWith(".otc"))
            continue;
        const QList<QByteArray> range = fields.at(0).split('-');
        bool startOk = false;
        bool endOk = false;
        const quintptr start = range.value(0).toULongLong(&startOk, 16);
        const quintptr end = range.value(1).toULongLong(&endOk, 16);
        if (startOk && endOk && end > start)
            madvise(reinterpret_cast<void *>(start), end - start, MADV_DONTNEED);
    }
}

} // namespace

MemoryRelease &MemoryRelease::instance()
{
    // Never destroyed: its timer may still be armed when the clocks end.
    static MemoryRelease *const release = new MemoryRelease;
    return *release;
}

MemoryRelease::MemoryRelease()
    : m_timer(new Timer(this))
{
    connect(m_timer, &Timer::timeout, this, &MemoryRelease::release);
}

MemoryRelease::~MemoryRelease() = default;

void MemoryRelease::onRelease(QObject *owner, std::function<void()> release)
{
    m_releasers.push_back({owner, std::move(release)});
    connect(owner, &QObject::destroyed, this, [this](QObject *gone) {
        std::erase_if(m_releasers, [gone](const Releaser &r) { return !r.owner || r.owner == gone; });
    });
}

void MemoryRelease::releaseSoon()
{
    m_timer->start(kDelay, false);
}

void MemoryRelease::release()
{
    m_timer->stop();
    ++m_releases;
    // A releaser may register or end another: each runs from a copy.
    const std::vector<Releaser> releasers = m_releasers;
    for (const Releaser &r : releasers) {
        if (r.owner)
            r.release();
    }
    QPixmapCache::clear();
    // What the screens freed lies in pages of the heaps of every thread: back to the system.
    Heap::trim();
    dropFontFilePages();
}

#include "moc_memoryrelease.cpp"
