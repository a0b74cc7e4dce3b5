#include "platform/system/sessionbuswarmup.h"
#include "support/testmain.h"
#include "support/workprobe.h"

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
};

KORVANE_TEST_MAIN(TestSessionBusWarmUp)

#include "tst_sessionbuswarmup.moc"
