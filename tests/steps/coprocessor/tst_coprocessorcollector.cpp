#include "support/manualclock.h"
#include "platform/notificationcenter.h"
#include "platform/settings.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "steps/coprocessor/coprocessorcollector.h"
#include "steps/coprocessor/zrthealthremindview.h"
#include "steps/device/utildevice.h"
#include "support/fakepedometer.h"
#include "support/fingertap.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include "platform/ui/window.h"

#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// All callbacks write into one list, so a test can check their order across different methods as
// well as whether they happened.
class RecordingFeedback final : public CoprocessorFeedback
{
public:
    QStringList events;
    void showRepeatedSourceNotice() override { events << QStringLiteral("notice"); }
    void showHealthReminder() override { events << QStringLiteral("reminder"); }
    void dismissHealthReminders() override { events << QStringLiteral("dismiss"); }
    void refreshThreeDataUI() override { events << QStringLiteral("refresh"); }
    void uploadAction() override { events << QStringLiteral("upload"); }
    // The title is dropped; only the message can be compared.
    void showAlert(const QString &, const QString &message) override { events << QStringLiteral("alert ") + message; }
};

// Day 14 serves as today in these tests. The fixed zone keeps midnights and half hours the same
// whatever zone the machine runs in.
QDateTime at(int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second), kShanghai);
}
} // namespace

class TestCoprocessorCollector : public QObject
{
    Q_OBJECT

    void signIn(bool dsHasUpload = false, const QString &vcode = QStringLiteral("v1"))
    {
        // The member is replaced as a whole, so a test can call this again to override what init()
        // signed in.
        auto member = std::make_shared<UserInfo>();
        member->setUserId(42);
        member->setVcode(vcode);
        member->setDsHasUpload(dsHasUpload);
        AppDelegate::instance().setUserInfo(member);
    }

    /// Answers every query of the chain with @p steps(i) for the i-th query, until none is open.
    void answerAll(const std::function<qint64(int)> &steps = [](int i) { return qint64(i + 1) * 10; })
    {
        int i = 0;
        // The wait runs the event loop, which lets the collector react to one answer and open its
        // next query. The loop ends after 200 ms without an open query, so work queued behind the
        // last answer also gets time to run, and a second chain started in that time is answered
        // too, with i counting on.
        while (QTest::qWaitFor([this] { return !m_pedometer.pending.isEmpty(); }, 200))
            m_pedometer.answer(steps(i++));
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no row sees the stored
    // dates, queries or member of the one before.
    void init()
    {
        m_env.resetData();
        UtilDevice::sharedUtilDevice().setPedometerData({});
        m_pedometer.pending.clear();
        m_pedometer.asked.clear();
        m_pedometer.setStepCountingAvailable(true);
        Pedometer::setInstance(&m_pedometer);
        signIn();
    }

    void cleanup()
    {
        // The instance is a plain pointer to a member of this test object, so it is taken back
        // before the object can go away.
        Pedometer::setInstance(nullptr);
        AppDelegate::instance().setUserInfo(nullptr);
    }

    void firstCollectionAtQuarterPastTen()
    {
        ScopedManualClock clock(at(14, 10, 15));
        RecordingFeedback feedback;
        CoprocessorCollector collector(&feedback, QStringLiteral("9.3"));
        QObject observer;
        // In this test healthDataUpdateDone() is reached only through this observer, which passes
        // the notification on to the collector.
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("healthkitDataWorkingDone"),
                                                        [&](const Notification &) { collector.healthDataUpdateDone(); });
        QSignalSpy batches(&collector, &CoprocessorCollector::batchHandedOver);
        collector.queryMotionStepData();
        // Nothing was stored before, so the start falls back to today's midnight and writes it at
        // once, before any answer has come.
        QCOMPARE(Settings::standard().dateValue(QStringLiteral("date")), at(14, 0, 0));
        answerAll();

        // One query per half hour from midnight, then the closing one up to now.
        QCOMPARE(m_pedometer.asked.size(), 22);
        // Every range starts at midnight, so the answers are running totals of the day and not
        // counts per half hour. The last end is 21 * 1800 s = 10:30, which lies after the current
        // time of 10:15.
        for (int i = 0; i < 21; ++i)
            QCOMPARE(m_pedometer.asked.at(i), qMakePair(at(14, 0, 0), at(14, 0, 0).addSecs((i + 1) * 1800)));
        QCOMPARE(m_pedometer.asked.last(), qMakePair(at(14, 0, 0), at(14, 10, 15)));

        QCOMPARE(batches.size(), 1);
        const QVariantList batch = batches.first().first().toList();
        // 00:29:58 dropped, 00:59:58 ... 09:59:58, and the closing record with the 00:00-10:30 count.
        QCOMPARE(batch.size(), 20);
        // The second query (i = 1, up to 01:00) was answered with 20; its record is stamped two
        // seconds before the end of the range.
        QCOMPARE(batch.first().toMap().value(QStringLiteral("date")).toString(), QStringLiteral("2026-12-14 00:59:58"));
        QCOMPARE(batch.first().toMap().value(QStringLiteral("walkSteps")).toString(), QStringLiteral("20"));
        QCOMPARE(batch.at(18).toMap().value(QStringLiteral("date")).toString(), QStringLiteral("2026-12-14 09:59:58"));
        QCOMPARE(batch.last().toMap().value(QStringLiteral("date")).toString(), QStringLiteral("2026-12-14 10:15:00"));
        // 210 is the answer to the 21st query (i = 20). The 22nd, closing query was answered with
        // 220, which does not appear in this record.
        QCOMPARE(batch.last().toMap().value(QStringLiteral("walkSteps")).toString(), QStringLiteral("210"));

        // The merge moved "date" on and asked for the pages and an upload.
        QCOMPARE(Settings::standard().dateValue(QStringLiteral("date")), clock->now());
        QVERIFY(UtilDevice::sharedUtilDevice().getTodayTotalNumber() > 0);
        // Only the last two events are compared, so other feedback may come before them.
        QCOMPARE(feedback.events.mid(feedback.events.size() - 2), (QStringList{"refresh", "upload"}));
        QVERIFY(!collector.isCollecting());
    }

    void startOfTheChainIsClamped_data()
    {
        QTest::addColumn<QDateTime>("stored");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        // At most seven days back: the half hour holding now - 604800 s.
        QTest::newRow("ten days old") << at(4, 8, 0) << at(7, 0, 0) << at(7, 10, 30);
        // A "date" in the future: yesterday at this time of day.
        QTest::newRow("in the future") << at(16, 8, 0) << at(13, 0, 0) << at(13, 10, 30);
        // The time of day in the stored date does not matter: 23:00 still leads back to the first
        // half hour of that day.
        QTest::newRow("yesterday") << at(13, 23, 0) << at(13, 0, 0) << at(13, 0, 30);
    }
    void startOfTheChainIsClamped()
    {
        QFETCH(QDateTime, stored);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        ScopedManualClock clock(at(14, 10, 15));
        Settings::standard().setDate(QStringLiteral("date"), stored);
        RecordingFeedback feedback;
        CoprocessorCollector collector(&feedback, QStringLiteral("9.3"));
        collector.queryMotionStepData();
        // The first query is opened inside the call itself, so no event loop is needed; the rest
        // of the chain stays unasked because nothing answers.
        QCOMPARE(m_pedometer.asked.size(), 1);
        QCOMPARE(m_pedometer.asked.first(), qMakePair(from, to));
    }

    void guardsPreventAnyQuery_data()
    {
        QTest::addColumn<QString>("guard");
        QTest::addColumn<bool>("queried");
        QTest::addColumn<bool>("notice");
        QTest::newRow("no coprocessor") << QStringLiteral("coprocessor") << false << false;
        QTest::newRow("nobody signed in") << QStringLiteral("member") << false << false;
        QTest::newRow("no login token") << QStringLiteral("vcode") << false << false;
        QTest::newRow("a bound device") << QStringLiteral("device") << false << false;
        QTest::newRow("the service holds today's steps") << QStringLiteral("dsHasUpload") << false << true;
        QTest::newRow("dsHasUpload of yesterday is cleared") << QStringLiteral("dsHasUpload yesterday") << true << false;
        QTest::newRow("an empty day mark never clears it") << QStringLiteral("dsHasUpload empty") << false << true;
    }
    void guardsPreventAnyQuery()
    {
        QFETCH(QString, guard);
        QFETCH(bool, queried);
        QFETCH(bool, notice);
        ScopedManualClock clock(at(14, 10, 15));
        if (guard == QLatin1String("coprocessor"))
            m_pedometer.setStepCountingAvailable(false);
        if (guard == QLatin1String("member"))
            AppDelegate::instance().setUserInfo(nullptr);
        // init() has already signed in a complete member; an empty token replaces it here.
        if (guard == QLatin1String("vcode"))
            signIn(false, {});
        if (guard == QLatin1String("device"))
            QVERIFY(UtilDevice::savePairDevice(DeviceInfo(7, QStringLiteral("42"), QStringLiteral("xiaomi"))));
        if (guard.startsWith(QLatin1String("dsHasUpload")))
            signIn(true);
        // The day mark is yyyyMMdd text. With the clock on the 14th, 20261213 is yesterday, so the
        // upload flag no longer blocks the query.
        if (guard.endsWith(QLatin1String("yesterday")))
            Settings::standard().setString(QStringLiteral("getTodayDate"), QStringLiteral("20261213"));
        if (guard.endsWith(QLatin1String("empty")))
            Settings::standard().setString(QStringLiteral("getTodayDate"), QString());
        RecordingFeedback feedback;
        CoprocessorCollector collector(&feedback, QStringLiteral("9.3"));
        collector.queryMotionStepData();
        QCOMPARE(!m_pedometer.asked.isEmpty(), queried);
        QCOMPARE(feedback.events.contains(QStringLiteral("notice")), notice);
    }

    void refusalShowsOneReminderAndStoresNothing()
    {
        ScopedManualClock clock(at(14, 10, 15));
        RecordingFeedback feedback;
        CoprocessorCollector collector(&feedback, QStringLiteral("9.3"));
        collector.queryMotionStepData();
        QTRY_VERIFY(!m_pedometer.pending.isEmpty());
        m_pedometer.fail();
        QTRY_COMPARE(feedback.events, QStringList{QStringLiteral("reminder")});
        // A refusal ends the chain: no further half hour is asked for.
        QVERIFY(m_pedometer.pending.isEmpty());
        QCOMPARE(UtilDevice::sharedUtilDevice().getTodayTotalNumber(), 0);
        QVERIFY(!collector.isCollecting());
        // A later collection that gets answers removes the reminder.
        collector.queryMotionStepData();
        answerAll();
        // Index 0 is still the reminder from the refused run, so index 1 is the first event of the
        // second run.
        QCOMPARE(feedback.events.at(1), QStringLiteral("dismiss"));
    }

    void systemEightRule_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("records");
        // At 02:10 the half hours end at 00:30, 01:00, 01:30, 02:00 and 02:30. The first gives no
        // record and the last is covered by the closing one, which leaves 00:59:58, 01:29:58,
        // 01:59:58 and 02:10:00. System 8 loses the 00:59:58 record, whose 500 exceeds the closing
        // 100.
        QTest::newRow("system 9 keeps a record above the last") << QStringLiteral("9.0") << at(14, 2, 10) << 4;
        QTest::newRow("system 8 drops it") << QStringLiteral("8.4") << at(14, 2, 10) << 3;
        QTest::newRow("system 8 at hh:29:58 hands nothing over") << QStringLiteral("8.4") << at(14, 2, 29, 58) << 0;
    }
    void systemEightRule()
    {
        QFETCH(QString, version);
        QFETCH(QDateTime, now);
        QFETCH(int, records);
        ScopedManualClock clock(now);
        Settings::standard().setDate(QStringLiteral("date"), at(14, 0, 0));
        RecordingFeedback feedback;
        CoprocessorCollector collector(&feedback, version);
        QSignalSpy batches(&collector, &CoprocessorCollector::batchHandedOver);
        collector.queryMotionStepData();
        // The 01:00 record is above the closing count (a recount by the coprocessor).
        answerAll([](int i) { return i == 1 ? 500 : 100; });
        // A signal that was never sent counts as zero records, because first() on an empty spy is
        // not allowed.
        QCOMPARE(batches.isEmpty() ? 0 : batches.first().first().toList().size(), records);
    }

    void aStartWhileOneRunsRunsOnceAfterIt()
    {
        ScopedManualClock clock(at(14, 1, 10));
        Settings::standard().setDate(QStringLiteral("date"), at(14, 0, 0));
        RecordingFeedback feedback;
        CoprocessorCollector collector(&feedback, QStringLiteral("9.3"));
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("healthkitDataWorkingDone"),
                                                        [&](const Notification &) { collector.healthDataUpdateDone(); });
        collector.queryMotionStepData();
        collector.queryMotionStepData();
        collector.queryMotionStepData();
        // The second and third start open no query of their own. Together they lead to one more
        // run, not two, as the totals below show.
        QCOMPARE(m_pedometer.pending.size(), 1);
        answerAll();
        // 00:00-00:30, 00:00-01:00, 00:00-01:30 and the closing query; the second chain
        // starts from the merge (today's midnight again) with the same four.
        QCOMPARE(m_pedometer.asked.size(), 8);
        QCOMPARE(feedback.events.count(QStringLiteral("upload")), 2);
    }

    void reminderButtons()
    {
        Window window;
        window.makeKeyAndVisible();
        RecordingFeedback feedback;
        CoprocessorCollector collector(&feedback, QStringLiteral("9.3"));
        // The view reports to a delegate, so this small one forwards the ignore button to the
        // collector under test.
        struct Delegate : ZRTHealthRemindViewDelegate
        {
            CoprocessorCollector *collector;
            void finishHealthIgnoreBtnClicked() override { collector->finishHealthIgnoreBtnClicked(); }
        } delegate;
        delegate.collector = &collector;
        QVERIFY(ZRTHealthRemindView::showWithType(0, &delegate));
        // Type 1 yields no view, while a second view of type 0 is stacked on the first, which
        // gives the two counted below.
        QVERIFY(!ZRTHealthRemindView::showWithType(1, &delegate));
        ZRTHealthRemindView *second = ZRTHealthRemindView::showWithType(0, &delegate);
        QCOMPARE(ZRTHealthRemindView::onKeyWindow().size(), 2);
        // Its own ground is clear: the screen below shows round the panel, not dimmed.
        QImage drawn(second->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it must be cleared before an alpha of 0 can
        // prove anything. DrawChildren alone leaves out the window background, which would
        // otherwise be painted in.
        drawn.fill(Qt::transparent);
        second->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(drawn.pixelColor(1, 1).alpha(), 0);
        FINGER_TAP(second->findChild<QPushButton *>(QStringLiteral("ignoreButton")));
        // The collector dismisses the reminders before it shows the alert, and the order in the
        // list checks that.
        QCOMPARE(feedback.events, (QStringList{"dismiss", "alert 无法计步,请开启“运动与健身”或者绑定设备"}));
        ZRTHealthRemindView *third = ZRTHealthRemindView::showWithType(0, &delegate);
        FINGER_TAP(third->findChild<QPushButton *>(QStringLiteral("goSetButton")));
        // The first view was never tapped, yet none is left. The recording feedback removes
        // nothing, so the views are taken down by the button handling itself.
        QVERIFY(ZRTHealthRemindView::onKeyWindow().isEmpty());
        // Deferred deletions normally wait for the event loop. Forcing them here destroys such
        // objects while the window, collector and delegate on this stack still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    // Declared before the pedometer, so it is constructed first and destroyed last.
    TestEnv m_env;
    FakePedometer m_pedometer;
};

// The class with Q_OBJECT lives in this source file, so its generated moc code has to be included
// at the end.
KORVANE_TEST_MAIN(TestCoprocessorCollector)
#include "tst_coprocessorcollector.moc"
