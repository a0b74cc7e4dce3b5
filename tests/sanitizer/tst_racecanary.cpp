#include "support/testmain.h"

#include "platform/tsanhandoff.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <thread>

#ifdef KORVANE_TSAN_HANDOFF
namespace {
std::atomic<int> s_reports{0};
}

// ThreadSanitizer calls this after each report it prints; the ones its suppressions hide never
// get here. The runtime's own definition is a weak, empty one.
extern "C" void __tsan_on_report(const void * /*report*/)
{
    s_reports.fetch_add(1);
}
#endif

// Races of ours on purpose: our thread writes bytes that Qt's libraries copy or free on the
// test's thread. The suppressions for Qt's own races (tests/tsan.supp) must not hide this kind
// of fault, so each case must be reported with the suppression file in force. Only a
// ThreadSanitizer build reports races: elsewhere nothing here runs.
class TestRaceCanary : public QObject
{
    Q_OBJECT
private:
    enum class QtTouch { CopyBytes, CopyPixels, Grow };
    // Each case's bytes are kept to the end, so that none lies where an earlier one did:
    // ThreadSanitizer reports a race at one address once.
    QList<QByteArray> m_kept;

private Q_SLOTS:
    void qtTouchesWhatOurThreadWrites_data()
    {
        QTest::addColumn<QtTouch>("touch");
        QTest::newRow("QByteArray copies the bytes") << QtTouch::CopyBytes;
        QTest::newRow("QImage copies them as pixels") << QtTouch::CopyPixels;
        QTest::newRow("QByteArray moves them as it grows") << QtTouch::Grow;
    }

    void qtTouchesWhatOurThreadWrites()
    {
#ifdef KORVANE_TSAN_HANDOFF
        QFETCH(QtTouch, touch);
        QByteArray bytes(256, '\0');
        char *raw = bytes.data();
        // A flag with no ordering: the test's thread waits for the write in time, but
        // ThreadSanitizer sees nothing that orders the two, as with a buffer shared while written.
        std::atomic<bool> written{false};
        std::thread writer([&] {
            std::fill_n(raw, 256, 'x');
            written.store(true, std::memory_order_relaxed);
        });
        while (!written.load(std::memory_order_relaxed))
            std::this_thread::yield();
        const int before = s_reports.load();
        switch (touch) {
        case QtTouch::CopyBytes:
            QCOMPARE(QByteArray(bytes.constData(), bytes.size()).count('x'), 256);
            break;
        case QtTouch::CopyPixels:
            QCOMPARE(QImage(reinterpret_cast<const uchar *>(bytes.constData()), 8, 8, QImage::Format_RGBA8888)
                         .copy()
                         .pixel(7, 7),
                     qRgba('x', 'x', 'x', 'x'));
            break;
        case QtTouch::Grow:
            bytes.reserve(1 << 16);
            QCOMPARE(bytes.count('x'), 256);
            break;
        }
        writer.join();
        m_kept.append(bytes);
        QCOMPARE(s_reports.load(), before + 1);
#else
        QSKIP("only a ThreadSanitizer build reports races");
#endif
    }
};

KORVANE_TEST_GUILESS_MAIN(TestRaceCanary)
#include "tst_racecanary.moc"
