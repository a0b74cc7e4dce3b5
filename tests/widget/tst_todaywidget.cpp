/*
 * Runs the Today widget against a settings file that a helper process writes, a scripted pedometer
 * and an opener that records URLs, and checks the number shown, the place of the unit beside it
 * and what a tap starts. A test sets the pedometer and the clock, writes the file, builds the
 * widget with makeWidget() and shows it with appear(). Later writes reach it through
 * SharedSettings and the event loop, so a test has to wait, poll or refresh the widget itself. Two
 * tests run ProcessAppOpener on small shell scripts in the app's place.
 */
#include "widget/hostappopener.h"
#include "widget/sharedsettings.h"
#include "widget/todayviewcontroller.h"

#include "fakepedometer.h"
#include "support/hostilefile.h"
#include "support/otheruser.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>

namespace {

const QString kSuite = QStringLiteral("group.com.tessaly.korvane");

class RecordingOpener final : public HostAppOpener
{
public:
    QStringList opened;
    void open(const QString &url) override { opened << url; }
};

// Changes the zone of the whole process, so a test that picks another has to put it back. tzset()
// makes the C library read the new TZ.
void setZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

} // namespace

// The widget over a shared settings file that the app's own settings code writes in
// another process, where the user's data folder is a temporary one.
class TestTodayWidget : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dataHome;
    QString m_path;
    FakeTodayPedometer m_pedometer;
    RecordingOpener m_opener;
    // The widget's clock. makeWidget() hands over a function that reads this field at each call,
    // so a test moves time by setting it, also after the widget is built.
    QDateTime m_now;
    // Owned here while the widget holds a bare pointer to it, so it has to outlive the widget.
    // makeWidget() replaces it: an earlier widget must be gone by then.
    std::unique_ptr<SharedSettings> m_settings;

    /// Writes key=value pairs (a bare key removes it) as the app does, in another process.
    static bool appWrites(const QStringList &pairs)
    {
        // The writer exits with 1 when its sync fails, which makes this return false. The wait
        // blocks without running the event loop, so any queued notice of the write is still to be
        // delivered afterwards.
        QProcess writer;
        writer.start(QStringLiteral(GLIMMET_SETTINGS_WRITER), pairs);
        return writer.waitForFinished(30000) && writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;
    }

    std::unique_ptr<TodayViewController> makeWidget()
    {
        m_settings = std::make_unique<SharedSettings>(m_path);
        return std::make_unique<TodayViewController>(m_settings.get(), &m_pedometer, &m_opener,
                                                     [this] { return m_now; });
    }

    /// Shows the widget and delivers the coprocessor's answer, which arrives queued.
    static void appear(TodayViewController &widget)
    {
        // Showing asks the coprocessor where that is due. The fake joins its answering thread
        // before its query returns, so the answer is already posted here and sending the queued
        // calls once is enough, with no wait.
        widget.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }

    // Measures with the widget's own function, so the expected place follows the fonts of the
    // machine. The cast drops the fraction: a width of 80.6 gives int(83.6) = 83, and the unit
    // stands at 16 + 83 = 99.
    static int unitX(const QString &number)
    {
        // The unit's left edge is the number's measured width + 3, from where the number starts.
        return 16 + int(TodayViewController::getWidthWithText(number, 46, 49) + 3);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dataHome.isValid());
        // This has to come before defaultFilePath(), and the writer processes inherit it: both
        // sides then work in the temporary folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome.path()));
        setZone("Asia/Shanghai");
        m_path = SharedSettings::defaultFilePath(kSuite);
    }

    // Runs before each test and each data row. removeRecursively() takes the folder itself away
    // too, so it is made again, empty: no settings file or group folder is left. The fresh
    // pedometer is unavailable, has no count and has recorded no query.
    void init()
    {
        QDir(m_dataHome.path()).removeRecursively();
        QDir().mkpath(m_dataHome.path());
        m_pedometer = FakeTodayPedometer();
        m_opener.opened.clear();
        m_now = QDateTime(QDate(2026, 3, 14), QTime(15, 30));
    }

    // The test's widget is a local and is gone by now, so the settings it pointed to can go,
    // before init() empties the folder under them.
    void cleanup() { m_settings.reset(); }

    // Where the phone must not be asked, 7321 is still scripted: it differs from the number in the
    // file, so a wrong query would show in the label.
    void numberOnAppearing_data()
    {
        QTest::addColumn<bool>("coprocessor");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<int>("coprocessorSteps"); // -1: the query fails
        QTest::addColumn<QString>("label");
        // With the phone as source, a failed, zero or out-of-range answer gives "--" and does not
        // fall back to the 5000 in the file; that number serves where there is no coprocessor.
        const QStringList phone{QStringLiteral("deviceType=1"), QStringLiteral("MyNumberKey=5000")};
        QTest::newRow("phone source, coprocessor") << true << phone << 7321 << "7321";
        QTest::newRow("phone source, coprocessor fails") << true << phone << -1 << "--";
        QTest::newRow("phone source, coprocessor says 0") << true << phone << 0 << "--";
        QTest::newRow("phone source, no coprocessor") << false << phone << 7321 << "5000";
        QTest::newRow("band source, coprocessor")
            << true << QStringList{QStringLiteral("deviceType=6"), QStringLiteral("MyNumberKey=4200")} << 7321 << "4200";
        QTest::newRow("band source, coprocessor, count 0")
            << true << QStringList{QStringLiteral("deviceType=6"), QStringLiteral("MyNumberKey=0")} << 7321 << "0";
        QTest::newRow("band source, no coprocessor")
            << false << QStringList{QStringLiteral("deviceType=3"), QStringLiteral("MyNumberKey=4200")} << 7321 << "4200";
        // A count no day holds is none: never shown as it stands, nor cut at the edge.
        QTest::newRow("band source, negative count")
            << false << QStringList{QStringLiteral("deviceType=6"), QStringLiteral("MyNumberKey=-5")} << 7321 << "--";
        // The largest qint64: the writer's toLongLong() still takes it, so it is the range check
        // that has to refuse it.
        QTest::newRow("band source, 19 digits")
            << false << QStringList{QStringLiteral("deviceType=6"), QStringLiteral("MyNumberKey=9223372036854775807")} << 7321
            << "--";
        // The limit itself still counts as a day's steps: 480000 is shown, 480001 is not.
        QTest::newRow("band source, above a day's most")
            << false << QStringList{QStringLiteral("deviceType=6"), QStringLiteral("MyNumberKey=480001")} << 7321 << "--";
        QTest::newRow("band source, a day's most")
            << false << QStringList{QStringLiteral("deviceType=6"), QStringLiteral("MyNumberKey=480000")} << 7321 << "480000";
        QTest::newRow("phone source, coprocessor's count out of range") << true << phone << 480001 << "--";
        // Nobody signed in: no one's count, whatever the file still holds.
        QTest::newRow("signed out, coprocessor")
            << true << QStringList{QStringLiteral("deviceType=0"), QStringLiteral("MyNumberKey=0")} << 7321 << "--";
        QTest::newRow("signed out, a count left behind")
            << false << QStringList{QStringLiteral("deviceType=0"), QStringLiteral("MyNumberKey=4200")} << 7321 << "--";
        // With no file the source reads as 0, as when signed out, so the coprocessor is not asked
        // although it could answer.
        QTest::newRow("nothing written, coprocessor") << true << QStringList() << 7321 << "--";
        QTest::newRow("nothing written, no coprocessor") << false << QStringList() << 7321 << "--";
    }
    void numberOnAppearing()
    {
        QFETCH(bool, coprocessor);
        QFETCH(QStringList, written);
        QFETCH(int, coprocessorSteps);
        QFETCH(QString, label);
        if (!written.isEmpty())
            QVERIFY(appWrites(written));
        m_pedometer.available = coprocessor;
        // A negative count leaves steps empty, which the fake passes on as a failed query.
        if (coprocessorSteps >= 0)
            m_pedometer.steps = coprocessorSteps;

        const auto widget = makeWidget();
        appear(*widget);
        QCOMPARE(widget->numLabel()->text(), label);
        QCOMPARE(widget->stepStr()->x(), unitX(label));

        // Only the phone as the source, on a phone that counts, asks it: from local midnight to now.
        const bool asks = coprocessor && written.contains(QStringLiteral("deviceType=1"));
        QCOMPARE(m_pedometer.queries.size(), asks ? 1 : 0);
        if (asks) {
            QCOMPARE(m_pedometer.queries.constFirst().first, QDateTime(QDate(2026, 3, 14), QTime(0, 0)));
            QCOMPARE(m_pedometer.queries.constFirst().second, m_now);
        }
    }

    void followsTheAppsWrites()
    {
        // The app has not run yet: neither the file nor its folder is there.
        QVERIFY(!QFileInfo::exists(QFileInfo(m_path).absolutePath()));
        const auto widget = makeWidget();
        appear(*widget);
        QSignalSpy changed(m_settings.get(), &SharedSettings::changed);
        // Each write replaces the file as a whole; the widget keeps following.
        for (const int steps : {1200, 3400, 56789}) {
            QVERIFY(appWrites({QStringLiteral("deviceType=3"), QStringLiteral("MyNumberKey=%1").arg(steps)}));
            QTRY_COMPARE(widget->numLabel()->text(), QString::number(steps));
            QCOMPARE(widget->stepStr()->x(), unitX(QString::number(steps)));
        }
        QVERIFY(changed.size() >= 3);
    }

    // One member's day as the app writes it: a phone count, a band paired that has counted
    // nothing yet, sign-out, and a count written while nobody is signed in.
    void followsTheMember()
    {
        const auto widget = makeWidget();
        appear(*widget);
        QSignalSpy changed(m_settings.get(), &SharedSettings::changed);
        // One step of the day. The spy is cleared first and appWrites() runs no event loop, so
        // wait() sees this write's signal. A failed check returns from the lambda only: the steps
        // after it still run.
        const auto written = [&](const QStringList &pairs, const QString &label) {
            changed.clear();
            QVERIFY(appWrites(pairs));
            QVERIFY(changed.wait());
            QTRY_COMPARE(widget->numLabel()->text(), label);
            QCOMPARE(widget->stepStr()->x(), unitX(label));
        };
        written({QStringLiteral("deviceType=1"), QStringLiteral("MyNumberKey=5000")}, QStringLiteral("5000"));
        written({QStringLiteral("deviceType=6")}, QStringLiteral("5000"));
        written({QStringLiteral("MyNumberKey=0")}, QStringLiteral("0"));
        written({QStringLiteral("MyNumberKey=1200")}, QStringLiteral("1200"));
        // Home's 0 of the same source is its figure too (a day's store cleared, a band unbound).
        written({QStringLiteral("MyNumberKey=0")}, QStringLiteral("0"));
        written({QStringLiteral("deviceType=0"), QStringLiteral("MyNumberKey")}, QStringLiteral("--"));
        written({QStringLiteral("MyNumberKey=300")}, QStringLiteral("--"));
    }

    // The file's number differs from the coprocessor's at each step, 100 and then 2500 against
    // 900, so a label taken from the file would show.
    void phoneSourceIgnoresTheAppsNumber()
    {
        QVERIFY(appWrites({QStringLiteral("deviceType=1"), QStringLiteral("MyNumberKey=100")}));
        m_pedometer.available = true;
        m_pedometer.steps = 900;
        const auto widget = makeWidget();
        appear(*widget);
        QCOMPARE(widget->numLabel()->text(), QStringLiteral("900"));
        QSignalSpy changed(m_settings.get(), &SharedSettings::changed);
        QVERIFY(appWrites({QStringLiteral("MyNumberKey=2500")}));
        QVERIFY(changed.wait());
        widget->updateNumberLabelText();
        QCOMPARE(widget->numLabel()->text(), QStringLiteral("900"));
        QCOMPARE(m_pedometer.queries.size(), 1); // a change asks the phone nothing

        // The next time on screen, the phone is asked again.
        m_pedometer.steps = 1400;
        // show() on a visible widget gives no show event, so it has to be hidden first.
        widget->hide();
        appear(*widget);
        QCOMPARE(m_pedometer.queries.size(), 2);
        QCOMPARE(widget->numLabel()->text(), QStringLiteral("1400"));
    }

    void sameNumberTouchesNothing()
    {
        QVERIFY(appWrites({QStringLiteral("deviceType=3"), QStringLiteral("MyNumberKey=5000")}));
        const auto widget = makeWidget();
        appear(*widget);
        QCOMPARE(widget->numLabel()->text(), QStringLiteral("5000"));
        widget->stepStr()->move(1, 2); // a mark: any new placing would move it
        QVERIFY(appWrites({QStringLiteral("MyNumberKey=5000")}));
        widget->updateNumberLabelText();
        QCOMPARE(widget->stepStr()->pos(), QPoint(1, 2));
    }

    // A band bound where the phone counted: the app writes the band as the source while home
    // still holds the phone's figure, and the widget may come on screen in between; home's next
    // refresh writes the band's 0, which the widget shows within its few seconds.
    void aChangeOfSourceShowsHomesFigure_data()
    {
        QTest::addColumn<bool>("coprocessor");
        QTest::addColumn<bool>("reappears");
        QTest::newRow("phone's coprocessor, widget on screen") << true << false;
        QTest::newRow("phone's coprocessor, widget shown again") << true << true;
        QTest::newRow("no coprocessor, widget on screen") << false << false;
        QTest::newRow("no coprocessor, widget shown again") << false << true;
    }
    void aChangeOfSourceShowsHomesFigure()
    {
        QFETCH(bool, coprocessor);
        QFETCH(bool, reappears);
        m_pedometer.available = coprocessor;
        m_pedometer.steps = 7931;
        QVERIFY(appWrites({QStringLiteral("deviceType=1"), QStringLiteral("MyNumberKey=7931")}));
        const auto widget = makeWidget();
        appear(*widget);
        QCOMPARE(widget->numLabel()->text(), QStringLiteral("7931"));
        QSignalSpy changed(m_settings.get(), &SharedSettings::changed);

        QVERIFY(appWrites({QStringLiteral("deviceType=6")}));
        QVERIFY(changed.wait());
        QTRY_COMPARE(widget->numLabel()->text(), QStringLiteral("7931"));
        if (reappears) {
            widget->hide();
            appear(*widget);
            QCOMPARE(widget->numLabel()->text(), QStringLiteral("7931"));
        }
        changed.clear();
        QVERIFY(appWrites({QStringLiteral("MyNumberKey=0")}));
        QVERIFY(changed.wait());
        QTRY_COMPARE(widget->numLabel()->text(), QStringLiteral("0"));
        QCOMPARE(widget->stepStr()->x(), unitX(QStringLiteral("0")));
        QVERIFY(appWrites({QStringLiteral("MyNumberKey=12")}));
        QTRY_COMPARE(widget->numLabel()->text(), QStringLiteral("12"));
    }

    void yesterdaysNumberGivesWayToZero_data()
    {
        QTest::addColumn<QDateTime>("later");
        QTest::addColumn<bool>("coprocessor");
        QTest::addColumn<QString>("label");
        // From 23:50, five minutes later is 23:55 on the same day and twenty minutes later is
        // 00:10 on the 15th, so the two rows fall on either side of midnight.
        const QDateTime shown(QDate(2026, 3, 14), QTime(23, 50));
        // Home's figure, 0 included, is shown as it stands: only the phone's own count keeps
        // today's figure over a 0.
        QTest::newRow("same day") << shown.addSecs(5 * 60) << false << "0";
        QTest::newRow("after midnight") << shown.addSecs(20 * 60) << false << "0";
        QTest::newRow("a week later") << shown.addDays(7) << false << "0";
        QTest::newRow("coprocessor, same day") << shown.addSecs(5 * 60) << true << "8000";
        QTest::newRow("coprocessor, after midnight") << shown.addSecs(20 * 60) << true << "0";
    }
    void yesterdaysNumberGivesWayToZero()
    {
        QFETCH(QDateTime, later);
        QFETCH(bool, coprocessor);
        QFETCH(QString, label);
        m_now = QDateTime(QDate(2026, 3, 14), QTime(23, 50));
        m_pedometer.available = coprocessor;
        m_pedometer.steps = 8000;
        QVERIFY(appWrites({coprocessor ? QStringLiteral("deviceType=1") : QStringLiteral("deviceType=7"),
                           QStringLiteral("MyNumberKey=8000")}));
        const auto widget = makeWidget();
        appear(*widget);
        QCOMPARE(widget->numLabel()->text(), QStringLiteral("8000"));

        m_now = later;
        m_pedometer.steps = 0;
        QVERIFY(appWrites({QStringLiteral("MyNumberKey=0")}));
        // The 0 has to pass both ways in which the label is brought up to date: a refresh while on
        // screen, then a new appearance, which asks the coprocessor again where there is one.
        widget->updateNumberLabelText();
        widget->hide();
        appear(*widget);
        QCOMPARE(widget->numLabel()->text(), label);
        QCOMPARE(widget->stepStr()->x(), unitX(label));
    }

    void localMidnight_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QTime>("dayStart");
        // 00:30 here is 16:30 UTC on the 13th, so a day counted in UTC would start on the wrong
        // date.
        QTest::newRow("UTC+8") << QByteArray("Asia/Shanghai") << QDate(2026, 3, 14) << QTime(0, 30) << QTime(0, 0);
        // The opposite case: 23:59 here is 03:59 UTC on the 15th, already the next UTC day.
        QTest::newRow("New York") << QByteArray("America/New_York") << QDate(2026, 3, 14) << QTime(23, 59) << QTime(0, 0);
        // Clocks go from 00:00 to 01:00 here that night: the day starts at 01:00.
        QTest::newRow("no midnight") << QByteArray("America/Santiago") << QDate(2022, 9, 11) << QTime(9, 0)
                                     << QTime(1, 0);
    }
    void localMidnight()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(QTime, time);
        QFETCH(QTime, dayStart);
        QVERIFY(appWrites({QStringLiteral("deviceType=1")}));
        setZone(zone);
        m_now = QDateTime(day, time);
        const qint64 expected = QDateTime(day, dayStart).toMSecsSinceEpoch();
        m_pedometer.available = true;
        const auto widget = makeWidget();
        appear(*widget);
        // Both values are taken while the zone still holds, since a local time turns into another
        // instant in another zone. value(0) gives a default pair when nothing was asked, so that
        // case ends at the count check instead of an index out of range.
        const qint64 from = m_pedometer.queries.value(0).first.toMSecsSinceEpoch();
        const qsizetype queries = m_pedometer.queries.size();
        // Put back before the checks: a failing QCOMPARE returns at once, and later tests would
        // run in the wrong zone.
        setZone("Asia/Shanghai");
        QCOMPARE(queries, 1);
        QCOMPARE(from, expected);
    }

    void hostileFileReadsAsAbsent_data() { HostileFile::addRows(); }
    void hostileFileReadsAsAbsent()
    {
        QFETCH(HostileFile::Kind, kind);
        QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
        QVERIFY(HostileFile::plant(kind, m_path, m_dataHome.filePath(QStringLiteral("elsewhere.ini"))));
        const auto widget = makeWidget();
        appear(*widget);
        QCOMPARE(widget->numLabel()->text(), QStringLiteral("--"));
        // The label alone would not tell: "--" also stands for a count that was read and refused.
        QCOMPARE(m_settings->integerForKey(QStringLiteral("deviceType")), 0);
    }

    // The app refuses to start over a group folder that is a link or another user's; the
    // widget reads nothing through one either, however good the file behind it looks.
    void groupFolderNotTheUsersReadsAsAbsent_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("a link to a folder") << true;
        QTest::newRow("another user's folder") << false;
    }
    void groupFolderNotTheUsersReadsAsAbsent()
    {
        QFETCH(bool, link);
        if (!link && !OtherUser::available())
            QSKIP(OtherUser::kNeedsRoot);
        const QString folder = QFileInfo(m_path).absolutePath();
        const QString real = link ? m_dataHome.filePath(QStringLiteral("elsewhere")) : folder;
        QVERIFY(QDir().mkpath(real));
        QFile file(real + QLatin1Char('/') + QFileInfo(m_path).fileName());
        // The same contents give 4321 in corruptFileReadsAsAbsent(), so the folder is the one
        // thing that can turn the number away here.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("[General]\ndeviceType=3\nMyNumberKey=4321\n") > 0);
        file.close();
        // The file is written first; then the folder is linked or handed to the other user.
        QVERIFY(link ? QFile::link(real, folder) : OtherUser::own(folder));
        const auto widget = makeWidget();
        appear(*widget);
        QCOMPARE(m_settings->integerForKey(QStringLiteral("MyNumberKey")), 0);
        QCOMPARE(widget->numLabel()->text(), QStringLiteral("--"));
    }

    void corruptFileReadsAsAbsent_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("number");
        // The length is given because the data begins with a zero byte, at which a plain literal
        // would end.
        QTest::newRow("binary") << QByteArray("\x00\xff[[[\x01MyNumberKey\n=\xfe", 20) << qint64(0);
        QTest::newRow("no number") << QByteArray("[General]\nMyNumberKey=lots\n") << qint64(0);
        QTest::newRow("number with junk") << QByteArray("[General]\nMyNumberKey=12abc\n") << qint64(0);
        QTest::newRow("not finite") << QByteArray("[General]\nMyNumberKey=1e400\n") << qint64(0);
        // The number itself is valid; the 71680 bytes behind it must be enough to make the file
        // read as absent.
        QTest::newRow("too large") << QByteArray("[General]\nMyNumberKey=1\n" + QByteArray(70 * 1024, '#'))
                                   << qint64(0);
        // A member's count: shown only with a member's step source beside it.
        QTest::newRow("readable") << QByteArray("[General]\ndeviceType=3\nMyNumberKey=4321\n") << qint64(4321);
    }
    void corruptFileReadsAsAbsent()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, number);
        QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        // The widget is not shown here: reading the file while it is built has to be enough for
        // the label.
        const auto widget = makeWidget();
        QCOMPARE(m_settings->integerForKey(QStringLiteral("MyNumberKey")), number);
        QCOMPARE(widget->numLabel()->text(), number ? QString::number(number) : QStringLiteral("--"));
    }

    void tapOpensTheApp()
    {
        const auto widget = makeWidget();
        appear(*widget);
        QTest::mouseClick(widget.get(), Qt::LeftButton, {}, QPoint(300, 80));
        QCOMPARE(m_opener.opened, QStringList{QStringLiteral("iOSWidgetApp://action=GotoHomePage")});
    }

    void appStartsBesideTheWidget()
    {
        QCOMPARE(ProcessAppOpener().program(), QCoreApplication::applicationDirPath() + QStringLiteral("/korvane"));
        // A stand-in for korvane records what it is started with.
        const QString program = m_dataHome.filePath(QStringLiteral("korvane"));
        const QString record = m_dataHome.filePath(QStringLiteral("arguments"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Prints each argument on a line of its own, so one line in the record means one argument.
        // Writing to a temporary file and renaming it puts the record in place complete, so the
        // polling below cannot read half of it.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"" + QFile::encodeName(record)
                     + "\"\n");
        // Closed before it is run: the text has to be written out, and Linux refuses to run a file
        // still open for writing.
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The opener is a temporary and dies with this statement, while the script may still run:
        // open() gives its QProcess no parent, so the start survives.
        ProcessAppOpener(program).open(TodayViewController::hostAppUrl());
        const auto recorded = [&record] {
            QFile f(record);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // Until the record exists, recorded() gives an empty array and the check is tried again.
        // The capitals must survive, so the URL has to be passed as text.
        QTRY_COMPARE(recorded(), QByteArray("iOSWidgetApp://action=GotoHomePage\n"));
    }

    // A start the app refuses ends with its status; the widget tells the member why in a
    // small window of its own (and asks the app for none), and tells nothing of a start that
    // went well.
    void aRefusedStartIsToldInAWindow_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("told");
        QTest::newRow("handed over") << 0 << QString();
        QTest::newRow("its data folder refused") << 73 << QStringLiteral("数据文件夹不能使用");
        QTest::newRow("the running app did not answer") << 75 << QStringLiteral("没有回应");
    }
    void aRefusedStartIsToldInAWindow()
    {
        QFETCH(int, status);
        QFETCH(QString, told);
        const QString program = m_dataHome.filePath(QStringLiteral("korvane-refusing"));
        const QString asked = m_dataHome.filePath(QStringLiteral("asked"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Records the value of the variable by which the opener says that it will tell the member
        // itself, then ends with the row's status. printf '%s' adds no line end, so the record is
        // exactly "1".
        script.write("#!/bin/sh\nprintf '%s' \"$" + QByteArray(ProcessAppOpener::kToldByStarterVariable) + "\" > \""
                     + QFile::encodeName(asked) + "\"\nexit " + QByteArray::number(status) + "\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const auto refusalWindows = [] {
            QList<QMessageBox *> found;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->objectName() == QLatin1String("appRefused"))
                    found.append(box);
            }
            return found;
        };

        ProcessAppOpener opener(program);
        QSignalSpy ended(&opener, &ProcessAppOpener::startEnded);
        opener.open(TodayViewController::hostAppUrl());
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().toInt(), status);
        QFile said(asked);
        QVERIFY(said.open(QIODevice::ReadOnly));
        QCOMPARE(said.readAll(), QByteArray("1"));
        // ProcessAppOpener shows its box before it emits startEnded, so the box is there by now if
        // there is to be one, and no polling is needed.
        const QList<QMessageBox *> windows = refusalWindows();
        QCOMPARE(windows.size(), told.isEmpty() ? 0 : 1);
        if (told.isEmpty())
            return;
        QVERIFY2(windows.first()->text().contains(told), qPrintable(windows.first()->text()));
        QVERIFY(windows.first()->isVisible());
        windows.first()->close();
        // The box deletes itself when closed, but through the event loop, hence the polling.
        // Waiting for it keeps it out of the next row's search.
        QTRY_VERIFY(refusalWindows().isEmpty());
    }

    // The widget is neither shown nor given an event loop here: the answer has to come within the
    // call itself, and once. A wrong result returns from the lambda before the count goes up, so
    // it fails the second check too.
    void updateRequestAnswersNewData()
    {
        const auto widget = makeWidget();
        int answers = 0;
        widget->widgetPerformUpdate([&answers](TodayViewController::UpdateResult result) {
            QCOMPARE(result, TodayViewController::UpdateResult::NewData);
            ++answers;
        });
        QCOMPARE(answers, 1);
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the moc output has to be included below
// it, where the class is visible.
KORVANE_TEST_MAIN(TestTodayWidget)
#include "tst_todaywidget.moc"
