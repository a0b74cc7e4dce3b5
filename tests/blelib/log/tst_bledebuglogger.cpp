/*
 * Checks which messages the BLE log lets through, how it words them and how its debug mode is
 * switched. A BleLogCapture collects the printed lines for as long as it is in scope, and the
 * slots compare them as whole lists, so an extra line fails too. Debug mode is shared by the whole
 * process, which ties the slots to their order.
 */
#include "blelib/log/bledebuglogger.h"
#include "blelib/log/blelogcapture.h"
#include "support/testmain.h"

#include <QObject>
#include <QTest>

// Debug mode cannot be switched off within a process, so the slots that need it off
// come first and the one that switches it on comes last.
class TestBleDebugLogger : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void levelOneAlwaysPrintsAndOtherLevelsWaitForDebugMode()
    {
        BleLogCapture capture;
        BleDebugLogger::object(this, QStringLiteral("tracing"), 3);
        BleDebugLogger::object(this, QStringLiteral("two"), 2);
        BleDebugLogger::object(nullptr, QStringLiteral("Error,an invalid broadcast id format..."), 1);
        // Levels 3 and 2 are held back while debug mode is off, so the level 1 message is the only
        // line.
        QCOMPARE(capture.lines(), QStringList{QStringLiteral("message = Error,an invalid broadcast id format...")});
    }

    void printlnPrintsUnconditionallyWithItsTrailingBlank()
    {
        BleLogCapture capture;
        BleDebugLogger::printlnMessage(QStringLiteral("hello"));
        QCOMPARE(capture.lines(), QStringList{QStringLiteral("mag - hello ")});
    }

    void captureRestoresThePreviousSink()
    {
        BleLogCapture outer;
        {
            // Captures nest: the inner one takes over the messages until its scope ends, and the
            // outer one must not see them.
            BleLogCapture inner;
            BleDebugLogger::object(nullptr, QStringLiteral("inner"), 1);
            QVERIFY(inner.contains(QStringLiteral("inner")));
        }
        BleDebugLogger::object(nullptr, QStringLiteral("outer"), 1);
        QCOMPARE(outer.lines(), QStringList{QStringLiteral("message = outer")});
    }

    void className()
    {
        QCOMPARE(BleDebugLogger::className(this), QStringLiteral("TestBleDebugLogger"));
        QVERIFY(BleDebugLogger::className(nullptr).isEmpty());
    }

    void nearMissPermissionsLeaveDebugModeOff_data()
    {
        QTest::addColumn<QString>("permissions");
        QTest::newRow("upper case") << QStringLiteral("QZV");
        QTest::newRow("trailing blank") << QStringLiteral("qzv ");
        QTest::newRow("empty") << QString();
        QTest::newRow("prefix") << QStringLiteral("qz");
    }
    void nearMissPermissionsLeaveDebugModeOff()
    {
        QFETCH(QString, permissions);
        BleDebugLogger::setDebugModeWithPermissions(permissions);
        // The same call follows the accepted code in the last slot, where it no longer has an
        // effect; here it leaves the mode off.
        BleDebugLogger::setDebugMode(false);
        QVERIFY(!BleDebugLogger::isDebugMode());
        BleLogCapture capture;
        BleDebugLogger::object(nullptr, QStringLiteral("tracing"), 3);
        QVERIFY(capture.lines().isEmpty());
    }

    // Last: switches debug mode on for the rest of the process.
    void permissionCodeSwitchesDebugModeOnForGood()
    {
        BleDebugLogger::setDebugModeWithPermissions(QStringLiteral("qzv"));
        BleDebugLogger::setDebugMode(false);
        QVERIFY(BleDebugLogger::isDebugMode());
        BleLogCapture capture;
        BleDebugLogger::object(nullptr, QStringLiteral("tracing"), 3);
        // With debug mode on, level 0 is printed as well, so the level no longer filters here.
        BleDebugLogger::object(nullptr, QStringLiteral("other level"), 0);
        QCOMPARE(capture.lines(),
                 (QStringList{QStringLiteral("message = tracing"), QStringLiteral("message = other level")}));
    }
};

KORVANE_TEST_GUILESS_MAIN(TestBleDebugLogger)
#include "tst_bledebuglogger.moc"
