#include "platform/ui/fontwarmup.h"
#include "support/testmain.h"
#include "support/workprobe.h"

#include <QFontDatabase>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestFontWarmUp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Begun on the way to the first frame: the UI thread goes on building it while the font
    // database is read elsewhere, and the reading is over before its owner (the application
    // object) goes.
    void readsTheFontsOffTheUiThreadAndEndsWithItsOwner()
    {
        WorkProbe probe;
        probe.hold(FontWarmUp::kLabel);
        std::jthread warmUp = FontWarmUp::begin();
        // The UI thread is here while the reading is held where it runs.
        QTRY_COMPARE(probe.waiting(), 1);
        QCOMPARE(probe.offMain(FontWarmUp::kLabel), 1);
        QCOMPARE(probe.onMain(FontWarmUp::kLabel), 0);

        probe.release();
        warmUp.join();
        QVERIFY(QFontDatabase::families().contains(u"DejaVu Sans"_s));
    }
};

KORVANE_TEST_MAIN(TestFontWarmUp)

#include "tst_fontwarmup.moc"
