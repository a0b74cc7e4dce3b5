#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QThreadPool>
#include <QUrl>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QLabel;
class WebAccess;

/// Pictures from web addresses for picture views: the placeholder at once, the
/// picture when it arrives. One network manager with a disk cache serves every
/// screen, decoded pictures stay in a memory cache bounded by bytes, and requests
/// for one address are shared. A view set again (a reused cell) never takes the
/// late result of its earlier address.
///
/// A picture is decoded at the size it is shown (times the screen's pixel ratio),
/// never larger than it came, so a feed of huge photos costs what a feed of small
/// ones does; the memory cache counts the decoded bytes, one entry per address and
/// size. Decoding runs on the loader's own few threads (never Qt's global pool, which
/// the main thread waits on when it scales a picture); a decode that runs longer than
/// kDecodeTimeout is given up, a JPEG of more than kMaxScans scans is refused before it is
/// decoded, and pictures whose drawing cost no size bounds (vector formats) are refused. A
/// decode nobody waits for any more (given up, or its views gone or set to another picture)
/// stops at its next read. Only the finished picture comes back to the main thread.
/// Screens run their own picture work (the album's thumbnails) on the same threads, with
/// the same rule for late results.
class ImageLoader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageLoader)
public:
    /// Bytes received and the total the server declared (-1 when unknown).
    using Progress = std::function<void(qint64 received, qint64 total)>;
    /// The picture, or a null image when there is none (no address, a failure, a refusal).
    using Completion = std::function<void(const QImage &image)>;
    /// What a view shows for a picture (a circle, a scaled copy); empty: the picture itself.
    using Render = std::function<QPixmap(const QImage &image)>;

    static constexpr qint64 kDiskCacheBytes = 50 * 1024 * 1024;
    static constexpr qint64 kMemoryCacheBytes = 32 * 1024 * 1024;
    /// A reply larger than this is dropped.
    static constexpr qint64 kMaxReplyBytes = 10 * 1024 * 1024;
    /// A picture declaring more pixels than this is refused before it is decoded.
    static constexpr qint64 kMaxPixels = 4096 * 4096;
    /// A JPEG of more scans than this is refused. A progressive decoder walks every block of
    /// the picture again for each scan, however few bytes the scan holds: about 20 ms a scan
    /// at the most pixels a picker takes, where an encoder's progressive file has about ten.
    static constexpr int kMaxScans = 100;
    /// Decodes that run at once; more wait their turn.
    static constexpr int kDecodeThreads = 2;
    /// A decode running longer than this is given up: its waiters get no picture.
    static constexpr std::chrono::seconds kDecodeTimeout{10};
    /// How long a picture on disk serves when its server gave no expiry.
    static constexpr std::chrono::seconds kDiskCacheAge{7 * 24 * 3600};
    /// A download that makes no progress for this long ends.
    static constexpr std::chrono::seconds kTimeout{30};
    /// At a memory release a view out of sight keeps a picture of at most this many bytes as
    /// it is, and a larger one as a copy scaled down to this many...
    static constexpr qint64 kKeptPictureBytes = 64 * 1024;
    /// ...while all they keep stays within this many bytes; past it, views show their
    /// placeholders.
    static constexpr qint64 kKeptBytes = 4 * 1024 * 1024;

    /// @p cacheDir is the disk cache's folder; empty: no disk cache.
    explicit ImageLoader(const QString &cacheDir, QObject *parent = nullptr);
    ~ImageLoader() override;

    /// The app's loader (its disk cache under the data folder), made on first use.
    static ImageLoader &shared();
    /// Replaces the shared loader (the caller keeps it); nullptr restores the default.
    static void setShared(ImageLoader *loader);

    /// The web host's picture folder, "<web host>/zrt_img/" (or @p host's); the reference
    /// holds until the folder of another host is asked for.
    static const QString &imageBase(const QString &host = {});
    /// A picture path as an address: a path containing "http" anywhere is used as it
    /// is, any other non-empty path is put after imageBase(), an empty one gives none.
    static QString imageAddress(const QString &path);

    /// The size that asks for a picture as large as the loader allows (kMaxPixels): a
    /// viewer showing one picture alone.
    static QSize fullSize() { return {}; }

    /// Shows @p placeholder on @p view at once and the picture at @p address (through
    /// @p render) when it arrives; the placeholder stays when there is none. A view that
    /// shows the picture of @p address for @p shown already keeps it until it arrives anew.
    /// @p shown is the box the picture fills on screen, in points. A view out of sight at a
    /// memory release (MemoryRelease) keeps its picture, or a smaller copy of a large one
    /// (kKeptPictureBytes, kKeptBytes), and gets the whole picture again when it is next
    /// shown, unless something else was shown on it meanwhile: a view never shows its
    /// placeholder where its picture was.
    void setImage(QLabel *view, const QString &address, const QSize &shown, const QPixmap &placeholder,
                  const Render &render = {}, const Progress &progress = {});
    /// Gets the picture at @p address for @p target, replacing the target's earlier
    /// request, decoded just large enough to cover @p shown (points, times the screen's
    /// pixel ratio; its aspect kept) or at fullSize(). A picture in the memory cache,
    /// or none for an address that is not http or https, is given at once; otherwise
    /// @p done is called later on the main thread, unless the target is gone or asked
    /// for something else meanwhile.
    void load(QObject *target, const QString &address, const QSize &shown, Completion done, Progress progress = {});
    /// Forgets @p target's request; a download nobody waits for any more ends, and a job
    /// not begun never begins.
    void cancel(QObject *target);

    /// Work that makes a picture from something at hand (a file of the member's), on a
    /// decode thread; it bounds its own cost (a size guard, a scaled decode), as no
    /// timeout gives it up. @p wanted turns false once nobody waits for the picture: a
    /// long job looks at it and stops early.
    using Job = std::function<QImage(const std::atomic_bool &wanted)>;
    /// Runs @p job on the loader's decode threads, behind the decodes already waiting, for
    /// @p target, replacing the target's earlier request. @p done gets the picture on the
    /// main thread, unless the target is gone, asked for something else or was cancelled
    /// meanwhile; a job not begun by then never begins, one running is told to stop.
    void run(QObject *target, Job job, Completion done);
    /// Work on a file at hand whose result is no picture (a picture's header): as run(),
    /// with the same turn, target and late-result rules.
    using Task = std::function<QVariant(const std::atomic_bool &wanted)>;
    using TaskDone = std::function<void(const QVariant &result)>;
    void runTask(QObject *target, Task task, TaskDone done);

    /// The decoded picture of @p address for @p shown in memory, or a null image.
    QImage cachedImage(const QString &address, const QSize &shown) const;
    /// Decoded bytes held in the memory cache.
    qint64 memoryCost() const { return m_memory.totalCost(); }
    void clearMemoryCache();
    /// Downloads, decodes and jobs under way.
    int pendingCount() const;
    /// Waits up to @p timeout until no decode or job runs or waits on the decode threads
    /// (a test, or a benchmark between rounds); false when some still do.
    bool waitForDecodes(std::chrono::milliseconds timeout);
    /// The decode threads at work on a decode or a job (a test's look at the bound): a decode
    /// handed over past kDecodeThreads shows here at once, before its thread has begun.
    int busyDecodeThreads() const { return m_pool.activeThreadCount(); }
    WebAccess *networkManager() const { return m_network; }

    /// Turns a picture's bytes, read from @p bytes, into an image no larger than @p box
    /// pixels would need (invalid: the full allowed size); a null image refuses it. Runs on a
    /// decode thread, given bytes whose scans are within kMaxScans; their reads fail once
    /// nobody waits for the picture.
    using Decoder = std::function<QImage(QIODevice &bytes, const QSize &box)>;
    /// The decoder in use, the loader's own by default (tests put one of theirs).
    void setDecoder(Decoder decoder);
    /// The loader's own decoder.
    static QImage decode(QIODevice &bytes, const QSize &box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What setImage() put on a view, to put it there again after a release.
    struct ViewPicture {
        QString address;
        QSize shown;
        QPixmap placeholder;
        Render render;
        Progress progress;
        qint64 delivered = 0; // the cache key of the pixmap it delivered; 0: none yet
        bool released = false;
    };
    void releaseHiddenViews();
    void forgetView(QObject *view);

    struct Waiter {
        QObject *key;
        QPointer<QObject> target;
        quint64 ticket;
        QSize box; // pixels; invalid: the full size
        Completion done;
        Progress progress;
    };
    struct Decode;
    struct Download;
    struct Ticket {
        quint64 id;
        QUrl url;
        // A job's (no address): cleared when nobody waits for it any more.
        std::shared_ptr<std::atomic_bool> wanted;
        TaskDone done; // a job's, kept on the main thread
    };

    QSize boxFor(const QSize &shown) const;
    void start(const QUrl &url);
    void progressed(const QUrl &url, qint64 received, qint64 total);
    void downloaded(const QUrl &url);
    void startDecode(const QUrl &url, Download &download, const QSize &box);
    void decodeStarted(const QUrl &url, const std::shared_ptr<Decode> &decode);
    void decoded(const QUrl &url, const std::shared_ptr<Decode> &decode, const QImage &image);
    // Ends @p decode: its waiters get @p image, unless it was given up or nobody waits.
    void endDecode(const QUrl &url, const std::shared_ptr<Decode> &decode, const QImage &image);
    // Hands @p image to the waiters of @p url for @p box (all of them when @p box is
    // nullptr) and forgets the download once nobody waits and nothing decodes.
    void deliver(const QUrl &url, const QSize *box, const QImage &image);
    void jobDone(QObject *target, quint64 ticket, const QVariant &result);

    WebAccess *m_network;
    QCache<QString, QImage> m_memory;
    QHash<QObject *, ViewPicture> m_views; // by view
    QHash<QUrl, std::shared_ptr<Download>> m_downloads;
    // Each target's current request: the ticket a result must carry to be taken.
    QHash<QObject *, Ticket> m_tickets;
    quint64 m_nextTicket = 0;
    std::shared_ptr<const Decoder> m_decoder;
    // Declared last, so that it is gone (its running decodes finished) before the rest.
    QThreadPool m_pool;
};
