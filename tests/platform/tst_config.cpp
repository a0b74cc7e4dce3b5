/*
 * Checks which ini files Config::loadFile accepts, what the values look like afterwards and what
 * the error names when it refuses. Most tests build an ini text, write it into a temporary folder,
 * load it into a fresh Config and compare the outcome with the row's expectation. In those tables
 * an empty errorPart means the load must succeed; otherwise it is the text the error has to
 * contain. The remaining tests hand loadFile a path directly: a device, a folder, a FIFO, a
 * missing file and the sample config.
 */
#include "platform/config.h"
#include "support/testmain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Exactly 32 ASCII characters, so left(31) and an appended "0" give the lengths on either side of
// the accepted one, and characters and bytes count the same.
const QByteArray kGoodKey = "0123456789ABCDEF0123456789ABCDEF";

QByteArray configText(const QByteArray &key, const QByteArray &webHost = "http://127.0.0.1:8080",
                      const QByteArray &secondHost = "https://second.example.invalid/")
{
    return "[service]\nwebHost=" + webHost + "\nsecondHost=" + secondHost + "\n[cipher]\nfieldKey=" + key + "\n";
}

// Writes @p text as "korvane.ini" in @p dir; its path, or an empty one when it could not be written.
QString writeIni(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath(QStringLiteral("korvane.ini"));
    // The destructor closes the file on return, which flushes the text to disk before the caller
    // loads it.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text);
    return path;
}

} // namespace

// Qt Test runs a slot named like a test plus "_data" first, then the test once per row. The names
// given to QFETCH have to match the columns added there.
class TestConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void load_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("errorPart"); // empty: loads
        QTest::newRow("good") << configText(kGoodKey) << QString();
        QTest::newRow("key of 31") << configText(kGoodKey.left(31)) << "cipher/fieldKey";
        QTest::newRow("key of 33") << configText(kGoodKey + "0") << "cipher/fieldKey";
        // Both hosts here are plain http to other machines, which is refused too, yet the error
        // has to name the missing key.
        QTest::newRow("no key") << QByteArray("[service]\nwebHost=http://a\nsecondHost=http://b\n") << "cipher/fieldKey";
        // The first character takes three bytes in UTF-8, so the key has 1 + 31 = 32 characters
        // but 3 + 31 = 34 bytes. A length check made on decoded characters would let it pass.
        QTest::newRow("32 characters, more bytes") << configText("密" + kGoodKey.left(31)) << "cipher/fieldKey";
        QTest::newRow("ftp host") << configText(kGoodKey, "ftp://files.example.invalid") << "service/webHost";
        QTest::newRow("host without scheme") << configText(kGoodKey, "127.0.0.1:8080") << "service/webHost";
        // The first host is valid, so the refusal can only come from the second.
        QTest::newRow("script host") << configText(kGoodKey, "http://localhost", "javascript:alert(1)")
                                     << "service/secondHost";
        QTest::newRow("line without a value") << configText(kGoodKey) + "not an ini line\n" << "malformed";
        // A carriage return left on the value would make the key 33 long, so loading shows that it
        // is dropped.
        QTest::newRow("windows line ends") << configText(kGoodKey).replace("\n", "\r\n") << QString();
        QTest::newRow("file host") << configText(kGoodKey, "file:///etc/passwd") << "service/webHost";
        // Request paths go after the host as they are: anything but the host itself would
        // send them elsewhere.
        QTest::newRow("host with a path") << configText(kGoodKey, "https://service.example.invalid/other/")
                                          << "service/webHost";
        QTest::newRow("host with a query") << configText(kGoodKey, "http://127.0.0.1:8080?x=1") << "service/webHost";
        QTest::newRow("host with a fragment") << configText(kGoodKey, "http://127.0.0.1:8080#top") << "service/webHost";
        QTest::newRow("host with a user") << configText(kGoodKey, "http://127.0.0.1:8080", "https://u:p@second.example.invalid")
                                          << "service/secondHost";
    }
    void load()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, errorPart);
        // Has to outlive loadFile: its destructor removes the folder together with the ini file.
        QTemporaryDir dir;
        const QString path = writeIni(dir, text);
        QVERIFY(!path.isEmpty());

        Config config;
        QString error;
        const bool loaded = config.loadFile(path, &error);
        QCOMPARE(loaded, errorPart.isEmpty());
        QCOMPARE(config.isLoaded(), loaded);
        if (loaded) {
            QCOMPARE(config.fieldCipherKey(), QString::fromLatin1(kGoodKey));
            QCOMPARE(config.webHost(), QStringLiteral("http://127.0.0.1:8080"));
            // Written with a slash at its end and read back without one, so a request path
            // starting with a slash can be appended without doubling it.
            QCOMPARE(config.secondHost(), QStringLiteral("https://second.example.invalid"));
        } else {
            QVERIFY2(error.contains(errorPart), qPrintable(error));
            // The error never carries the key itself.
            QVERIFY(!error.contains(QString::fromLatin1(kGoodKey.left(31))));
        }
    }

    void plainHttpHosts_data()
    {
        QTest::addColumn<QByteArray>("webHost");
        QTest::addColumn<QByteArray>("secondHost");
        QTest::addColumn<QByteArray>("allow"); // service/allowPlainHttp; null: not in the file
        QTest::addColumn<QString>("errorPart"); // empty: loads
        const QByteArray https = "https://second.example.invalid";
        QTest::newRow("http to another machine") << QByteArray("http://service.example.invalid") << https
                                                 << QByteArray() << "service/webHost";
        QTest::newRow("second host in http") << QByteArray("https://a.example.invalid")
                                             << QByteArray("http://10.0.0.2:8080") << QByteArray() << "service/secondHost";
        QTest::newRow("http to another machine, allowed") << QByteArray("http://service.example.invalid") << https
                                                          << QByteArray("true") << QString();
        // Writing the setting out as false still refuses the host, but here the error has to name
        // the setting, not the host as in the row that leaves it out.
        QTest::newRow("allowed is off") << QByteArray("http://service.example.invalid") << https << QByteArray("false")
                                        << "service/allowPlainHttp";
        QTest::newRow("127.0.0.1") << QByteArray("http://127.0.0.1:8080") << https << QByteArray() << QString();
        QTest::newRow("elsewhere in 127/8") << QByteArray("http://127.3.2.1") << https << QByteArray() << QString();
        QTest::newRow("::1") << QByteArray("http://[::1]:8080") << https << QByteArray() << QString();
        // Host names are compared without regard to case, and a lone slash after the port doesn't
        // count as a path.
        QTest::newRow("localhost") << QByteArray("http://LocalHost:8080/") << https << QByteArray() << QString();
        // A check on the text's beginning would take this name for a loopback address.
        QTest::newRow("a name starting with 127") << QByteArray("http://127.0.0.1.example.invalid") << https
                                                  << QByteArray() << "service/webHost";
        // This machine in every spelling an address takes, and its neighbours, which are not.
        const struct {
            const char *row;
            QByteArray host;
            bool loopback;
        } addresses[] = {
            {"top of 127/8", "http://127.255.255.254", true},
            {"one number for 127.0.0.1", "http://2130706433", true},
            {"127 with a short form", "http://127.1:8080", true},
            {"::1 written out", "http://[0:0:0:0:0:0:0:1]", true},
            {"::1 in a zone", "http://[::1%25lo]:8080", true},
            {"127.0.0.1 mapped into IPv6", "http://[::ffff:127.0.0.1]", true},
            {"127.9.8.7 mapped, in hex", "http://[::ffff:7f09:807]", true},
            {"just above 127/8", "http://128.0.0.1", false},
            {"just below 127/8", "http://126.255.255.255", false},
            {"any address", "http://0.0.0.0", false},
            {"::", "http://[::]", false},
            {"::2", "http://[::2]", false},
            {"another mapped address", "http://[::ffff:10.0.0.1]", false},
            {"127.0.0.1 in the old compatible form", "http://[::127.0.0.1]", false},
            {"link-local in a zone", "http://[fe80::1%25lo]", false},
            {"a name under localhost", "http://localhost.example.invalid", false},
        };
        for (const auto &address : addresses)
            QTest::newRow(address.row) << address.host << https << QByteArray()
                                       << (address.loopback ? QString() : QStringLiteral("service/webHost"));
    }
    void plainHttpHosts()
    {
        QFETCH(QByteArray, webHost);
        QFETCH(QByteArray, secondHost);
        QFETCH(QByteArray, allow);
        QFETCH(QString, errorPart);
        QTemporaryDir dir;
        QByteArray text = configText(kGoodKey, webHost, secondHost);
        // Null and empty differ here: a null value leaves the setting out. The line goes just
        // before "[cipher]", which makes it the last one of the [service] section.
        if (!allow.isNull())
            text.replace("[cipher]", "allowPlainHttp=" + allow + "\n[cipher]");
        const QString path = writeIni(dir, text);
        QVERIFY(!path.isEmpty());
        Config config;
        QString error;
        QCOMPARE(config.loadFile(path, &error), errorPart.isEmpty());
        if (!errorPart.isEmpty())
            QVERIFY2(error.contains(errorPart), qPrintable(error));
    }

    // Something endless or blocking named as the file is refused at once, not read.
    void notAFileIsRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("endless device") << QStringLiteral("/dev/zero");
        QTest::newRow("folder") << QStringLiteral("/");
        QTest::newRow("FIFO") << QString(); // made in the test
    }
    void notAFileIsRefused()
    {
        QFETCH(QString, path);
        QTemporaryDir dir;
        // The empty path stands for the FIFO, which needs this run's temporary folder and so can't
        // be named in the table.
        if (path.isEmpty()) {
            path = dir.filePath(QStringLiteral("fifo.ini"));
            // Mode 0600 lets the owner read it, so the refusal doesn't come from missing
            // permission. Opening a FIFO for reading normally blocks until a writer appears, and
            // none does here: a loader that tried would hang the test.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        Config config;
        QString error;
        QVERIFY(!config.loadFile(path, &error));
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY(!config.isLoaded());
    }

    void missingFileSaysWhich()
    {
        Config config;
        QString error;
        QVERIFY(!config.loadFile(QStringLiteral("/nonexistent/korvane.ini"), &error));
        QVERIFY(error.contains(QStringLiteral("/nonexistent/korvane.ini")));
    }

    void valuesAreTakenAsWritten()
    {
        // Secrets may hold the ini's special characters; they must come through whole.
        QTemporaryDir dir;
        // The first value holds a comma, a semicolon and a hash; the second has spaces around its
        // equals sign, more equals signs inside and a space at its end.
        const QString path = writeIni(dir, configText(kGoodKey) + "; a comment\n[kits]\nwechatAppSecret=ab,cd;ef#gh\n"
                                                                 "shareUrl = https://s.example.invalid/a?x=1&y=2 \n");
        QVERIFY(!path.isEmpty());
        Config config;
        QString error;
        QVERIFY2(config.loadFile(path, &error), qPrintable(error));
        // QSettings' own ini reading would split this at the comma and end it at the semicolon.
        QCOMPARE(config.value(QStringLiteral("kits/wechatAppSecret")), QStringLiteral("ab,cd;ef#gh"));
        // The line is split at its first equals sign only, and the outer spaces are trimmed.
        QCOMPARE(config.value(QStringLiteral("kits/shareUrl")), QStringLiteral("https://s.example.invalid/a?x=1&y=2"));
    }

    void sampleFileIsValid()
    {
        Config config;
        QString error;
        // Ties the sample to the loader's rules: an edit to either that makes the sample
        // unloadable fails here, with the loader's error as the message. KORVANE_SOURCE_DIR has to
        // be a string literal, as it is joined to the path at compile time.
        QVERIFY2(config.loadFile(QStringLiteral(KORVANE_SOURCE_DIR "/config/korvane.sample.ini"), &error), qPrintable(error));
    }
};

KORVANE_TEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
