#include "platform/config.h"
#include "support/manualclock.h"
#include "platform/ui/imageloader.h"
#include "platform/ui/memoryrelease.h"

#include "support/testenv.h"
#include "support/testmain.h"
#include "support/testpictures.h"
#include "support/testservice.h"

#include <QBuffer>
#include <QLabel>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using Reply = TestService::Reply;

namespace {

// The box the views of these tests show their pictures in.
constexpr QSize kShown(20, 20);

QImage filled(const QColor &colour, int side = 20)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QPixmap placeholder()
{
    return QPixmap::fromImage(filled(Qt::red, 10));
}

QByteArray png(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small PNG whose header declares @p width × @p height (its checksum mended, so
// only the size gives it away).
QByteArray pngDeclaring(quint32 width, quint32 height)
{
    QByteArray data = png(filled(Qt::green, 4));
    const auto put = [&](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            data[at + i] = char(value >> (24 - 8 * i));
    };
    // Signature (8), length (4), "IHDR" (4), width, height, 5 more bytes, then the checksum.
    put(16, width);
    put(20, height);
    put(29, crc32(data.mid(12, 17)));
    return data;
}

// A decoder's reads of @p source, counted: after the first that brings bytes, @p gate is
// called (on the decode's thread) with what was read so far, before the decode goes on.
class GatedReads final : public QIODevice
{
public:
    GatedReads(QIODevice &source, std::function<void(qint64 read)> gate)
        : m_source(source)
        , m_gate(std::move(gate))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return m_source.size(); }
    qint64 taken() const { return m_taken; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (!m_source.seek(pos()))
            return -1;
        const qint64 read = m_source.read(data, maxSize);
        if (read > 0)
            m_taken = std::max(m_taken, pos() + read);
        if (read > 0 && m_gate) {
            m_gate(m_taken);
            m_gate = nullptr;
        }
        return read;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &m_source;
    std::function<void(qint64)> m_gate;
    qint64 m_taken = 0; // the furthest byte read
};

QColor shownColour(const QLabel *label)
{
    const QPixmap pixmap = label->pixmap();
    return pixmap.isNull() ? QColor() : pixmap.toImage().pixelColor(0, 0);
}

} // namespace

class TestImageLoader : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;
    std::unique_ptr<TestService> m_service;
    std::unique_ptr<ImageLoader> m_loader;

    QString address(const QString &path) const { return m_service->baseUrl() + path; }
    int requestsTo(const QString &path) const { return int(m_service->requestsTo(path).size()); }
    /// Opens @p gate for good and waits for the loader's decodes when the caller's scope ends: a
    /// check that fails while a decode waits at the gate ends its test function, and the
    /// program goes on to the next, where it would otherwise wait for that decode for ever.
    auto openAtExit(QSemaphore &gate)
    {
        return qScopeGuard([this, &gate] {
            gate.release(1 << 20);
            static_cast<void>(m_loader->waitForDecodes(TestWait::kTimeout));
        });
    }

private Q_SLOTS:
    void init()
    {
        m_env.resetData();
        m_service = std::make_unique<TestService>();
        QVERIFY(m_service->start());
        m_loader = std::make_unique<ImageLoader>(m_env.root() + QStringLiteral("/images"));
    }
    void cleanup()
    {
        m_loader.reset();
        m_service.reset();
    }

    void imageAddress_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("address");
        const QString base = Config::instance().webHost() + QStringLiteral("/zrt_img/");
        QTest::newRow("a relative path goes after the base") << "12/avatar.png" << base + "12/avatar.png";
        QTest::newRow("a full address is kept") << "https://cdn.example.invalid/a.png" << "https://cdn.example.invalid/a.png";
        QTest::newRow("\"http\" anywhere counts") << "photos/http_a.png" << "photos/http_a.png";
        QTest::newRow("an empty path gives none") << "" << "";
    }
    void imageAddress()
    {
        QFETCH(QString, path);
        QFETCH(QString, address);
        QCOMPARE(ImageLoader::imageAddress(path), address);
        QCOMPARE(ImageLoader::imageBase(QStringLiteral("http://second.example.invalid")),
                 QStringLiteral("http://second.example.invalid/zrt_img/"));
    }

    void placeholderThenPictureThenTheMemoryCache()
    {
        m_service->setPicture(QStringLiteral("/zrt_img/1.png"), filled(Qt::blue));
        QLabel first;
        QList<qint64> progress;
        m_loader->setImage(&first, address(QStringLiteral("/zrt_img/1.png")), kShown, placeholder(), {},
                           [&](qint64 received, qint64) { progress << received; });
        QCOMPARE(shownColour(&first), QColor(Qt::red));
        QTRY_COMPARE(shownColour(&first), QColor(Qt::blue));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.constLast(), qint64(png(filled(Qt::blue)).size()));
        QCOMPARE(m_loader->pendingCount(), 0);

        // A second view of the same address takes it from memory, at once.
        QLabel second;
        m_loader->setImage(&second, address(QStringLiteral("/zrt_img/1.png")), kShown, placeholder());
        QCOMPARE(shownColour(&second), QColor(Qt::blue));
        QCOMPARE(requestsTo(QStringLiteral("/zrt_img/1.png")), 1);

        // Out of memory, it comes from the disk cache, not the service.
        m_loader->clearMemoryCache();
        QLabel third;
        m_loader->setImage(&third, address(QStringLiteral("/zrt_img/1.png")), kShown, placeholder());
        QTRY_COMPARE(shownColour(&third), QColor(Qt::blue));
        QCOMPARE(requestsTo(QStringLiteral("/zrt_img/1.png")), 1);
    }

    // At a memory release the decoded pictures go, but no view shows its placeholder where
    // its picture was: a view out of sight keeps a small picture as it is and a large one as a
    // small copy, so its first frame shown again has the picture, and the whole one comes
    // back from the disk cache. A view in sight at the release, set again to its picture,
    // keeps showing it meanwhile. A view that shows something else by now keeps that.
    void aViewOutOfSightKeepsItsPictureUntilShown()
    {
        constexpr QSize kLarge(400, 300);
        m_service->setPicture(QStringLiteral("/zrt_img/s.png"), filled(Qt::blue));
        m_service->setPicture(QStringLiteral("/zrt_img/l.png"), filled(Qt::blue, 400).scaled(kLarge));
        QWidget screen;
        auto *tab = new QWidget(&screen);
        auto *inSight = new QLabel(&screen);
        auto *outOfSight = new QLabel(tab);
        auto *large = new QLabel(tab);
        auto *reused = new QLabel(tab);
        const QString picture = address(QStringLiteral("/zrt_img/s.png"));
        for (QLabel *view : {inSight, outOfSight, reused})
            m_loader->setImage(view, picture, kShown, placeholder());
        m_loader->setImage(large, address(QStringLiteral("/zrt_img/l.png")), kLarge, placeholder());
        screen.show();
        for (QLabel *view : {inSight, outOfSight, reused, large})
            QTRY_COMPARE(shownColour(view), QColor(Qt::blue));
        QCOMPARE(large->pixmap().size(), kLarge);
        reused->setPixmap(QPixmap::fromImage(filled(Qt::green)));
        tab->hide();

        MemoryRelease::instance().release();
        QCOMPARE(m_loader->memoryCost(), 0);
        QCOMPARE(shownColour(inSight), QColor(Qt::blue));
        QCOMPARE(shownColour(outOfSight), QColor(Qt::blue));
        QCOMPARE(shownColour(reused), QColor(Qt::green));
        QCOMPARE(shownColour(large), QColor(Qt::blue));
        QVERIFY(qint64(large->pixmap().width()) * large->pixmap().height() * 4 <= ImageLoader::kKeptPictureBytes);
        const QSizeF drawn = large->pixmap().deviceIndependentSize();
        QVERIFY2(std::abs(drawn.width() - kLarge.width()) < 1 && std::abs(drawn.height() - kLarge.height()) < 1,
                 "the small copy is drawn at the picture's size");

        // The first frame shown again (the showing itself, before any event) has the pictures.
        tab->show();
        for (QLabel *view : {outOfSight, large})
            QCOMPARE(shownColour(view), QColor(Qt::blue));
        QTRY_COMPARE(large->pixmap().size(), kLarge);
        QCOMPARE(shownColour(reused), QColor(Qt::green));
        QCOMPARE(requestsTo(QStringLiteral("/zrt_img/s.png")), 1);
        QCOMPARE(requestsTo(QStringLiteral("/zrt_img/l.png")), 1);

        // Released while in sight, a view set again to its picture (a row filled again on a
        // return) keeps it until it is decoded again.
        MemoryRelease::instance().release();
        m_loader->setImage(inSight, picture, kShown, placeholder());
        QCOMPARE(shownColour(inSight), QColor(Qt::blue));
        QTRY_VERIFY(m_loader->memoryCost() > 0);
        QCOMPARE(shownColour(inSight), QColor(Qt::blue));

        // Set anew after a release, a view takes its new picture, and a later showing puts
        // nothing old back.
        m_service->setPicture(QStringLiteral("/zrt_img/t.png"), filled(Qt::yellow));
        tab->hide();
        MemoryRelease::instance().release();
        m_loader->setImage(outOfSight, address(QStringLiteral("/zrt_img/t.png")), kShown, placeholder());
        tab->show();
        QTRY_COMPARE(shownColour(outOfSight), QColor(Qt::yellow));
        QTRY_COMPARE(m_loader->pendingCount(), 0); // every picture asked for has landed
        QCOMPARE(shownColour(outOfSight), QColor(Qt::yellow));
    }

    // A picture its server gave no freshness serves from disk for kDiskCacheAge, then is
    // fetched again; an address that redirects to it finds it there too.
    void theDiskCacheKeepsAPictureForAWeek()
    {
        ScopedManualClock clock;
        m_service->setPicture(QStringLiteral("/zrt_img/w.png"), filled(Qt::blue));
        m_service->setPathReply(QStringLiteral("/avatar/7"), Reply::redirect(302, "/zrt_img/w.png"));
        const auto shown = [this](const QString &path) {
            m_loader->clearMemoryCache();
            QLabel view;
            m_loader->setImage(&view, address(path), kShown, placeholder());
            if (!TestWait::until([&view] { return shownColour(&view) != QColor(Qt::red); }))
                return QColor();
            return shownColour(&view);
        };
        QCOMPARE(shown(QStringLiteral("/avatar/7")), QColor(Qt::blue));
        m_service->setPicture(QStringLiteral("/zrt_img/w.png"), filled(Qt::green));
        clock->setNow(clock->now().addSecs(ImageLoader::kDiskCacheAge.count() - 60));
        QCOMPARE(shown(QStringLiteral("/avatar/7")), QColor(Qt::blue));
        QCOMPARE(shown(QStringLiteral("/zrt_img/w.png")), QColor(Qt::blue));
        QCOMPARE(requestsTo(QStringLiteral("/zrt_img/w.png")), 1);
        // The temporary redirect itself is asked again; the picture is not.
        QCOMPARE(requestsTo(QStringLiteral("/avatar/7")), 2);

        clock->setNow(clock->now().addSecs(120));
        QCOMPARE(shown(QStringLiteral("/zrt_img/w.png")), QColor(Qt::green));
        QCOMPARE(requestsTo(QStringLiteral("/zrt_img/w.png")), 2);
    }

    void twoViewsShareOneDownload()
    {
        m_service->setPathReply(QStringLiteral("/slow.png"),
                                Reply::text(png(filled(Qt::blue)), "image/png").delayed(100ms));
        QLabel a;
        QLabel b;
        m_loader->setImage(&a, address(QStringLiteral("/slow.png")), kShown, placeholder());
        m_loader->setImage(&b, address(QStringLiteral("/slow.png")), kShown, placeholder());
        QCOMPARE(m_loader->pendingCount(), 1);
        QTRY_COMPARE(shownColour(&a), QColor(Qt::blue));
        QTRY_COMPARE(shownColour(&b), QColor(Qt::blue));
        QCOMPARE(requestsTo(QStringLiteral("/slow.png")), 1);
    }

    void aReusedViewNeverTakesItsOldAddress()
    {
        m_service->setPathReply(QStringLiteral("/old.png"),
                                Reply::text(png(filled(Qt::yellow)), "image/png").delayed(300ms));
        m_service->setPicture(QStringLiteral("/new.png"), filled(Qt::blue));
        QLabel reused;
        QLabel other; // keeps the old download going
        m_loader->setImage(&reused, address(QStringLiteral("/old.png")), kShown, placeholder());
        m_loader->setImage(&other, address(QStringLiteral("/old.png")), kShown, placeholder());
        m_loader->setImage(&reused, address(QStringLiteral("/new.png")), kShown, placeholder());
        QTRY_COMPARE(shownColour(&reused), QColor(Qt::blue));
        QTRY_COMPARE(shownColour(&other), QColor(Qt::yellow));
        QCOMPARE(shownColour(&reused), QColor(Qt::blue));

        // Set to no address at all, the view keeps its placeholder even when its old picture lands.
        QLabel emptied;
        m_service->setPathReply(QStringLiteral("/late.png"),
                                Reply::text(png(filled(Qt::yellow)), "image/png").delayed(100ms));
        m_loader->setImage(&emptied, address(QStringLiteral("/late.png")), kShown, placeholder());
        m_loader->setImage(&other, address(QStringLiteral("/late.png")), kShown, placeholder());
        m_loader->setImage(&emptied, QString(), kShown, placeholder());
        QTRY_COMPARE(shownColour(&other), QColor(Qt::yellow));
        QCOMPARE(shownColour(&emptied), QColor(Qt::red));
    }

    void badInputLeavesThePlaceholder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("address"); // instead of the service's path, when set
        const QByteArray picture = png(filled(Qt::blue, 64));
        QTest::newRow("not a picture") << "/a.png" << Reply::html() << QString();
        QTest::newRow("a truncated picture") << "/a.png" << Reply::text(picture.left(picture.size() / 2), "image/png")
                                            << QString();
        QTest::newRow("50,000 × 50,000 declared") << "/a.png" << Reply::text(pngDeclaring(50000, 50000), "image/png")
                                                  << QString();
        QTest::newRow("larger than the cap")
            << "/a.png" << Reply::text(QByteArray(ImageLoader::kMaxReplyBytes + 1024, '\0'), "image/png") << QString();
        QTest::newRow("an HTTP error") << "/a.png" << Reply::httpError(404) << QString();
        QTest::newRow("the connection dropped") << "/a.png" << Reply::drop() << QString();
        QTest::newRow("an SVG declaring 4000 × 4000, costly to draw")
            << "/a.svg" << Reply::text(TestPictures::costlySvg(), "image/svg+xml") << QString();
        QTest::newRow("a small SVG all the same")
            << "/a.svg"
            << Reply::text(R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20"><rect width="20" height="20"/></svg>)",
                           "image/svg+xml")
            << QString();
        QTest::newRow("another scheme") << "/a.png" << Reply::text(picture, "image/png")
                                        << QStringLiteral("file:///etc/hostname");
        QTest::newRow("no host") << "/a.png" << Reply::text(picture, "image/png") << QStringLiteral("http:///a.png");
    }
    void badInputLeavesThePlaceholder()
    {
        QFETCH(QString, path);
        QFETCH(Reply, reply);
        QFETCH(QString, address);
        m_service->setPathReply(path, reply);
        QLabel view;
        bool ended = false;
        QImage result = filled(Qt::white);
        const QString target = address.isEmpty() ? this->address(path) : address;
        m_loader->setImage(&view, target, kShown, placeholder());
        QLabel watcher;
        m_loader->load(&watcher, target, kShown, [&](const QImage &image) {
            ended = true;
            result = image;
        });
        QTRY_VERIFY(ended);
        QVERIFY(result.isNull());
        QCOMPARE(shownColour(&view), QColor(Qt::red));
        QCOMPARE(m_loader->pendingCount(), 0);
        QVERIFY(m_loader->cachedImage(target, kShown).isNull());
    }

    void decodedSize_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("a square photo in a feed row's square") << QSize(1024, 1024) << QSize(128, 128) << QSize(128, 128);
        QTest::newRow("a wide photo covers its square") << QSize(800, 400) << QSize(100, 100) << QSize(200, 100);
        QTest::newRow("a tall photo covers a wide banner") << QSize(600, 1200) << QSize(300, 150) << QSize(300, 600);
        QTest::newRow("never enlarged") << QSize(20, 10) << QSize(128, 128) << QSize(20, 10);
        QTest::newRow("a panorama keeps four times the box's pixels")
            << QSize(3200, 200) << QSize(100, 100) << QSize(800, 50);
        QTest::newRow("the full size") << QSize(640, 480) << ImageLoader::fullSize() << QSize(640, 480);
    }
    void decodedSize()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, box);
        QFETCH(QSize, decoded);
        QImage image(picture, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        for (const char *format : {"PNG", "JPEG"}) {
            QByteArray data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            buffer.close();
            buffer.open(QIODevice::ReadOnly);
            QCOMPARE(ImageLoader::decode(buffer, box).size(), decoded);
        }
    }

    void aHugePhotoIsDecodedAtTheSizeShown()
    {
        // Virtual time: a loaded machine's slow decode is not given up.
        ScopedManualClock clock;
        TestPictures::serve(*m_service);
        const QString big = address(TestPictures::kLargePngPath);
        QLabel row;
        QObject viewer;
        QImage inRow;
        QImage inViewer;
        m_loader->load(&row, big, QSize(128, 128), [&](const QImage &image) { inRow = image; });
        m_loader->load(&viewer, big, ImageLoader::fullSize(), [&](const QImage &image) { inViewer = image; });
        QTRY_VERIFY_WITH_TIMEOUT(!inRow.isNull() && !inViewer.isNull(), 120000);
        QCOMPARE(requestsTo(TestPictures::kLargePngPath), 1); // one download, two sizes
        QCOMPARE(inRow.size(), QSize(128, 128));
        QCOMPARE(inViewer.size(), QSize(4096, 4096)); // the viewer's one picture, whole
        // The memory cache counts what it holds, decoded; the full picture is more than it takes.
        QCOMPARE(m_loader->memoryCost(), inRow.sizeInBytes());
        QCOMPARE(m_loader->cachedImage(big, QSize(128, 128)).size(), QSize(128, 128));
        QVERIFY(m_loader->cachedImage(big, ImageLoader::fullSize()).isNull());
        QCOMPARE(m_loader->pendingCount(), 0);
    }

    void decodesRunOnABoundedPoolOfTheLoadersOwn()
    {
        QSemaphore release;
        std::atomic_int running = 0;
        std::atomic_int most = 0;
        std::atomic_bool onGlobalPool = false;
        m_loader->setDecoder([&](QIODevice &bytes, const QSize &box) {
            most = std::max(most.load(), ++running);
            onGlobalPool = onGlobalPool || QThreadPool::globalInstance()->contains(QThread::currentThread());
            release.acquire();
            --running;
            return ImageLoader::decode(bytes, box);
        });
        const auto opened = openAtExit(release);
        constexpr int kPictures = 5;
        std::vector<std::unique_ptr<QLabel>> views;
        for (int i = 0; i < kPictures; ++i) {
            const QString path = QStringLiteral("/p%1.png").arg(i);
            m_service->setPicture(path, filled(Qt::blue));
            views.push_back(std::make_unique<QLabel>());
            m_loader->setImage(views.back().get(), address(path), kShown, placeholder());
        }
        QTRY_COMPARE(running.load(), ImageLoader::kDecodeThreads);
        // Every download is in, its decode handed over; the rest of the decodes wait their turn.
        QTRY_COMPARE(m_service->requestsTo(QStringLiteral("/p4.png")).size(), 1);
        QVERIFY(m_service->waitForAnswers());
        QCOMPARE(m_loader->busyDecodeThreads(), ImageLoader::kDecodeThreads);
        QCOMPARE(running.load(), ImageLoader::kDecodeThreads);
        release.release(kPictures);
        for (const auto &view : views)
            QTRY_COMPARE(shownColour(view.get()), QColor(Qt::blue));
        QCOMPARE(most.load(), ImageLoader::kDecodeThreads);
        // The main thread's own scaling waits on Qt's global pool: no decode may hold it.
        QVERIFY(!onGlobalPool);
    }

    void aDecodeThatRunsTooLongIsGivenUp()
    {
        ScopedManualClock clock;
        QSemaphore release;
        std::atomic_bool started = false;
        std::atomic_bool stopped = false;
        m_loader->setDecoder([&](QIODevice &bytes, const QSize &box) {
            started = true;
            release.acquire();
            const QImage image = ImageLoader::decode(bytes, box);
            stopped = bytes.pos() == 0 && image.isNull();
            return image;
        });
        const auto opened = openAtExit(release);
        m_service->setPicture(QStringLiteral("/stuck.png"), filled(Qt::blue));
        QLabel view;
        bool ended = false;
        QObject watcher;
        m_loader->setImage(&view, address(QStringLiteral("/stuck.png")), kShown, placeholder());
        m_loader->load(&watcher, address(QStringLiteral("/stuck.png")), kShown, [&](const QImage &image) {
            ended = image.isNull();
        });
        QTRY_VERIFY(started.load());
        QCoreApplication::processEvents(); // the loader learns that the decode began
        clock->advance(ImageLoader::kDecodeTimeout - 1s);
        QVERIFY(!ended);
        clock->advance(1s);
        QTRY_VERIFY(ended);
        QCOMPARE(m_loader->pendingCount(), 0);
        QCOMPARE(shownColour(&view), QColor(Qt::red));
        // Given up, it stops: it reads nothing more, and the view keeps its placeholder.
        release.release();
        QVERIFY(m_loader->waitForDecodes(30s));
        QVERIFY(stopped.load());
        QCoreApplication::processEvents();
        QVERIFY(m_loader->cachedImage(address(QStringLiteral("/stuck.png")), kShown).isNull());
        QCOMPARE(shownColour(&view), QColor(Qt::red));
    }

    // A progressive JPEG's every scan is a pass over every block of the picture, however
    // few bytes it holds: a picture from the network of more scans than any decode takes
    // is refused from a count over its bytes, before its decode begins.
    void aScanBombFromTheNetworkIsRefusedBeforeItsDecode_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<bool>("shown");
        const QByteArray progressive = TestPictures::progressiveJpeg(QSize(64, 48), Qt::darkCyan);
        QTest::newRow("an encoder's progressive file") << progressive << true;
        QTest::newRow("the most scans taken") << TestPictures::withScans(progressive, ImageLoader::kMaxScans) << true;
        QTest::newRow("one scan more") << TestPictures::withScans(progressive, ImageLoader::kMaxScans + 1) << false;
        QTest::newRow("one scan repeated 120,000 times") << TestPictures::withScans(progressive, 120000) << false;
    }
    void aScanBombFromTheNetworkIsRefusedBeforeItsDecode()
    {
        QFETCH(QByteArray, picture);
        QFETCH(bool, shown);
        QVERIFY(picture.size() <= ImageLoader::kMaxReplyBytes);
        std::atomic_int decodes = 0;
        m_loader->setDecoder([&](QIODevice &bytes, const QSize &box) {
            ++decodes;
            return ImageLoader::decode(bytes, box);
        });
        m_service->setPathReply(QStringLiteral("/scans.jpg"), Reply::text(picture, "image/jpeg"));
        QLabel view;
        bool ended = false;
        QImage result;
        m_loader->setImage(&view, address(QStringLiteral("/scans.jpg")), kShown, placeholder());
        QObject watcher;
        m_loader->load(&watcher, address(QStringLiteral("/scans.jpg")), kShown, [&](const QImage &image) {
            ended = true;
            result = image;
        });
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
        QCOMPARE(decodes.load(), shown ? 1 : 0);
        QCOMPARE(result.isNull(), !shown);
        QCOMPARE(shownColour(&view) == QColor(Qt::red), !shown);
        QCOMPARE(m_loader->pendingCount(), 0);
    }

    // A decode nobody waits for any more (its view gone, or set to another picture) stops at
    // its next read, while a decode of the same picture at a size still waited for goes on.
    // The decode of the view's size is held after its first read until the view has gone:
    // it reads nothing after that, and what it had is no picture of anyone's.
    void aDecodeNobodyWaitsForStopsAtItsNextRead_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("the view goes") << u"gone"_s;
        QTest::newRow("the view shows another picture") << u"another picture"_s;
        QTest::newRow("the view goes, a larger size still waited for") << u"larger size waits"_s;
    }
    void aDecodeNobodyWaitsForStopsAtItsNextRead()
    {
        QFETCH(QString, meanwhile);
        // A photo a decoder reads piece by piece.
        const QByteArray photo = TestPictures::flatJpeg(QSize(4096, 4096), Qt::darkCyan);
        m_service->setPathReply(QStringLiteral("/photo.jpg"), Reply::text(photo, "image/jpeg"));
        m_service->setPicture(QStringLiteral("/other.png"), filled(Qt::blue));
        QSemaphore firstRead;
        QSemaphore goOn;
        const auto letGo = qScopeGuard([&] { goOn.release(); });
        std::atomic<qint64> atGate = -1;
        std::atomic<qint64> taken = -1;
        std::atomic_bool held = false;
        QSemaphore largerGoesOn; // the larger size's decode begins once the view has gone
        const auto letLargerGo = qScopeGuard([&] { largerGoesOn.release(); });
        m_loader->setDecoder([&](QIODevice &bytes, const QSize &box) {
            if (box.width() > kShown.width() * 4) {
                largerGoesOn.tryAcquire(1, 30000);
                return ImageLoader::decode(bytes, box);
            }
            if (held.exchange(true))
                return ImageLoader::decode(bytes, box); // the other picture runs free
            GatedReads gated(bytes, [&](qint64 read) {
                atGate = read;
                firstRead.release();
                goOn.tryAcquire(1, 30000);
            });
            const QImage image = ImageLoader::decode(gated, box);
            taken = gated.taken();
            return image;
        });
        auto view = std::make_unique<QLabel>();
        m_loader->setImage(view.get(), address(QStringLiteral("/photo.jpg")), kShown, placeholder());
        QObject viewer;
        QImage larger;
        if (meanwhile == u"larger size waits"_s)
            m_loader->load(&viewer, address(QStringLiteral("/photo.jpg")), QSize(256, 256), [&](const QImage &image) { larger = image; });
        QTRY_VERIFY_WITH_TIMEOUT(firstRead.available() == 1, 30000);

        if (meanwhile == u"another picture"_s)
            m_loader->setImage(view.get(), address(QStringLiteral("/other.png")), kShown, placeholder());
        else
            view.reset();
        goOn.release();
        QTRY_VERIFY_WITH_TIMEOUT(taken.load() >= 0, 30000);
        largerGoesOn.release();
        QCOMPARE(taken.load(), atGate.load()); // nothing read after the view left
        QVERIFY(taken.load() < photo.size());
        if (meanwhile == u"larger size waits"_s)
            QTRY_COMPARE_WITH_TIMEOUT(larger.size(), QSize(256, 256), 30000);
        if (meanwhile == u"another picture"_s)
            QTRY_COMPARE(shownColour(view.get()), QColor(Qt::blue));
        QVERIFY(m_loader->waitForDecodes(30s));
        QCoreApplication::processEvents();
        QVERIFY(m_loader->cachedImage(address(QStringLiteral("/photo.jpg")), kShown).isNull());
        QTRY_COMPARE(m_loader->pendingCount(), 0);
    }

    void aServerThatNeverAnswersTimesOut()
    {
        ScopedManualClock clock;
        m_service->setPathReply(QStringLiteral("/hang.png"), Reply::hang());
        QLabel view;
        bool ended = false;
        QObject watcher;
        m_loader->setImage(&view, address(QStringLiteral("/hang.png")), kShown, placeholder());
        m_loader->load(&watcher, address(QStringLiteral("/hang.png")), kShown, [&](const QImage &image) {
            ended = image.isNull();
        });
        QTRY_COMPARE(requestsTo(QStringLiteral("/hang.png")), 1);
        clock->advance(ImageLoader::kTimeout - 1s);
        QVERIFY(!ended);
        clock->advance(1s);
        QTRY_VERIFY(ended);
        QCOMPARE(m_loader->pendingCount(), 0);
        QCOMPARE(shownColour(&view), QColor(Qt::red));
    }

    // A screen's own picture work (the album's thumbnails) shares the decode threads: the
    // main thread never runs it, jobs wait their turn behind the threads' bound, and a job
    // whose target went away or asked for something else before it began never begins.
    void jobsRunOnTheDecodeThreadsAndOnesNotBegunCanBeDropped()
    {
        QSemaphore release;
        std::atomic_int running = 0;
        std::atomic_bool onMainThread = false;
        const auto gated = [&] {
            return [&](const std::atomic_bool &) {
                ++running;
                onMainThread = onMainThread || QThread::currentThread() == qApp->thread();
                release.acquire();
                return filled(Qt::blue);
            };
        };
        const auto opened = openAtExit(release);
        QList<QColor> shown;
        QObject first;
        QObject second;
        for (QObject *target : {&first, &second})
            m_loader->run(target, gated(), [&](const QImage &image) { shown << image.pixelColor(0, 0); });
        QTRY_COMPARE(running.load(), ImageLoader::kDecodeThreads);

        std::atomic_int dropped = 0;
        auto gone = std::make_unique<QObject>();
        QObject replaced;
        m_loader->run(gone.get(), [&](const std::atomic_bool &) { ++dropped; return filled(Qt::red); }, [&](const QImage &) { shown << Qt::red; });
        m_loader->run(&replaced, [&](const std::atomic_bool &) { ++dropped; return filled(Qt::red); }, [&](const QImage &) { shown << Qt::red; });
        m_loader->run(&replaced, [](const std::atomic_bool &) { return filled(Qt::green); }, [&](const QImage &image) { shown << image.pixelColor(0, 0); });
        QCOMPARE(m_loader->pendingCount(), 4);
        gone.reset();
        QCOMPARE(m_loader->pendingCount(), 3);
        QCOMPARE(m_loader->busyDecodeThreads(), ImageLoader::kDecodeThreads); // nothing passed the bound
        QCOMPARE(running.load(), ImageLoader::kDecodeThreads);
        QCoreApplication::sendPostedEvents();
        QVERIFY(shown.isEmpty()); // and nothing lands before its job ends

        release.release(2);
        QTRY_COMPARE(shown.size(), 3);
        QCOMPARE(shown.count(QColor(Qt::blue)), 2);
        QCOMPARE(shown.count(QColor(Qt::green)), 1);
        QCOMPARE(dropped.load(), 0);
        QVERIFY(!onMainThread);
        QCOMPARE(m_loader->pendingCount(), 0);
    }

    // A job that has begun runs to its end, but its picture is dropped when its target asked
    // for something else, was cancelled or went away meanwhile: while the job ran, or after it
    // ended but before the main thread took its picture.
    void aLateJobResultNeverLandsOnAReplacedOrGoneTarget_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("afterItEnded");
        for (const bool after : {false, true}) {
            const char *when = after ? "after the job ended" : "while the job runs";
            QTest::addRow("another picture asked for %s", when) << QStringLiteral("replaced") << after;
            QTest::addRow("cancelled (a picker closed) %s", when) << QStringLiteral("cancelled") << after;
            QTest::addRow("the target destroyed %s", when) << QStringLiteral("destroyed") << after;
        }
    }
    void aLateJobResultNeverLandsOnAReplacedOrGoneTarget()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, afterItEnded);
        QSemaphore release;
        std::atomic_bool began = false;
        std::atomic_bool ended = false;
        std::atomic_bool toldToStop = false;
        auto target = std::make_unique<QObject>();
        QList<QColor> shown;
        const auto show = [&](const QImage &image) { shown << image.pixelColor(0, 0); };
        const auto opened = openAtExit(release);
        m_loader->run(
            target.get(),
            [&](const std::atomic_bool &wanted) {
                began = true;
                release.acquire();
                toldToStop = !wanted;
                ended = true;
                return filled(Qt::red);
            },
            show);
        QTRY_VERIFY(began.load());
        if (afterItEnded) {
            // The main thread is busy: the picture waits in its queue.
            release.release();
            QVERIFY(m_loader->waitForDecodes(TestWait::kTimeout));
        }
        if (meanwhile == QLatin1String("replaced"))
            m_loader->run(target.get(), [](const std::atomic_bool &) { return filled(Qt::green); }, show);
        else if (meanwhile == QLatin1String("cancelled"))
            m_loader->cancel(target.get());
        else
            target.reset();
        if (!afterItEnded)
            release.release();
        // The jobs have ended, and what they handed back has landed or been dropped.
        QVERIFY(m_loader->waitForDecodes(TestWait::kTimeout));
        QCoreApplication::sendPostedEvents();
        QVERIFY(ended.load());
        // A job still running when its target stops waiting sees it, and can end early.
        QCOMPARE(toldToStop.load(), !afterItEnded);
        const QList<QColor> expected = meanwhile == QLatin1String("replaced") ? QList<QColor>{Qt::green} : QList<QColor>{};
        QCOMPARE(shown, expected);
        QCOMPARE(m_loader->pendingCount(), 0);
    }

    void aViewThatGoesAwayEndsItsDownload()
    {
        m_service->setPathReply(QStringLiteral("/hang.png"), Reply::hang());
        auto *view = new QLabel;
        m_loader->setImage(view, address(QStringLiteral("/hang.png")), kShown, placeholder());
        QCOMPARE(m_loader->pendingCount(), 1);
        delete view;
        QCOMPARE(m_loader->pendingCount(), 0);
    }
};

KORVANE_TEST_MAIN(TestImageLoader)
#include "tst_imageloader.moc"
