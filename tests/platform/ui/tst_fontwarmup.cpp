#include "platform/ui/fontwarmup.h"
#include "support/testmain.h"
#include "support/workprobe.h"

#include <QFontDatabase>
#include <QTest>

#include <memory>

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
        probe.hold(u"font database"_s);
        auto warmUp = std::make_unique<FontWarmUp>();
        // The UI thread is here while the reading is held where it runs.
        QTRY_COMPARE(probe.waiting(), 1);
        QCOMPARE(probe.offMain(u"font database"_s), 1);
        QCOMPARE(probe.onMain(u"font database"_s), 0);

        probe.release();
        warmUp->wait();
        warmUp->wait(); // again: nothing left to wait for
        warmUp.reset();
        QVERIFY(QFontDatabase::families().contains(u"DejaVu Sans"_s));
    }
};

KORVANE_TEST_MAIN(TestFontWarmUp)

#include "tst_fontwarmup.moc"
