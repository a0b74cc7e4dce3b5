#include "platform/config.h"
#include "platform/manualclock.h"
#include "platform/ui/imageloader.h"

#include "support/testenv.h"
#include "support/testservice.h"

#include <QBuffer>
#include <QLabel>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using Reply = TestService::Reply;
Q_DECLARE_METATYPE(TestService::Reply)

namespace {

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
        m_loader->setImage(&first, address(QStringLiteral("/zrt_img/1.png")), placeholder(), {},
                           [&](qint64 received, qint64) { progress << received; });
        QCOMPARE(shownColour(&first), QColor(Qt::red));
        QTRY_COMPARE(shownColour(&first), QColor(Qt::blue));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.constLast(), qint64(png(filled(Qt::blue)).size()));
        QCOMPARE(m_loader->pendingCount(), 0);

        // A second view of the same address takes it from memory, at once.
        QLabel second;
        m_loader->setImage(&second, address(QStringLiteral("/zrt_img/1.png")), placeholder());
        QCOMPARE(shownColour(&second), QColor(Qt::blue));
        QCOMPARE(requestsTo(QStringLiteral("/zrt_img/1.png")), 1);

        // Out of memory, it comes from the disk cache, not the service.
        m_loader->clearMemoryCache();
        QLabel third;
        m_loader->setImage(&third, address(QStringLiteral("/zrt_img/1.png")), placeholder());
        QTRY_COMPARE(shownColour(&third), QColor(Qt::blue));
        QCOMPARE(requestsTo(QStringLiteral("/zrt_img/1.png")), 1);
    }

    void twoViewsShareOneDownload()
    {
        m_service->setPathReply(QStringLiteral("/slow.png"),
                                Reply::text(png(filled(Qt::blue)), "image/png").delayed(100ms));
        QLabel a;
        QLabel b;
        m_loader->setImage(&a, address(QStringLiteral("/slow.png")), placeholder());
        m_loader->setImage(&b, address(QStringLiteral("/slow.png")), placeholder());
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
        m_loader->setImage(&reused, address(QStringLiteral("/old.png")), placeholder());
        m_loader->setImage(&other, address(QStringLiteral("/old.png")), placeholder());
        m_loader->setImage(&reused, address(QStringLiteral("/new.png")), placeholder());
        QTRY_COMPARE(shownColour(&reused), QColor(Qt::blue));
        QTRY_COMPARE(shownColour(&other), QColor(Qt::yellow));
        QCOMPARE(shownColour(&reused), QColor(Qt::blue));

        // Set to no address at all, the view keeps its placeholder even when its old picture lands.
        QLabel emptied;
        m_service->setPathReply(QStringLiteral("/late.png"),
                                Reply::text(png(filled(Qt::yellow)), "image/png").delayed(100ms));
        m_loader->setImage(&emptied, address(QStringLiteral("/late.png")), placeholder());
        m_loader->setImage(&other, address(QStringLiteral("/late.png")), placeholder());
        m_loader->setImage(&emptied, QString(), placeholder());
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
        m_loader->setImage(&view, target, placeholder());
        QLabel watcher;
        m_loader->load(&watcher, target, [&](const QImage &image) {
            ended = true;
            result = image;
        });
        QTRY_VERIFY(ended);
        QVERIFY(result.isNull());
        QCOMPARE(shownColour(&view), QColor(Qt::red));
        QCOMPARE(m_loader->pendingCount(), 0);
        QVERIFY(m_loader->cachedImage(target).isNull());
    }

    void aServerThatNeverAnswersTimesOut()
    {
        ScopedManualClock clock;
        m_service->setPathReply(QStringLiteral("/hang.png"), Reply::hang());
        QLabel view;
        bool ended = false;
        QObject watcher;
        m_loader->setImage(&view, address(QStringLiteral("/hang.png")), placeholder());
        m_loader->load(&watcher, address(QStringLiteral("/hang.png")), [&](const QImage &image) {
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

    void aViewThatGoesAwayEndsItsDownload()
    {
        m_service->setPathReply(QStringLiteral("/hang.png"), Reply::hang());
        auto *view = new QLabel;
        m_loader->setImage(view, address(QStringLiteral("/hang.png")), placeholder());
        QCOMPARE(m_loader->pendingCount(), 1);
        delete view;
        QCOMPARE(m_loader->pendingCount(), 0);
    }
};

QTEST_MAIN(TestImageLoader)
#include "tst_imageloader.moc"
