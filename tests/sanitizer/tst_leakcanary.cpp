#include "support/testmain.h"

#include <QTest>

// Leaks on purpose from inside a test function, under Qt's test runner and event
// loop, the way a real leak in a slot or test would sit.
class TestLeakCanary : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void leaksOnPurpose()
    {
        char *lost = new char[4242];
        lost[0] = 1;
        QVERIFY(lost[0] == 1);
        lost = nullptr;
    }
};

KORVANE_TEST_GUILESS_MAIN(TestLeakCanary)
#include "tst_leakcanary.moc"
