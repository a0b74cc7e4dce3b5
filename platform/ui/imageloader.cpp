#include "imageloader.h"

#include "memoryrelease.h"

#include "platform/config.h"
#include "platform/datapaths.h"
#include "platform/mainqueue.h"
#include "platform/web/webaccess.h"
#include "platform/timer.h"
#include "platform/tsanhandoff.h"
#include "platform/ui/jpegscans.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QIODevice>
#include <QImageReader>
#include <QLabel>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

ImageLoader *s_installed = nullptr;

// Bytes a decoder may allocate for one picture: the largest allowed, at four bytes a pixel.
constexpr int kAllocationLimitMB = int(ImageLoader::kMaxPixels * 4 / (1024 * 1024)) + 1;

// Covering a box whose aspect is far from the picture's (a panorama in a square) would
// still decode a huge picture: no more than this many times the box's pixels are kept.
constexpr double kMaxCoverFactor = 4;

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty();
}

// Raster formats only: their cost follows their pixels, which are checked before
// decoding. What a vector picture (SVG) costs to draw has nothing to do with the size
// it declares; one of 4000 x 4000 took minutes.
bool isAcceptedFormat(const QByteArray &format)
{
    static const QList<QByteArray> accepted{"png", "jpeg", "jpg", "gif", "bmp", "webp"};
    return accepted.contains(format.toLower());
}

QString memoryKey(const QUrl &url, const QSize &box)
{
    return QStringLiteral("%1x%2 ").arg(box.width()).arg(box.height()) + url.toString(QUrl::FullyEncoded);
}

// The size to decode a picture of @p size at to cover @p box, its aspect kept: never
// larger than it is, nor than kMaxCoverFactor times the box's pixels.
QSize decodedSize(const QSize &size, const QSize &box)
{
    if (!box.isValid() || box.isEmpty())
        return size;
    const double w = size.width();
    const double h = size.height();
    const double cover = std::max(box.width() / w, box.height() / h);
    const double bounded = std::sqrt(kMaxCoverFactor * box.width() * box.height() / (w * h));
    const double scale = std::min(cover, bounded);
    if (scale >= 1.0)
        return size;
    return QSize(std::max(1, int(std::lround(w * scale))), std::max(1, int(std::lround(h * scale))));
}

// Whether @p data holds no more scans than a decode takes. The bytes are all here: a count
// over them takes milliseconds, where a decode cut off at the bound would first make every
// pass the bound allows, seconds of a decode thread.
bool scansWithinBound(const QByteArray &data)
{
    JpegScans scans;
    scans.feed(data.constData(), data.size());
    return scans.count() <= ImageLoader::kMaxScans;
}

// A picture's bytes for a decoder to read, whose reads fail once nobody waits for the
// picture: the decode under way then ends at its next read. Unbuffered, so that no read
// is served from bytes taken before; and no QBuffer, whose bytes a JPEG decoder takes
// whole rather than reading them.
class WantedBytes final : public QIODevice
{
public:
    WantedBytes(const QByteArray &data, const std::atomic_bool &wanted)
        : m_data(data)
        , m_wanted(wanted)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return m_data.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (!m_wanted)
            return -1;
        const qint64 count = std::min(maxSize, m_data.size() - pos());
        if (count <= 0)
            return count < 0 ? -1 : 0;
        std::memcpy(data, m_data.constData() + pos(), size_t(count));
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_data;
    const std::atomic_bool &m_wanted;
};

} // namespace

/// One decode of a downloaded picture at one size.
struct ImageLoader::Decode {
    QSize box;
    // Cleared when nobody waits any more: a decode that has not begun then never does.
    std::atomic_bool wanted{true};
    QPointer<Timer> timer; // from the moment the decode begins; lives on the main thread
};

struct ImageLoader::Download {
    QPointer<WebReply> reply;
    Timer *timer = nullptr;
    QList<Waiter> waiters;
    bool tooLarge = false;
    bool downloaded = false;
    QByteArray data; // the picture's bytes while sizes of it are still wanted
    std::vector<std::shared_ptr<Decode>> decodes;
};

QImage ImageLoader::decode(QIODevice &bytes, const QSize &box)
{
    QImageReader reader(&bytes);
    reader.setAutoTransform(true);
    if (!isAcceptedFormat(reader.format()))
        return {};
    // The header's dimensions are checked before a pixel is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > kMaxPixels)
        return {};
    // The box is on screen, upright; the size read is before the picture is turned.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize scaled = decodedSize(size, turned ? box.transposed() : box);
    if (scaled != size)
        reader.setScaledSize(scaled);
    QImage image;
    if (!reader.read(&image))
        return {};
    // The format the screen paints fastest, converted here rather than on the main thread.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

ImageLoader::ImageLoader(const QString &cacheDir, QObject *parent)
    : QObject(parent)
    , m_network(new WebAccess(this))
    , m_memory(kMemoryCacheBytes)
    , m_decoder(std::make_shared<const Decoder>(&ImageLoader::decode))
{
    m_pool.setMaxThreadCount(kDecodeThreads);
    m_pool.setObjectName(QStringLiteral("ImageLoader decode"));
    if (!cacheDir.isEmpty() && DataPaths::ensurePrivateDir(cacheDir)) {
        // Reached through the app's folder handles: a link in place of the cache's folder (or
        // any above it) is refused, and only the cache's own entries are ever removed.
        m_network->setDiskCache(cacheDir, kDiskCacheBytes);
    }
    if (QImageReader::allocationLimit() == 0 || QImageReader::allocationLimit() > kAllocationLimitMB)
        QImageReader::setAllocationLimit(kAllocationLimitMB);
    // The pictures of screens out of sight go: the views shown hold their own copies.
    MemoryRelease::instance().onRelease(this, [this] {
        releaseHiddenViews();
        m_memory.clear();
    });
}

ImageLoader::~ImageLoader()
{
    // Decodes not begun never begin; the pool, destroyed first, waits for those running,
    // and jobs running are told to stop.
    m_pool.clear();
    for (const Ticket &ticket : std::as_const(m_tickets)) {
        if (ticket.wanted)
            *ticket.wanted = false;
    }
    for (const std::shared_ptr<Download> &download : std::as_const(m_downloads)) {
        if (download->reply) {
            download->reply->disconnect(this);
            download->reply->abort();
        }
    }
}

ImageLoader &ImageLoader::shared()
{
    if (s_installed)
        return *s_installed;
    // Lives as long as the application, whose network objects it holds.
    static QPointer<ImageLoader> s_default;
    if (!s_default)
        s_default = new ImageLoader(DataPaths::root() + QStringLiteral("/Caches/images"), QCoreApplication::instance());
    return *s_default;
}

void ImageLoader::setShared(ImageLoader *loader)
{
    s_installed = loader;
}

const QString &ImageLoader::imageBase(const QString &host)
{
    // Every avatar address of a member list starts with it: made again only when the
    // host changes, never for each address.
    // Initial-exec: the platform library is linked, never opened later, so a shared build
    // of it reaches these without the resolver's call at each address.
    thread_local QString lastHost __attribute__((tls_model("initial-exec")));
    thread_local QString lastBase __attribute__((tls_model("initial-exec")));
    const QString &from = host.isEmpty() ? Config::instance().webHost() : host;
    // The host is usually the very text seen last time: no need to compare its characters.
    const bool same = from.constData() == lastHost.constData() && from.size() == lastHost.size();
    if (lastBase.isNull() || (!same && from != lastHost)) {
        lastBase = from + QStringLiteral("/zrt_img/");
        lastHost = from;
    }
    return lastBase;
}

QString ImageLoader::imageAddress(const QString &path)
{
    if (path.isEmpty())
        return {};
    if (path.contains(QLatin1String("http")))
        return path;
    return imageBase() + path;
}

void ImageLoader::setImage(QLabel *view, const QString &address, const QSize &shown, const QPixmap &placeholder,
                           const Render &render, const Progress &progress)
{
    if (!view)
        return;
    // The picture the view shows already (set again on a reused row, shown again after a
    // release) stays until it arrives again: no placeholder flashes in its place.
    const auto known = m_views.constFind(view);
    const bool showsIt = known != m_views.cend() && known->delivered != 0 && known->address == address
                         && known->shown == shown && view->pixmap().cacheKey() == known->delivered;
    const qint64 delivered = showsIt ? known->delivered : 0;
    if (!showsIt)
        view->setPixmap(placeholder);
    m_views.insert(view, {address, shown, placeholder, render, progress, delivered, false});
    connect(view, &QObject::destroyed, this, &ImageLoader::forgetView, Qt::UniqueConnection);
    QPointer<QLabel> target(view);
    QPointer<ImageLoader> loader(this);
    load(
        view, address, shown,
        [target, render, loader](const QImage &image) {
            if (!target || image.isNull())
                return;
            target->setPixmap(render ? render(image) : QPixmap::fromImage(image));
            const auto picture = loader ? loader->m_views.find(target.data()) : QHash<QObject *, ViewPicture>::iterator();
            if (loader && picture != loader->m_views.end())
                picture->delivered = target->pixmap().cacheKey();
        },
        progress);
}

namespace {

qint64 pixelBytes(const QPixmap &picture)
{
    return qint64(picture.width()) * picture.height() * 4;
}

// @p picture scaled down to at most ImageLoader::kKeptPictureBytes, drawn at the same size.
QPixmap smallCopy(const QPixmap &picture)
{
    const double scale = std::sqrt(double(ImageLoader::kKeptPictureBytes) / double(pixelBytes(picture)));
    QPixmap copy = picture.scaled(std::max(1, int(picture.width() * scale)), std::max(1, int(picture.height() * scale)),
                                  Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    copy.setDevicePixelRatio(picture.devicePixelRatio() * copy.width() / picture.width());
    return copy;
}

} // namespace

void ImageLoader::releaseHiddenViews()
{
    qint64 kept = 0;
    for (auto it = m_views.begin(); it != m_views.end();) {
        auto *view = qobject_cast<QLabel *>(it.key());
        if (!view || it->released || it->delivered == 0 || view->isVisible()) {
            ++it;
            continue;
        }
        // Something else shown on it since: the view is no longer ours to fill.
        const QPixmap shown = view->pixmap();
        if (shown.cacheKey() != it->delivered) {
            it = m_views.erase(it);
            continue;
        }
        // A small picture (an avatar, a thumbnail) stays as it is; a larger one leaves a
        // small copy that shows until the whole one is decoded again.
        const qint64 bytes = std::min(pixelBytes(shown), kKeptPictureBytes);
        const bool keeps = kept + bytes <= kKeptBytes;
        kept += keeps ? bytes : 0;
        if (keeps && pixelBytes(shown) <= kKeptPictureBytes) {
            ++it;
            continue;
        }
        view->setPixmap(keeps ? smallCopy(shown) : it->placeholder);
        it->delivered = view->pixmap().cacheKey();
        it->released = true;
        view->installEventFilter(this);
        ++it;
    }
}

bool ImageLoader::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        auto *view = qobject_cast<QLabel *>(watched);
        const auto picture = m_views.constFind(watched);
        watched->removeEventFilter(this);
        if (view && picture != m_views.cend() && picture->released) {
            const ViewPicture again = *picture;
            // Shown again with what was put there at the release: its picture comes back.
            if (view->pixmap().cacheKey() == again.delivered)
                setImage(view, again.address, again.shown, again.placeholder, again.render, again.progress);
            else
                m_views.remove(view);
        }
    }
    return QObject::eventFilter(watched, event);
}

void ImageLoader::forgetView(QObject *view)
{
    m_views.remove(view);
}

void ImageLoader::load(QObject *target, const QString &address, const QSize &shown, Completion done,
                       Progress progress)
{
    if (!target)
        return;
    cancel(target);
    const QUrl url(address);
    if (!isWebAddress(url)) {
        if (done)
            done({});
        return;
    }
    const QSize box = boxFor(shown);
    if (const QImage *cached = m_memory.object(memoryKey(url, box))) {
        if (done)
            done(*cached);
        return;
    }
    const quint64 ticket = ++m_nextTicket;
    m_tickets.insert(target, {ticket, url, nullptr, {}});
    // A target that goes away stops waiting (and its download, when it was the only one).
    connect(target, &QObject::destroyed, this, &ImageLoader::cancel, Qt::UniqueConnection);
    if (!m_downloads.contains(url))
        start(url);
    const std::shared_ptr<Download> download = m_downloads.value(url);
    download->waiters.append({target, target, ticket, box, std::move(done), std::move(progress)});
    if (download->downloaded)
        startDecode(url, *download, box);
}

void ImageLoader::cancel(QObject *target)
{
    const auto ticket = m_tickets.constFind(target);
    if (ticket == m_tickets.cend())
        return;
    const QUrl url = ticket->url;
    if (ticket->wanted)
        *ticket->wanted = false;
    m_tickets.erase(ticket);
    const std::shared_ptr<Download> download = url.isEmpty() ? nullptr : m_downloads.value(url);
    if (!download)
        return;
    download->waiters.removeIf([target](const Waiter &waiter) { return waiter.key == target; });
    // A decode of a size nobody waits for any more stops: one not begun never begins, one
    // running ends at its next read.
    std::erase_if(download->decodes, [&](const std::shared_ptr<Decode> &decode) {
        const bool waitedFor = std::any_of(download->waiters.cbegin(), download->waiters.cend(),
                                           [&](const Waiter &waiter) { return waiter.box == decode->box; });
        if (!waitedFor)
            decode->wanted = false;
        return !waitedFor;
    });
    if (!download->waiters.isEmpty())
        return;
    // Nobody waits: the transfer stops too (a reused cell scrolled past it).
    m_downloads.remove(url);
    if (download->reply) {
        download->reply->disconnect(this);
        download->reply->abort();
        download->reply->deleteLater();
    }
}

void ImageLoader::run(QObject *target, Job job, Completion done)
{
    if (!job)
        return;
    runTask(
        target, [job = std::move(job)](const std::atomic_bool &wanted) { return QVariant::fromValue(job(wanted)); },
        [done = std::move(done)](const QVariant &result) {
            if (done)
                done(result.value<QImage>());
        });
}

void ImageLoader::runTask(QObject *target, Task task, TaskDone done)
{
    if (!target || !task)
        return;
    cancel(target);
    const quint64 ticket = ++m_nextTicket;
    auto wanted = std::make_shared<std::atomic_bool>(true);
    m_tickets.insert(target, {ticket, QUrl(), wanted, std::move(done)});
    connect(target, &QObject::destroyed, this, &ImageLoader::cancel, Qt::UniqueConnection);
    // The target is only a key here, never touched off the main thread.
    m_pool.start(TsanHandoff::handed([this, target, ticket, wanted, task = std::move(task)] {
        if (*wanted) {
            const QVariant result = task(*wanted);
            // The loader outlives this run: its pool, destroyed first, waits for it.
            if (*wanted)
                MainQueue::async(this, [this, target, ticket, result] { jobDone(target, ticket, result); });
        }
        TsanHandoff::release(&m_pool);
    }));
}

void ImageLoader::jobDone(QObject *target, quint64 ticket, const QVariant &result)
{
    // A target gone or set again meanwhile holds no ticket, or a newer one.
    const auto found = m_tickets.constFind(target);
    if (found == m_tickets.cend() || found->id != ticket)
        return;
    const TaskDone done = found->done;
    m_tickets.erase(found);
    if (done)
        done(result);
}

int ImageLoader::pendingCount() const
{
    const auto jobs = std::count_if(m_tickets.cbegin(), m_tickets.cend(),
                                    [](const Ticket &ticket) { return ticket.wanted != nullptr; });
    return int(m_downloads.size() + jobs);
}

bool ImageLoader::waitForDecodes(std::chrono::milliseconds timeout)
{
    // Each decode releases on the pool as it ends.
    const bool done = m_pool.waitForDone(int(timeout.count()));
    TsanHandoff::acquire(&m_pool);
    return done;
}

QImage ImageLoader::cachedImage(const QString &address, const QSize &shown) const
{
    const QImage *cached = m_memory.object(memoryKey(QUrl(address), boxFor(shown)));
    return cached ? *cached : QImage();
}

void ImageLoader::clearMemoryCache()
{
    m_memory.clear();
}

void ImageLoader::setDecoder(Decoder decoder)
{
    m_decoder = std::make_shared<const Decoder>(decoder ? std::move(decoder) : Decoder(&ImageLoader::decode));
}

QSize ImageLoader::boxFor(const QSize &shown) const
{
    if (!shown.isValid() || shown.isEmpty())
        return {};
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return QSize(int(std::ceil(shown.width() * ratio)), int(std::ceil(shown.height() * ratio)));
}

void ImageLoader::start(const QUrl &url)
{
    auto download = std::make_shared<Download>();
    m_downloads.insert(url, download);
    WebRequest request(url);
    request.setPrefersCache(true);
    // A picture's address names one picture: one its server gave no freshness serves from
    // disk for kDiskCacheAge rather than being asked after every time.
    request.setDefaultLifetime(kDiskCacheAge);
    WebReply *reply = m_network->get(request);
    download->reply = reply;
    download->timer = new Timer(reply);
    connect(download->timer, &Timer::timeout, reply, &WebReply::abort);
    connect(reply, &WebReply::downloadProgress, this,
            [this, url](qint64 received, qint64 total) { progressed(url, received, total); });
    connect(reply, &WebReply::finished, this, [this, url] { downloaded(url); });
    download->timer->start(kTimeout, false);
}

void ImageLoader::progressed(const QUrl &url, qint64 received, qint64 total)
{
    const std::shared_ptr<Download> download = m_downloads.value(url);
    if (!download || !download->reply)
        return;
    if (received > kMaxReplyBytes || total > kMaxReplyBytes) {
        download->tooLarge = true;
        download->reply->abort();
        return;
    }
    // The timeout is for a transfer that stops moving.
    download->timer->start(kTimeout, false);
    for (const Waiter &waiter : std::as_const(download->waiters)) {
        if (waiter.target && waiter.progress)
            waiter.progress(received, total);
    }
}

void ImageLoader::downloaded(const QUrl &url)
{
    const std::shared_ptr<Download> download = m_downloads.value(url);
    if (!download || !download->reply)
        return;
    WebReply *reply = download->reply;
    reply->deleteLater();
    download->reply = nullptr;
    download->timer->stop();
    const int status = reply->httpStatus();
    if (reply->failed() || download->tooLarge || status < 200 || status >= 300) {
        deliver(url, nullptr, {});
        return;
    }
    download->data = reply->takeBody();
    if (download->data.size() > kMaxReplyBytes) {
        deliver(url, nullptr, {});
        return;
    }
    download->downloaded = true;
    const QList<Waiter> waiters = download->waiters;
    for (const Waiter &waiter : waiters)
        startDecode(url, *download, waiter.box);
}

void ImageLoader::startDecode(const QUrl &url, Download &download, const QSize &box)
{
    for (const std::shared_ptr<Decode> &running : download.decodes) {
        if (running->box == box)
            return;
    }
    auto decode = std::make_shared<Decode>();
    decode->box = box;
    download.decodes.push_back(decode);
    m_pool.start(TsanHandoff::handed([this, url, decode, data = download.data, decoder = m_decoder] {
        if (decode->wanted) {
            // The loader outlives this run: its pool, destroyed first, waits for it.
            MainQueue::async(this, [this, url, decode] { decodeStarted(url, decode); });
            QImage image;
            if (scansWithinBound(data)) {
                WantedBytes bytes(data, decode->wanted);
                image = (*decoder)(bytes, decode->box);
            }
            // Cut off mid-decode, a reader still gives what it had: it is not the picture.
            if (!decode->wanted)
                image = QImage();
            MainQueue::async(this, [this, url, decode, image] { decoded(url, decode, image); });
        }
        TsanHandoff::release(&m_pool);
    }));
}

void ImageLoader::decodeStarted(const QUrl &url, const std::shared_ptr<Decode> &decode)
{
    if (!decode->wanted || decode->timer)
        return;
    // A picture that takes this long is given up, and its decode stops at its next read.
    decode->timer = new Timer(this);
    const std::weak_ptr<Decode> watched = decode;
    connect(decode->timer, &Timer::timeout, this, [this, url, watched] {
        if (const std::shared_ptr<Decode> late = watched.lock()) {
            late->wanted = false;
            endDecode(url, late, {});
        }
    });
    decode->timer->start(kDecodeTimeout, false);
}

void ImageLoader::decoded(const QUrl &url, const std::shared_ptr<Decode> &decode, const QImage &image)
{
    if (!image.isNull())
        m_memory.insert(memoryKey(url, decode->box), new QImage(image), image.sizeInBytes());
    endDecode(url, decode, image);
}

void ImageLoader::endDecode(const QUrl &url, const std::shared_ptr<Decode> &decode, const QImage &image)
{
    if (decode->timer)
        decode->timer->deleteLater();
    const std::shared_ptr<Download> download = m_downloads.value(url);
    if (!download)
        return;
    std::vector<std::shared_ptr<Decode>> &decodes = download->decodes;
    const auto found = std::find(decodes.begin(), decodes.end(), decode);
    if (found == decodes.end())
        return; // given up, or nobody waited any more
    decodes.erase(found);
    deliver(url, &decode->box, image);
}

void ImageLoader::deliver(const QUrl &url, const QSize *box, const QImage &image)
{
    const std::shared_ptr<Download> download = m_downloads.value(url);
    if (!download)
        return;
    QList<Waiter> served;
    download->waiters.removeIf([&](const Waiter &waiter) {
        if (box && waiter.box != *box)
            return false;
        served.append(waiter);
        return true;
    });
    if (download->waiters.isEmpty() && download->decodes.empty() && !download->reply)
        m_downloads.remove(url);
    for (const Waiter &waiter : std::as_const(served)) {
        const auto ticket = m_tickets.constFind(waiter.key);
        // A target set again meanwhile holds a newer ticket and takes nothing from here.
        if (ticket == m_tickets.cend() || ticket->id != waiter.ticket)
            continue;
        m_tickets.erase(ticket);
        if (waiter.target && waiter.done)
            waiter.done(image);
    }
}

#include "moc_imageloader.cpp"
