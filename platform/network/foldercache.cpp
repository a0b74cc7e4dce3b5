/*
 * Keeps network replies in a folder, one file per address, and reads a file whole and decodes it
 * for each question about it. A store takes two steps: prepare() hands out a memory buffer and
 * notes it in m_prepared, then insert() takes the body from it and store() writes the file. m_size
 * is a running total of the files' bytes, with -1 for unknown, which makes the next use count the
 * folder again. When the total passes the cap, expire() deletes the files stored longest ago.
 */
#include "foldercache.h"

#include "platform/datapaths.h"
#include "platform/documents.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cstring>
#include <optional>
#include <tuple>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An entry's file: "<sha-1 of the address, 40 hex digits>.entry", its stream holding the
// marker, the version, the meta data and the body.
constexpr char kEntrySuffix[] = ".entry";
constexpr quint32 kMarker = 0x4b464331; // "KFC1"
// decode() treats an entry with another version as missing, so a change to what store() writes
// needs a new number here.
constexpr qint32 kVersion = 1;
// Shrunk to this share of the cap once over it, so the next few stores remove nothing.
constexpr qint64 kKeptPercent = 90;

bool isEntryName(const char *name)
{
    const size_t length = std::strlen(name);
    // sizeof counts the terminating zero, hence the -1: a name has 40 + 6 = 46 characters. With
    // the length checked first, name + 40 stays inside the string. clear() and expire() delete
    // whatever passes this test, so it must stay narrow.
    if (length != 40 + sizeof kEntrySuffix - 1 || std::strcmp(name + 40, kEntrySuffix) != 0)
        return false;
    return std::all_of(name, name + 40, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

struct Entry
{
    QByteArray name;
    qint64 size = 0;
    // The file's modification time, by which expire() picks what goes first.
    struct timespec stored{};
};

// The cache's entries in the folder open on @p fd, never anything else of it.
QList<Entry> entries(int fd)
{
    QList<Entry> found;
    // closedir() also closes the descriptor it was given, so the listing runs on a duplicate and
    // fd stays the caller's. The two share one read position: a second listing on the same fd
    // would start where this one stopped, so callers open the folder anew for each.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR *dir = own >= 0 ? ::fdopendir(own) : nullptr;
    if (!dir) {
        // A failed fdopendir() does not take the descriptor over, so it is closed here.
        if (own >= 0)
            ::close(own);
        return found;
    }
    while (const dirent *entry = ::readdir(dir)) {
        struct stat st{};
        // Links are looked at themselves and not followed, so the regular-file test turns them
        // down. A file that vanishes after readdir() fails fstatat() and is skipped.
        if (isEntryName(entry->d_name) && ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(st.st_mode))
            found.append({QByteArray(entry->d_name), qint64(st.st_size), st.st_mtim});
    }
    ::closedir(dir);
    return found;
}

std::optional<std::pair<QNetworkCacheMetaData, QByteArray>> decode(const QByteArray &bytes)
{
    QDataStream in(bytes);
    // This has to match the stream version set in store(), or the meta data may be read in another
    // layout.
    in.setVersion(QDataStream::Qt_6_4);
    quint32 marker = 0;
    qint32 version = 0;
    QNetworkCacheMetaData meta;
    QByteArray body;
    in >> marker >> version;
    // Checked before the rest is read, so bytes of another format are not parsed as meta data.
    if (marker != kMarker || version != kVersion)
        return std::nullopt;
    in >> meta >> body;
    // A file cut short leaves the stream in an error state and is refused, even when its meta data
    // was read in full.
    if (in.status() != QDataStream::Ok || !meta.isValid())
        return std::nullopt;
    return std::make_pair(meta, body);
}

} // namespace

FolderCache::FolderCache(const QString &folder, qint64 maxBytes, QObject *parent)
    : QAbstractNetworkCache(parent)
    , m_folder(folder)
    , m_maxBytes(maxBytes)
{
}

FolderCache::~FolderCache()
{
    // Buffers handed out by prepare() and neither inserted nor removed still belong to the cache.
    qDeleteAll(m_prepared.keys());
}

QString FolderCache::entryPath(const QUrl &url) const
{
    // The hash gives any address a name of fixed length without characters a path would trip over.
    // It cannot be turned back into the address, so readers compare the address stored inside the
    // entry with the one they asked for.
    const QByteArray hash = QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha1).toHex();
    return m_folder + QLatin1Char('/') + QLatin1String(hash) + QLatin1String(kEntrySuffix);
}

QNetworkCacheMetaData FolderCache::metaData(const QUrl &url)
{
    const std::optional<QByteArray> bytes = Documents::readFile(entryPath(url), m_maxBytes);
    const auto entry = bytes ? decode(*bytes) : std::nullopt;
    return entry && entry->first.url() == url ? entry->first : QNetworkCacheMetaData();
}

void FolderCache::updateMetaData(const QNetworkCacheMetaData &metaData)
{
    const std::optional<QByteArray> bytes = Documents::readFile(entryPath(metaData.url()), m_maxBytes);
    // The whole file is written again with its old body, which renews its modification time and so
    // moves the entry to the back of the queue in expire().
    if (const auto entry = bytes ? decode(*bytes) : std::nullopt; entry && entry->first.url() == metaData.url())
        store(metaData, entry->second);
}

QIODevice *FolderCache::data(const QUrl &url)
{
    const std::optional<QByteArray> bytes = Documents::readFile(entryPath(url), m_maxBytes);
    const auto entry = bytes ? decode(*bytes) : std::nullopt;
    if (!entry || entry->first.url() != url)
        return nullptr;
    // The buffer has no parent and belongs to the caller. It holds the body itself, so the entry
    // may be removed or replaced while it is being read.
    auto *buffer = new QBuffer;
    buffer->setData(entry->second);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

bool FolderCache::remove(const QUrl &url)
{
    // A store under way for the address is what a removal cancels first, as the network
    // manager gives a reply up with it.
    for (auto it = m_prepared.begin(); it != m_prepared.end(); ++it) {
        if (it.value().url() == url) {
            // The device is gone after this, so whoever got it from prepare() must not touch it
            // again. Erasing spoils the iterator, hence the return straight after.
            delete it.key();
            m_prepared.erase(it);
            return true;
        }
    }
    const QString path = entryPath(url);
    const bool existed = Documents::fileExists(path);
    // The size of the removed file is not known here, so the total is forgotten instead of being
    // lowered.
    m_size = -1;
    return Documents::removeFile(path) && existed;
}

qint64 FolderCache::cacheSize() const
{
    // A fresh count is returned but not kept here; store() is what puts it into m_size. A folder
    // that cannot be opened counts as empty.
    if (m_size >= 0)
        return m_size;
    const DataPaths::Folder folder = DataPaths::openFolder(m_folder);
    qint64 size = 0;
    if (folder.isValid()) {
        for (const Entry &entry : entries(folder.fd()))
            size += entry.size;
    }
    return size;
}

QIODevice *FolderCache::prepare(const QNetworkCacheMetaData &metaData)
{
    if (!metaData.isValid() || !metaData.url().isValid() || !metaData.saveToDisk())
        return nullptr;
    // A body that would take most of the cap is not kept.
    for (const auto &[name, value] : metaData.rawHeaders()) {
        // With a cap of 1000 bytes, a stated length of 750 passes and 751 is refused. A missing or
        // unreadable length passes too, so insert() checks the real size again.
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0 && value.toLongLong() > m_maxBytes * 3 / 4)
            return nullptr;
    }
    auto *buffer = new QBuffer;
    buffer->open(QIODevice::ReadWrite);
    // The cache stays the owner of the buffer until insert() or remove() deletes it; the caller
    // only writes to it.
    m_prepared.insert(buffer, metaData);
    return buffer;
}

void FolderCache::insert(QIODevice *device)
{
    const auto found = m_prepared.constFind(device);
    if (found == m_prepared.cend())
        return;
    const QNetworkCacheMetaData meta = *found;
    m_prepared.erase(found);
    // The cast holds because prepare() puts nothing but QBuffers into m_prepared. The byte array
    // shares the buffer's data and keeps it alive after the device is deleted.
    const QByteArray body = static_cast<QBuffer *>(device)->data();
    delete device;
    if (body.size() <= m_maxBytes * 3 / 4)
        store(meta, body);
}

void FolderCache::clear()
{
    const DataPaths::Folder folder = DataPaths::openFolder(m_folder);
    if (folder.isValid()) {
        // Other files in the folder are left alone, and so are buffers in m_prepared, which can
        // still be inserted afterwards.
        for (const Entry &entry : entries(folder.fd()))
            ::unlinkat(folder.fd(), entry.name.constData(), 0);
    }
    m_size = -1;
}

bool FolderCache::store(const QNetworkCacheMetaData &metaData, const QByteArray &body)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << kMarker << kVersion << metaData << body;
    if (out.status() != QDataStream::Ok || !Documents::writeFileAtomic(entryPath(metaData.url()), bytes))
        return false;
    // An unknown total is counted with the new file already in the folder, so its size is not
    // added again. Otherwise an entry that replaces another adds its full size, so the total can
    // run high; expire() counts the files before it deletes any.
    m_size = m_size < 0 ? cacheSize() : m_size + bytes.size();
    if (m_size > m_maxBytes)
        expire();
    return true;
}

void FolderCache::expire()
{
    const DataPaths::Folder folder = DataPaths::openFolder(m_folder);
    // Set first so that a folder that cannot be opened leaves the total unknown, not out of date.
    m_size = -1;
    if (!folder.isValid())
        return;
    QList<Entry> all = entries(folder.fd());
    // Oldest first by time of writing. Reading an entry does not renew it, so one in frequent use
    // can still go first.
    std::sort(all.begin(), all.end(), [](const Entry &a, const Entry &b) {
        return std::tie(a.stored.tv_sec, a.stored.tv_nsec) < std::tie(b.stored.tv_sec, b.stored.tv_nsec);
    });
    qint64 size = 0;
    for (const Entry &entry : std::as_const(all))
        size += entry.size;
    // With a cap of 1000 bytes the goal is 900: files of 400, 300 and 350 bytes, oldest first,
    // make 1050, and deleting the first leaves 650 and ends the loop.
    const qint64 goal = m_maxBytes * kKeptPercent / 100;
    for (const Entry &entry : std::as_const(all)) {
        if (size <= goal)
            break;
        // A file that could not be deleted stays in the count, and the loop goes on to the next
        // oldest.
        if (::unlinkat(folder.fd(), entry.name.constData(), 0) == 0)
            size -= entry.size;
    }
    m_size = size;
}

#include "moc_foldercache.cpp"
