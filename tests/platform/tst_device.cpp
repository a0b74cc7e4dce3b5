#include "platform/device.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <sched.h>
#include <sys/mount.h>

namespace {

// The exit status of a `--links FOLDER` start that could not have a mount namespace of its own.
constexpr int kNoNamespace = 3;

} // namespace

class TestDevice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The link-level address as the kernel lists the machine's links, each a folder with an
    // "address" file; played in a start of this test of its own, where a folder of the
    // test's stands in for that list.
    void macaddress_data()
    {
        QTest::addColumn<QByteArray>("en0"); // the "address" file of en0; null: no such link
        QTest::addColumn<QString>("expected");
        QTest::newRow("an Ethernet address") << QByteArray("0a:1b:2c:3d:4e:5f\n") << QStringLiteral("0A:1B:2C:3D:4E:5F");
        QTest::newRow("no en0, another link only") << QByteArray() << QString();
        QTest::newRow("a link without an address") << QByteArray("\n") << QString();
        QTest::newRow("an address of 20 bytes")
            << QByteArray("80:00:00:48:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0f:1a:2b\n") << QString();
    }
    void macaddress()
    {
        QFETCH(QByteArray, en0);
        QFETCH(QString, expected);
        QTemporaryDir links;
        const auto addLink = [&links](const QString &name, const QByteArray &address) {
            QFile file(links.filePath(name + QStringLiteral("/address")));
            return QDir(links.path()).mkdir(name) && file.open(QIODevice::WriteOnly) && file.write(address) == address.size();
        };
        QVERIFY(addLink(QStringLiteral("eth0"), "52:54:00:12:34:56\n"));
        if (!en0.isNull())
            QVERIFY(addLink(QStringLiteral("en0"), en0));
        QProcess start;
        start.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--links"), links.path()});
        QVERIFY(start.waitForFinished());
        if (start.exitCode() == kNoNamespace)
            QSKIP("a mount namespace of its own needs root (CI runs as root)");
        QCOMPARE(start.exitCode(), 0);
        QCOMPARE(QString::fromLatin1(start.readAllStandardOutput()), QLatin1Char('[') + expected + QStringLiteral("]\n"));
    }
};

// `--links FOLDER`: a start of its own for macaddress(), in which FOLDER is the machine's list
// of links; it prints what it finds for en0 between brackets.
int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--links") == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount(argv[2], "/sys/class/net", nullptr, MS_BIND, nullptr) != 0)
            return kNoNamespace;
        std::printf("[%s]\n", qPrintable(Device::macaddress()));
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestDevice test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_device.moc"
