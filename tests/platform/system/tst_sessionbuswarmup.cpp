#include "platform/system/sessionbuswarmup.h"
#include "support/testmain.h"
#include "support/workprobe.h"

#include <QFile>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestSessionBusWarmUp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Begun on the way to the first frame: the UI thread goes on building it while the bus is
    // connected elsewhere, and the attempt is over before its owner (the application object)
    // goes.
    void connectsOffTheUiThreadAndEndsWithItsOwner()
    {
        WorkProbe probe;
        probe.hold(SessionBusWarmUp::kLabel);
        std::jthread warmUp = SessionBusWarmUp::begin();
        QTRY_COMPARE(probe.waiting(), 1);
        QCOMPARE(probe.offMain(SessionBusWarmUp::kLabel), 1);
        QCOMPARE(probe.onMain(SessionBusWarmUp::kLabel), 0);

        probe.release();
        warmUp.join();
    }

    // With no bus there, connecting would fork a helper to launch one in the middle of the
    // start: the warm-up is not begun. A bus is there by its address, or by its socket in the
    // user's runtime folder.
    void findsABusOnlyWhereOneIsThere_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<bool>("runtimeFolder");
        QTest::addColumn<bool>("socketThere");
        QTest::addColumn<bool>("there");
        QTest::newRow("nothing") << QByteArray() << false << false << false;
        QTest::newRow("address") << QByteArray("unix:path=/run/user/1000/bus") << false << false << true;
        QTest::newRow("runtime folder without its socket") << QByteArray() << true << false << false;
        QTest::newRow("socket in the runtime folder") << QByteArray() << true << true << true;
    }

    void findsABusOnlyWhereOneIsThere()
    {
        QFETCH(QByteArray, address);
        QFETCH(bool, runtimeFolder);
        QFETCH(bool, socketThere);
        QFETCH(bool, there);
        const QByteArray oldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        const auto restore = qScopeGuard([&] {
            qputenv("DBUS_SESSION_BUS_ADDRESS", oldAddress);
            qputenv("XDG_RUNTIME_DIR", oldRuntime);
        });
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        if (socketThere) {
            QFile socket(runtime.filePath(u"bus"_s));
            QVERIFY(socket.open(QIODevice::WriteOnly));
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        qputenv("XDG_RUNTIME_DIR", runtimeFolder ? runtime.path().toLocal8Bit() : QByteArray());
        QCOMPARE(SessionBusWarmUp::busIsThere(), there);
    }
};

KORVANE_TEST_MAIN(TestSessionBusWarmUp)

#include "tst_sessionbuswarmup.moc"
