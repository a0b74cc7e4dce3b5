#include "imageloader.h"

#include "platform/clock.h"
#include "platform/config.h"
#include "platform/datapaths.h"
#include "platform/timer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFuture>
#include <QImageReader>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QtConcurrent/QtConcurrentRun>

namespace {

ImageLoader *s_installed = nullptr;

// Bytes a decoder may allocate for one picture: the largest allowed, at four bytes a pixel.
constexpr int kAllocationLimitMB = int(ImageLoader::kMaxPixels * 4 / (1024 * 1024)) + 1;

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty();
}

// On a worker thread: the header's dimensions are checked before a pixel is decoded.
QImage decode(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > ImageLoader::kMaxPixels)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    // The format the screen paints fastest, converted here rather than on the main thread.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

struct ImageLoader::Download {
    QPointer<QNetworkReply> reply;
    Timer *timer = nullptr;
    QList<Waiter> waiters;
    bool tooLarge = false;
    bool decoding = false;
};

ImageLoader::ImageLoader(const QString &cacheDir, QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_memory(kMemoryCacheBytes)
{
    if (!cacheDir.isEmpty() && DataPaths::ensurePrivateDir(cacheDir)) {
        auto *disk = new QNetworkDiskCache(m_network);
        disk->setCacheDirectory(cacheDir);
        disk->setMaximumCacheSize(kDiskCacheBytes);
        m_network->setCache(disk);
    }
    if (QImageReader::allocationLimit() == 0 || QImageReader::allocationLimit() > kAllocationLimitMB)
        QImageReader::setAllocationLimit(kAllocationLimitMB);
}

ImageLoader::~ImageLoader()
{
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

QString ImageLoader::imageBase(const QString &host)
{
    return (host.isEmpty() ? Config::instance().webHost() : host) + QStringLiteral("/zrt_img/");
}

QString ImageLoader::imageAddress(const QString &path)
{
    if (path.isEmpty())
        return {};
    if (path.contains(QLatin1String("http")))
        return path;
    return imageBase() + path;
}

void ImageLoader::setImage(QLabel *view, const QString &address, const QPixmap &placeholder, const Render &render,
                           const Progress &progress)
{
    if (!view)
        return;
    view->setPixmap(placeholder);
    QPointer<QLabel> target(view);
    load(
        view, address,
        [target, render](const QImage &image) {
            if (target && !image.isNull())
                target->setPixmap(render ? render(image) : QPixmap::fromImage(image));
        },
        progress);
}

void ImageLoader::load(QObject *target, const QString &address, Completion done, Progress progress)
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
    if (const QImage *cached = m_memory.object(url)) {
        if (done)
            done(*cached);
        return;
    }
    const quint64 ticket = ++m_nextTicket;
    m_tickets.insert(target, {ticket, url});
    // A target that goes away stops waiting (and its download, when it was the only one).
    connect(target, &QObject::destroyed, this, &ImageLoader::cancel, Qt::UniqueConnection);
    if (!m_downloads.contains(url))
        start(url);
    m_downloads.value(url)->waiters.append({target, target, ticket, std::move(done), std::move(progress)});
}

void ImageLoader::cancel(QObject *target)
{
    const auto ticket = m_tickets.constFind(target);
    if (ticket == m_tickets.cend())
        return;
    const QUrl url = ticket->url;
    m_tickets.erase(ticket);
    const std::shared_ptr<Download> download = m_downloads.value(url);
    if (!download)
        return;
    download->waiters.removeIf([target](const Waiter &waiter) { return waiter.key == target; });
    if (download->waiters.isEmpty() && !download->decoding) {
        // Nobody waits: the transfer stops (a reused cell scrolled past it).
        m_downloads.remove(url);
        if (download->reply) {
            download->reply->disconnect(this);
            download->reply->abort();
            download->reply->deleteLater();
        }
    }
}

QImage ImageLoader::cachedImage(const QString &address) const
{
    const QImage *cached = m_memory.object(QUrl(address));
    return cached ? *cached : QImage();
}

void ImageLoader::clearMemoryCache()
{
    m_memory.clear();
}

void ImageLoader::start(const QUrl &url)
{
    auto download = std::make_shared<Download>();
    m_downloads.insert(url, download);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    QNetworkReply *reply = m_network->get(request);
    download->reply = reply;
    download->timer = new Timer(reply);
    connect(download->timer, &Timer::timeout, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, url](qint64 received, qint64 total) { progressed(url, received, total); });
    connect(reply, &QNetworkReply::finished, this, [this, url] { downloaded(url); });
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
    QNetworkReply *reply = download->reply;
    reply->deleteLater();
    download->timer->stop();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || download->tooLarge || status < 200 || status >= 300) {
        finish(url, {});
        return;
    }
    keepOnDisk(reply);
    const QByteArray data = reply->read(kMaxReplyBytes + 1);
    if (data.size() > kMaxReplyBytes) {
        finish(url, {});
        return;
    }
    download->decoding = true;
    QtConcurrent::run(decode, data).then(this, [this, url](const QImage &image) { finish(url, image); });
}

void ImageLoader::keepOnDisk(QNetworkReply *reply)
{
    // A picture's address names one picture: without a date from the server, the copy
    // on disk serves for kDiskCacheAge rather than being fetched again every time.
    QAbstractNetworkCache *cache = m_network->cache();
    if (!cache || reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool())
        return;
    QNetworkCacheMetaData meta = cache->metaData(reply->url());
    if (!meta.isValid() || meta.expirationDate().isValid())
        return;
    meta.setExpirationDate(Clock::current()->now().addSecs(kDiskCacheAge.count()));
    cache->updateMetaData(meta);
}

void ImageLoader::finish(const QUrl &url, const QImage &image)
{
    const std::shared_ptr<Download> download = m_downloads.take(url);
    if (!download)
        return;
    if (!image.isNull())
        m_memory.insert(url, new QImage(image), image.sizeInBytes());
    for (const Waiter &waiter : std::as_const(download->waiters)) {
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
