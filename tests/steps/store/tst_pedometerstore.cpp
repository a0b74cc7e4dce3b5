/*
 * Checks the step store as a table of days: what a record, a running total, a service reply or a
 * kept day does to it, which text it offers for upload, and what survives a save and a load. Input
 * comes as JSON or as single records, the store merges it under a manual clock, and the result is
 * compared as one line from describe or as the upload's day map. Two rules run through the tests:
 * figures beyond what a person walks by that time are refused, and the service's figures are a
 * floor for a day's upload. Clock and environment must stand before the store asks for today or
 * touches its file.
 */
#include "platform/documents.h"
#include "support/manualclock.h"
#include "shell/client/replyvalue.h"
#include "steps/store/keptsteps.h"
#include "steps/store/pedometerstore.h"
#include "steps/store/stepdayfile.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <utility>

namespace {
// The three kinds of source the rows tell apart. The phone adds single records and goes on from
// another source's today; band and coprocessor report whole-day counts that replace it. A band's
// sync passes over a leading 23:59:59 record, a coprocessor's batch keeps it.
const QString kPhone = QStringLiteral("ZRT-370D9C01BAD9");
const QString kBand = QStringLiteral("VX-A1B2C3");
const QString kCoprocessor = QStringLiteral("IH-370D9C01BAD9-PHONE");
// The device's zone is the app's reference; one row set runs in the service's zone and one far off it.
const QByteArray kZones[] = {"Asia/Shanghai", "America/New_York"};

/// Today is 2026-12-14 in the device's zone, late in the evening.
QDateTime evening(const QByteArray &zone)
{
    return QDateTime(QDate(2026, 12, 14), QTime(23, 0), QTimeZone(zone));
}

/// The store as one line: days joined by ';', each "date|source|total|section:number@HH:mm:ss,...".
QString describe(const PedometerStore &store, const QByteArray &zone)
{
    // A day without periods ends in a bare bar, as in 20261213||0| for a day of no source and no
    // steps. Sections print as plain numbers, 930 and not 0930 as in the upload's keys. The days
    // keep the store's own order, which is therefore part of each comparison.
    QStringList days;
    for (const StepDay &day : store.days()) {
        QStringList periods;
        for (const StepPeriod &p : day.periods) {
            // The time is shown in the device's zone and without its date, so a period stamped on
            // another date would look the same here.
            const QString at = QDateTime::fromSecsSinceEpoch(p.time, QTimeZone(zone)).toString(QStringLiteral("HH:mm:ss"));
            periods << QStringLiteral("%1:%2@%3").arg(p.section).arg(p.number).arg(at);
        }
        days << QStringLiteral("%1|%2|%3|%4").arg(day.date, day.source).arg(day.total).arg(periods.join(QLatin1Char(',')));
    }
    return days.join(QLatin1Char(';'));
}

QJsonObject json(const char *text)
{
    // Text that does not parse, the empty text included, gives an empty object, and so does an
    // array. The floor test leans on this: its empty expectation equals what a day missing from
    // the map yields.
    return QJsonDocument::fromJson(text).object();
}

/// A day map key of the device's day @p daysBack before now.
QString serviceKey(const QDateTime &now, int daysBack)
{
    // Going back by 86400 s names the previous date, because neither zone changes its clocks in
    // these December days. Across a clock change the result could slip by an hour and, near
    // midnight, by a day.
    return now.addSecs(-86400 * daysBack).toString(QStringLiteral("yyyy-MM-dd"));
}

// The arguments of one addStepPeriod call. The times stay texts, so that a row can also carry one
// the store cannot read.
struct Record
{
    QString start;
    QString end;
    qint64 steps;
    QString tag;
};
using Records = QList<Record>;

/// A store at 23:00 on 2026-12-14 in @p zone, filled from a JSON text.
struct EveningIn
{
    // The body fills the store once env and clock are up. They come first because they are
    // declared first, and the store, declared last, is gone before either of them. An empty
    // initial text gives a store without days.
    EveningIn(const QByteArray &zone, const QByteArray &initial)
        : env(zone), clock(evening(zone), QTimeZone(zone))
    {
        store.setJson(QJsonDocument::fromJson(initial).object());
    }
    TestEnv env;
    ScopedManualClock clock;
    PedometerStore store;
};
using Totals = QList<RunningTotal>;
} // namespace

// Qt needs these types registered to carry them in a test column. The macro specialises a Qt
// template and therefore has to stand outside the unnamed namespace above.
Q_DECLARE_METATYPE(Records)
Q_DECLARE_METATYPE(Totals)

class TestPedometerStore : public QObject
{
    Q_OBJECT
private:
    // Runs a row builder once per zone. The builders put the zone into the row's name, which keeps
    // the names distinct and shows at a failure which zone broke.
    template<typename Rows>
    static void addForEachZone(const Rows &rows)
    {
        for (const QByteArray &zone : kZones)
            rows(zone);
    }

private Q_SLOTS:
    void periodRecords_data()
    {
        // The expected column is in describe's form. An empty text there means that the store ends
        // without a single day, so a dropped record must not leave an empty day behind.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QByteArray>("initial");
        QTest::addColumn<Records>("records");
        QTest::addColumn<QString>("expected");
        // The bound is 20,000 steps an hour up to the end of the record's half hour. A record at
        // 00:10 belongs to 0030, which allows 10,000, so 10,001 is dropped. The band's 150,000 at
        // 18:10 belongs to 1830, which allows 18.5 × 20,000 = 370,000, so it is taken.
        const QString today = QStringLiteral("2026-12-14 ");
        const QString yesterday = QStringLiteral("2026-12-13 ");
        // A half hour is named by its end: 10:29:59 falls in 1030, 10:30:00 already in 1100, and
        // 23:45 in 2400. A split record is halved, the odd step going to the later part: 7 gives 3
        // and 4. The halves do not follow the time spent in each: 5 steps from 10:00:00 to
        // 10:30:00 give 2 and 3, though just the last instant lies in the second half hour.
        addForEachZone([&](const QByteArray &zone) {
            // The row's address is returned because a lambda with a deduced return type drops the
            // reference, and Qt's row object cannot be copied. The callers dereference it to
            // stream their columns in.
            const auto row = [&](const char *name) { return &QTest::addRow("%s, %s", zone.constData(), name); };
            // A record of one instant: start and end are equal, so it is never split. Rows about
            // spans write their Record out instead.
            const auto at = [](const QString &day, const char *time, qint64 n, const QString &tag) {
                return Record{day + QLatin1String(time), day + QLatin1String(time), n, tag};
            };
            *row("half-hour boundaries") << zone << QByteArray()
                << Records{at(today, "10:29:59", 1, kPhone), at(today, "10:30:00", 1, kPhone), at(today, "23:45:00", 1, kPhone)}
                << "20261214|" + kPhone + "|3|1030:1@10:29:59,1100:1@10:30:00,2400:1@23:45:00";
            *row("a record across the half hour is split") << zone << QByteArray()
                << Records{{today + "10:20:00", today + "10:40:00", 7, kPhone}}
                << "20261214|" + kPhone + "|7|1030:3@10:20:00,1100:4@10:40:00";
            *row("exactly 1800 s is split") << zone << QByteArray()
                << Records{{today + "10:00:00", today + "10:30:00", 5, kPhone}}
                << "20261214|" + kPhone + "|5|1030:2@10:00:00,1100:3@10:30:00";
            *row("1801 s is dropped") << zone << QByteArray()
                << Records{{today + "10:00:00", today + "10:30:01", 5, kPhone}} << QString();
            *row("across midnight is dropped") << zone << QByteArray()
                << Records{{yesterday + "23:50:00", today + "00:10:00", 5, kPhone}} << QString();
            *row("negative steps are dropped") << zone << QByteArray() << Records{at(today, "10:00:00", -1, kPhone)} << QString();
            // By 00:30 nobody has walked 10,001 steps (20,000 an hour): the store never holds what its read refuses.
            *row("more than a person walks by then is dropped") << zone << QByteArray()
                << Records{at(today, "00:10:00", 10001, kPhone)} << QString();
            *row("a band's whole day in one section is taken") << zone << QByteArray()
                << Records{at(today, "18:10:00", 150000, kBand)} << "20261214|" + kBand + "|150000|1830:150000@18:10:00";
            *row("unreadable time is dropped") << zone << QByteArray()
                << Records{{today + "10:00", today + "10:00", 3, kPhone}, {"2026-12-14T10:00:00", "2026-12-14T10:00:00", 3, kPhone}}
                << QString();
            *row("same section merges into the last period") << zone << QByteArray()
                << Records{at(today, "10:00:00", 10, kPhone), at(today, "10:05:00", 1, kPhone)}
                << "20261214|" + kPhone + "|11|1030:11@10:05:00";
            *row("older than the last period is dropped whole") << zone << QByteArray()
                << Records{at(today, "10:40:00", 5, kPhone), {today + "10:20:00", today + "10:50:00", 4, kPhone}}
                << "20261214|" + kPhone + "|5|1100:5@10:40:00";
            // Sign out and in again as a band member: the phone finds today under the band's tag.
            *row("another source takes today over and goes on from it") << zone << QByteArray()
                << Records{at(today, "10:00:00", 10, kBand), at(yesterday, "10:00:00", 5, kBand), at(today, "11:00:00", 7, kPhone)}
                << "20261214|" + kPhone + "|17|1030:10@10:00:00,1130:7@11:00:00;20261213|" + kBand + "|5|1030:5@10:00:00";
            *row("another source leaves a past day alone") << zone << QByteArray()
                << Records{at(yesterday, "10:00:00", 5, kPhone), at(yesterday, "11:00:00", 7, kBand)}
                << "20261213|" + kPhone + "|5|1030:5@10:00:00";
            *row("an unowned day takes the first tag") << zone
                << QByteArray("{\"steps\":[{\"date\":\"20261213\",\"source\":\"\",\"total\":0,\"period\":[]}]}")
                << Records{at(yesterday, "10:00:00", 3, kBand)} << "20261213|" + kBand + "|3|1030:3@10:00:00";
            *row("a day without a source key is unowned too") << zone
                << QByteArray("{\"steps\":[{\"date\":20261213,\"total\":\"2\",\"period\":[]}]}")
                << Records{at(yesterday, "10:00:00", 3, kBand)} << "20261213|" + kBand + "|5|1030:3@10:00:00";
        });
    }
    void periodRecords()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QByteArray, initial);
        QFETCH(Records, records);
        QFETCH(QString, expected);
        EveningIn f(zone, initial);
        // The order of the records is part of the row. One in the same half hour as the last
        // period is merged into it and moves its time on: 10 steps at 10:00 and 1 at 10:05 give
        // 1030:11@10:05:00. One that starts before the last period is dropped whole, even if its
        // end is newer.
        for (const Record &r : records)
            f.store.addStepPeriod(r.start, r.end, r.steps, r.tag);
        QCOMPARE(describe(f.store, zone), expected);
    }

    void runningTotals_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QByteArray>("initial");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<Totals>("records");
        QTest::addColumn<QString>("expected");
        addForEachZone([&](const QByteArray &zone) {
            const auto row = [&](const char *name) { return &QTest::addRow("%s, %s", zone.constData(), name); };
            // The figures are running totals of a day, not increments. For the band the leading
            // 100 is passed over, then 50 at 08:00 and 80 at 23:59:59 give 50 and a growth of 30.
            // The last record bears the same time as the ignored one but does not lead the list,
            // so it counts.
            const Totals lateRecords{{"2026-12-13 23:59:59", 100}, {"2026-12-14 08:00:00", 50}, {"2026-12-14 23:59:59", 80}};
            *row("a band sync ignores only its leading 23:59:59") << zone << QByteArray() << kBand << lateRecords
                << "20261214|" + kBand + "|80|830:50@08:00:00,2400:30@23:59:59";
            *row("a coprocessor batch keeps 23:59:59") << zone << QByteArray() << kCoprocessor << lateRecords
                << "20261213|" + kCoprocessor + "|100|2400:100@23:59:59;20261214|" + kCoprocessor
                       + "|80|830:50@08:00:00,2400:30@23:59:59";
            // The totals 500, 800, 800 mean a growth of 500, 300 and 0, all in section 930. The
            // time stays at 09:10:00 because the third record adds nothing. Started on a day with
            // the phone's 200, the same walk still ends at 800 and not at 1000: a whole-day count
            // takes the place of another source's figure.
            const Totals walk{{"2026-12-14 09:00:00", 500}, {"2026-12-14 09:10:00", 800}, {"2026-12-14 09:20:00", 800}};
            *row("the owner adds the growth") << zone << QByteArray() << kBand << walk
                << "20261214|" + kBand + "|800|930:800@09:10:00";
            *row("another source replaces today with its count") << zone
                << QByteArray("{\"steps\":[{\"date\":\"20261214\",\"source\":\"ZRT-370D9C01BAD9\",\"total\":200,\"period\":[{\"section\":830,\"number\":200,\"time\":1}]}]}")
                << kBand << walk << "20261214|" + kBand + "|800|930:800@09:10:00";
            *row("unreadable dates are skipped") << zone << QByteArray() << kBand
                << Totals{{"yesterday", 10}, {"2026-12-14 09:00:00", 40}} << "20261214|" + kBand + "|40|930:40@09:00:00";
        });
    }
    void runningTotals()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QByteArray, initial);
        QFETCH(QString, tag);
        QFETCH(Totals, records);
        QFETCH(QString, expected);
        EveningIn f(zone, initial);
        // The batch goes in with one call, because a record's place in the list decides whether
        // its 23:59:59 is the leading one.
        f.store.mergeRunningTotals(records, tag);
        QCOMPARE(describe(f.store, zone), expected);
    }

    void dayMapText_data()
    {
        QTest::addColumn<QByteArray>("store");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty store") << QByteArray("{}") << QStringLiteral("{}");
        // 5 and 3 in section 30 become 8 under the key 0030, padded to four digits. The section
        // with 0 steps gets no key.
        QTest::newRow("same sections summed, empty ones left out")
            << QByteArray("{\"steps\":[{\"date\":\"20261214\",\"source\":\"ZRT-370D9C01BAD9\",\"total\":8,\"period\":[ {\"section\":30,\"number\":5,\"time\":1},{\"section\":30,\"number\":3,\"time\":2},{\"section\":100,\"number\":0,\"time\":3}]}]}")
            << QStringLiteral("{\"2026-12-14\":{\"ds\":\"ZRT-370D9C01BAD9\",\"hours\":{\"0030\":8}}}");
        QTest::newRow("a day of zeros is left out")
            << QByteArray("{\"steps\":[{\"date\":\"20261214\",\"source\":\"ZRT-370D9C01BAD9\",\"total\":0,\"period\":[{\"section\":30,\"number\":0,\"time\":1}]}]}")
            << QStringLiteral("{}");
        QTest::newRow("a day without a source is left out")
            << QByteArray("{\"steps\":[{\"date\":\"20261214\",\"source\":\"\",\"total\":5,\"period\":[{\"section\":930,\"number\":5,\"time\":1}]}]}")
            << QStringLiteral("{}");
        // The expected text shows the escapes the writer has to make: a backslash before quote and
        // backslash, a numbered escape for the control character, the short form for the tab. The
        // Han character goes out as itself.
        QTest::newRow("a tag with quotes, a backslash, a control character and Han")
            << QByteArray("{\"steps\":[{\"date\":\"20261214\",\"source\":\"a\\\"b\\\\c\\u0001\\t\u6b65\",\"total\":5,\"period\":[{\"section\":2400,\"number\":5,\"time\":1}]}]}")
            << QStringLiteral("{\"2026-12-14\":{\"ds\":\"a\\\"b\\\\c\\u0001\\t\u6b65\",\"hours\":{\"2400\":5}}}");
        // Padding to four digits makes text order and number order agree up to 9999. Beyond that
        // 10000 comes before 9999, since 1 sorts below 9. The order counts, because uploads are
        // told apart by comparing whole texts.
        QTest::newRow("sections beyond four digits sort as texts")
            << QByteArray("{\"steps\":[{\"date\":\"20261214\",\"source\":\"A\",\"total\":3,\"period\":[{\"section\":9999,\"number\":1,\"time\":1},{\"section\":10000,\"number\":2,\"time\":1}]}]}")
            << QStringLiteral("{\"2026-12-14\":{\"ds\":\"A\",\"hours\":{\"10000\":2,\"9999\":1}}}");
        // The 14th is listed twice: C's 9 replaces A's 5 and is not added to it. The 13th stands
        // between them in the list but comes first in the text.
        QTest::newRow("a later day of the same date wins, keys sorted")
            << QByteArray("{\"steps\":[{\"date\":\"20261214\",\"source\":\"A\",\"total\":5,\"period\":[{\"section\":1030,\"number\":5,\"time\":1}]}, {\"date\":\"20261213\",\"source\":\"B\",\"total\":1,\"period\":[{\"section\":2400,\"number\":1,\"time\":1}]}, {\"date\":\"20261214\",\"source\":\"C\",\"total\":9,\"period\":[{\"section\":930,\"number\":9,\"time\":1}]}]}")
            << QStringLiteral("{\"2026-12-13\":{\"ds\":\"B\",\"hours\":{\"2400\":1}},\"2026-12-14\":{\"ds\":\"C\",\"hours\":{\"0930\":9}}}");
        // The gate of every upload: a day goes up only with the service's figures, no half hour
        // below them.
        QTest::newRow("a day without the service's figures is left out")
            << QByteArray(R"({"steps":[{"date":"20261214","source":"A","total":5,"serviceHours":null,"period":[{"section":930,"number":5,"time":1}]}]})")
            << QStringLiteral("{}");
        // 0930 takes the service's 7 over the phone's 5, and 1000 the phone's 4 over the service's
        // 3. 1030 stays out, because the service's 0 there is no figure worth a key.
        QTest::newRow("each half hour the larger of the phone's figure and the service's")
            << QByteArray(R"({"steps":[{"date":"20261214","source":"A","total":5,"serviceSteps":10,"serviceHours":{"0930":7,"1000":3,"1030":0},"period":[{"section":930,"number":5,"time":1},{"section":1000,"number":4,"time":1}]}]})")
            << QStringLiteral(R"({"2026-12-14":{"ds":"A","hours":{"0930":7,"1000":4}}})");
    }
    void dayMapText()
    {
        QFETCH(QByteArray, store);
        QFETCH(QString, expected);
        PedometerStore s;
        // The rows hold the service's figures of none, unless they name them.
        QJsonObject file = QJsonDocument::fromJson(store).object();
        // toArray and toObject return copies, so the changed day goes back through the iterator
        // and the array back into the file. Without both steps the store would see days without
        // the service's figures and offer none of them. A serviceHours of null counts as named and
        // stays, as the row for a day without figures needs it.
        QJsonArray days = file.value(QStringLiteral("steps")).toArray();
        for (auto day = days.begin(); day != days.end(); ++day) {
            QJsonObject fields = day->toObject();
            if (!fields.contains(QStringLiteral("serviceHours")))
                fields.insert(QStringLiteral("serviceHours"), QJsonObject());
            *day = fields;
        }
        // A file without steps is left without them, so that the empty-store row tests exactly the
        // text it gives.
        if (file.contains(QStringLiteral("steps")))
            file.insert(QStringLiteral("steps"), days);
        s.setJson(file);
        QCOMPARE(s.dayMapText(), expected);
        // The text is written by hand for speed: it must stay what the JSON writer makes of the map.
        QCOMPARE(s.dayMapText(), QString::fromUtf8(QJsonDocument(s.dayMap()).toJson(QJsonDocument::Compact)));
    }

    void rebuildFromService_data()
    {
        // The device type is how the store learns of the member's pairing: 0 stands for no member
        // and 7 for a Xiaomi member, whose today is kept only under an XM- tag. The remaining rows
        // use 1.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QString>("expected");
        addForEachZone([&](const QByteArray &zone) {
            const auto row = [&](const char *name) { return &QTest::addRow("%s, %s", zone.constData(), name); };
            // The capitalised words are placeholders for dates, filled in by the test once its
            // clock runs. The reply names today, the day before yesterday and a day outside the
            // three, and leaves yesterday out. Each pace is the sum of its half hours, 60 + 40 =
            // 100 for today, because a day where they differ is not read.
            const QByteArray threeDays = "{\"info\":{ \"TODAY\":{\"ds\":\"ZRT-370D9C01BAD9\",\"pace\":100,\"upload_time\":1765700000,\"hours\":{\"0930\":60,\"1000\":40}}, \"THREE_AGO\":{\"ds\":\"ZRT-370D9C01BAD9\",\"pace\":7,\"upload_time\":1765700000,\"hours\":{\"0930\":7}}, \"BEFORE\":{\"ds\":\"XM-370D9C01BAD9\",\"pace\":3,\"upload_time\":1765700000,\"hours\":{\"2400\":3}}}}";
            // The upload time becomes the time of each period the reply brings. It is written in
            // the row's zone as describe does it: 16:13:20 in Shanghai, 03:13:20 in New York.
            const QString at = QDateTime::fromSecsSinceEpoch(1765700000, QTimeZone(zone)).toString(QStringLiteral("HH:mm:ss"));
            const QString today = QStringLiteral("20261214|ZRT-370D9C01BAD9|100|930:60@%1,1000:40@%1").arg(at);
            // Days taken from the reply come first in the store and those it leaves out follow,
            // which is why yesterday ends up behind the day before it in the expected text.
            const QString before = QStringLiteral("20261212|XM-370D9C01BAD9|3|2400:3@%1").arg(at);
            // A day the reply does not name is one the service holds nothing of: a day of no
            // source whose figures are none.
            const QString nothingYesterday = QStringLiteral("20261213||0|");
            // Two outcomes are kept apart here. A day the reply does not name gets an entry with
            // no source and 0 steps, while a day that cannot be read gets no entry at all. The
            // upload depends on it: where the service is known to hold nothing the phone's day may
            // go up, where its figures are unknown the day has to wait.
            const QString nothingBefore = QStringLiteral("20261212||0|");
            *row("a key of none of the three days is skipped") << zone << threeDays << 1 << today + ';' + before + ';' + nothingYesterday;
            *row("without a member today stays") << zone << threeDays << 0 << today + ';' + before + ';' + nothingYesterday;
            *row("a Xiaomi member keeps only the figures of today of another source") << zone << threeDays << 7
                << QStringLiteral("20261214||0|;") + before + ';' + nothingYesterday;
            *row("a Xiaomi member keeps its own today") << zone << QByteArray(threeDays).replace("ZRT-370D9C01BAD9\",\"pace\":100", "XM-370D9C01BAD9\",\"pace\":100")
                << 7 << QString(today).replace(kPhone, QStringLiteral("XM-370D9C01BAD9")) + ';' + before + ';' + nothingYesterday;
            *row("info not an object") << zone << QByteArray("{\"info\":[1,2]}") << 1 << QString();
            // A day that cannot be read says nothing of what the service holds: it is left
            // without figures, never read as a day of none.
            const QByteArray unread = "{\"info\":{\"TODAY\":FIGURES}}";
            // Puts one unreadable day in the place of FIGURES and expects today to be missing from
            // the store, with just the two unnamed days left.
            const auto unreadRow = [&](const char *name, const char *day) {
                *row(name) << zone << QByteArray(unread).replace("FIGURES", day) << 1 << nothingYesterday + ';' + nothingBefore;
            };
            unreadRow("a day that is no object", "[1]");
            // A text passes as a figure when it is made of digits alone. The comma makes this one
            // unreadable, although the half hour's 1781 would agree with it.
            unreadRow("a pace of a text that is no whole number", R"({"ds":"ZRT-1","pace":"1,781","hours":{"2400":1781}})");
            unreadRow("a half hour's figure of a text that is no whole number", R"({"ds":"ZRT-1","pace":5,"hours":{"2400":"5.0"}})");
            // 4.5 and 0.5 add up to the pace of 5, so the sum cannot be what refuses this day: the
            // fractions do.
            unreadRow("a half hour's figure of a fraction", R"({"ds":"ZRT-1","pace":5,"hours":{"2400":4.5,"2330":0.5}})");
            // The pace claims 1781 steps and the half hours account for 1093. Read as it stands,
            // the day would have a floor 688 steps too low.
            unreadRow("a pace its half hours do not make", R"({"ds":"ZRT-1","pace":1781,"hours":{"2400":1093}})");
            // Pace and figure are both 1 from here on, so that each row fails by its single defect
            // and not by a sum that does not match.
            unreadRow("a half hour named by three digits", R"({"ds":"ZRT-1","pace":1,"hours":{"930":1}})");
            // Half hours end on the hour or at minute 30. 0945 has the four digits a key needs but
            // ends none of them.
            unreadRow("a half hour named by no half hour", R"({"ds":"ZRT-1","pace":1,"hours":{"0945":1}})");
            unreadRow("a half hour named by no digits", R"({"ds":"ZRT-1","pace":1,"hours":{"abc":1}})");
            unreadRow("a source tag that is no text", R"({"ds":7,"pace":1,"hours":{"0930":1}})");
            unreadRow("half hours that are no object", R"({"ds":"ZRT-1","pace":1,"hours":[1]})");
            // The service writes some figures as texts of digits: they are read.
            *row("figures written as texts of digits") << zone
                << QByteArray("{\"info\":{\"TODAY\":{\"ds\":\"ZRT-1\",\"pace\":\"5\",\"upload_time\":1765700000,\"hours\":{\"2400\":\"5\"}}}}")
                << 1 << QStringLiteral("20261214|ZRT-1|5|2400:5@%1;").arg(at) + nothingYesterday + ';' + nothingBefore;
            // What is taken of a reply is bounded: each day once, a source tag no longer than
            // any of ours.
            *row("a day named twice is taken once") << zone
                << QByteArray("{\"info\":{\"TODAY\":{\"ds\":\"XM-A\",\"pace\":1,\"upload_time\":1765700000,\"hours\":{\"0930\":1}},\"TODAY\":{\"ds\":\"XM-B\",\"pace\":2,\"upload_time\":1765700000,\"hours\":{\"0930\":2}}}}")
                << 1 << QStringLiteral("20261214|XM-A|1|930:1@%1;").arg(at) + nothingYesterday + ';' + nothingBefore;
            // Nor is a day the store's next read would refuse: an unknown tag, more steps by a
            // half hour's end than a person walks (only its figures, the day's floor, stay).
            *row("a day of an unknown tag or of more than a person walks is not taken") << zone
                << QByteArray("{\"info\":{\"TODAY\":{\"ds\":\"7\",\"pace\":1,\"hours\":{\"1200\":1}},\"YESTERDAY\":{\"ds\":\"ZRT-1\",\"pace\":10001,\"hours\":{\"0030\":10001}}}}")
                << 1 << QStringLiteral("20261214||0|;20261213||0|;") + nothingBefore;
            // Exactly as long as the bound allows: the three bytes of VX- and the rest filled up.
            // One W more is too long, so the row's first entry for today is refused and the
            // second, with the tag at the bound, is still taken. A refused entry does not use up
            // the day's one place.
            const QByteArray longest = "VX-" + QByteArray(PedometerStore::kMaxSourceBytes - 3, 'V');
            *row("a source tag past the bound: the day is not taken") << zone
                << QByteArray("{\"info\":{\"TODAY\":{\"ds\":\"" + longest + "W\",\"pace\":1},\"TODAY\":{\"ds\":\"" + longest
                              + "\",\"pace\":2,\"upload_time\":1765700000,\"hours\":{\"0930\":2}}}}")
                << 1 << QStringLiteral("20261214|%1|2|930:2@%2;").arg(QString::fromLatin1(longest), at) + nothingYesterday + ';' + nothingBefore;
        });
    }
    void rebuildFromService()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QByteArray, reply);
        QFETCH(int, deviceType);
        QFETCH(QString, expected);
        TestEnv env(zone);
        ScopedManualClock clock(evening(zone), QTimeZone(zone));
        const QDateTime now = clock->now();
        // No placeholder is part of another, so the order of the replacements is free. The dates
        // come from the manual clock, which therefore has to be set before this point.
        reply.replace("TODAY", serviceKey(now, 0).toUtf8())
            .replace("YESTERDAY", serviceKey(now, 1).toUtf8())
            .replace("BEFORE", serviceKey(now, 2).toUtf8())
            .replace("THREE_AGO", serviceKey(now, 3).toUtf8());
        PedometerStore store;
        // Five steps counted before the summary arrives. None of the expected texts holds them: a
        // rebuild replaces the store's days, even when the reply's info cannot be used and no day
        // is left.
        store.addStepPeriod(QStringLiteral("2026-12-14 10:00:00"), QStringLiteral("2026-12-14 10:00:00"), 5, kPhone);
        store.rebuildFromService(*ReplyValue::parse(reply), deviceType);
        QCOMPARE(describe(store, zone), expected);
        // A rebuilt store keeps its steps list even when it is empty, unlike a store that was
        // never filled, which is written as an empty object.
        QVERIFY(store.toJson().contains(QStringLiteral("steps")));
    }

    void recordsOnAClockChangeDayKeepTheirTimes()
    {
        // New York springs forward at 02:00 on 2026-03-08: an hour of the day does not exist.
        EveningIn f("America/New_York", {});
        f.store.addStepPeriod(QStringLiteral("2026-03-07 12:00:00"), QStringLiteral("2026-03-07 12:00:00"), 1, kPhone);
        f.store.addStepPeriod(QStringLiteral("2026-03-08 01:30:00"), QStringLiteral("2026-03-08 01:30:00"), 2, kPhone);
        f.store.addStepPeriod(QStringLiteral("2026-03-08 03:30:00"), QStringLiteral("2026-03-08 03:30:00"), 3, kPhone);
        // 01:30 belongs to section 200 and 03:30 to 400, as on any other day: sections follow the
        // wall clock. Counted as time elapsed since midnight, the second record would be at two
        // and a half hours and land in 300.
        QCOMPARE(describe(f.store, "America/New_York"),
                 "20260307|" + kPhone + "|1|1230:1@12:00:00;20260308|" + kPhone + "|5|200:2@01:30:00,400:3@03:30:00");
        const QList<StepPeriod> &periods = f.store.days().last().periods;
        // The records are two hours apart on the wall clock but one hour in real time, so the
        // stored times have to be true instants and not local seconds.
        QCOMPARE(periods.last().time - periods.first().time, 3600);
    }

    void phoneRecordBeforeTheServiceUploadIsDropped()
    {
        TestEnv env;
        ScopedManualClock clock(evening("Asia/Shanghai"));
        PedometerStore store;
        const qint64 upload = QDateTime(QDate(2026, 12, 14), QTime(12, 0), QTimeZone("Asia/Shanghai")).toSecsSinceEpoch();
        const QByteArray reply = "{\"info\":{\"2026-12-14\":{\"ds\":\"ZRT-370D9C01BAD9\",\"pace\":9,\"upload_time\":"
                                 + QByteArray::number(upload) + ",\"hours\":{\"1130\":9}}}}";
        store.rebuildFromService(*ReplyValue::parse(reply), 1);
        // 11:59 lies a minute before the upload at noon, so the service's 9 steps are taken to
        // include it and adding it would count them twice. 12:10 lies after it: 9 + 10 = 19. The
        // cut works on a day under the phone's own tag; on a band's day the phone's record counts
        // even before the upload time, as theServiceDayIsAFloor shows.
        store.addStepPeriod(QStringLiteral("2026-12-14 11:59:00"), QStringLiteral("2026-12-14 11:59:00"), 10, kPhone);
        QCOMPARE(store.todayTotal(), 9);
        store.addStepPeriod(QStringLiteral("2026-12-14 12:10:00"), QStringLiteral("2026-12-14 12:10:00"), 10, kPhone);
        QCOMPARE(store.todayTotal(), 19);
    }

    // A service day whose figures are not taken (a tag of no source of ours, more by a half hour
    // than a person walks) is still the service's: the phone's day goes up over its half hours,
    // each the larger figure. A figure beyond any day's walk cannot be read: the day waits for
    // figures it can read.
    void aServiceDayNotTakenIsStillAFloor_data()
    {
        QTest::addColumn<QByteArray>("serviceDay");
        QTest::addColumn<QByteArray>("uploaded"); // empty: the day waits
        // The unknown tag keeps the 5,000 out of the day's own steps but not out of its floor. The
        // phone's 300 at 20:00 go up under 2030, beside the service's 1200.
        QTest::newRow("an unknown tag") << QByteArray(R"({"ds":"AD-1","pace":5000,"hours":{"1200":5000}})")
                                        << QByteArray(R"({"1200":5000,"2030":300})");
        // Half an hour at 20,000 an hour allows 10,000. One step more is refused as a walk, yet it
        // stays in the floor and goes up as the service gave it.
        QTest::newRow("more by 00:30 than a person walks") << QByteArray(R"({"ds":"ZRT-1","pace":10001,"hours":{"0030":10001}})")
                                                           << QByteArray(R"({"0030":10001,"2030":300})");
        QTest::newRow("more than a day's walk") << QByteArray(R"({"ds":"ZRT-1","pace":1000000000000,"hours":{"1200":1000000000000}})")
                                                << QByteArray();
    }
    void aServiceDayNotTakenIsStillAFloor()
    {
        QFETCH(QByteArray, serviceDay);
        QFETCH(QByteArray, uploaded);
        TestEnv env;
        ScopedManualClock clock(evening("Asia/Shanghai"));
        PedometerStore store;
        store.rebuildFromService(*ReplyValue::parse("{\"info\":{\"2026-12-14\":" + serviceDay + "}}"), 1);
        store.addStepPeriod(QStringLiteral("2026-12-14 20:00:00"), QStringLiteral("2026-12-14 20:00:00"), 300, kPhone);
        // For the row that waits both sides are empty objects: a key missing from the map gives
        // one, and so does json for an empty text.
        QCOMPARE(store.dayMap().value(QStringLiteral("2026-12-14")).toObject().value(QStringLiteral("hours")).toObject(),
                 json(uploaded.constData()));
        // An absent day alone could also mean that there is nothing to send. The list of awaited
        // days makes the difference: the day is held back until the service's figures can be read.
        QCOMPARE(store.daysAwaitingService(), uploaded.isEmpty() ? QList<int>{20261214} : QList<int>());
        // The floor has to come through the file. Otherwise the first upload after a restart could
        // go below what the service holds.
        QVERIFY(store.save());
        PedometerStore again;
        again.load();
        QCOMPARE(again.dayMapText(), store.dayMapText());
    }

    // The service's day and the phone's, each within what a person walks, that together go
    // beyond it counted the same steps in different sections: the day is the one that holds more,
    // whole, never lowered, and the file stays one the next start takes.
    void aDayBeyondAWalkTogetherKeepsTheLargerWhole_data()
    {
        QTest::addColumn<bool>("merged"); // the phone's day kept at a sign-out, or walked while the summary was awaited
        QTest::addColumn<QByteArray>("serviceHours");
        QTest::addColumn<int>("section");
        QTest::addColumn<qint64>("phone");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QByteArray>("uploaded"); // no half hour below the service's
        // By 01:00 a person walks at most 20,000. The service's 8,000 and the phone's 15,000 make
        // 23,000, so the larger one is kept whole: 15,000. The upload still lists 8,000 under
        // 0030, because the floor works half hour by half hour and not on the day's total.
        QTest::newRow("kept, the phone's larger") << true << QByteArray(R"({"0030":8000})") << 100 << qint64(15000)
                                                 << QByteArray(R"({"0100":15000})") << QByteArray(R"({"0030":8000,"0100":15000})");
        // The mirror case: the phone's 8,000 by 00:30 give way to the service's 15,000. They leave
        // no trace in the upload either, as the floor holds the service's figures alone.
        QTest::newRow("kept, the service's larger") << true << QByteArray(R"({"0100":15000})") << 30 << qint64(8000)
                                                   << QByteArray(R"({"0100":15000})") << QByteArray(R"({"0100":15000})");
        QTest::newRow("walked, the phone's larger") << false << QByteArray(R"({"0030":8000})") << 100 << qint64(15000)
                                                   << QByteArray(R"({"0100":15000})") << QByteArray(R"({"0030":8000,"0100":15000})");
        // 8,000 + 9,000 = 17,000 by 01:00 stays within the 20,000, so neither day has to give way.
        // The sections are joined, and with the 3 by noon the day holds 17,003.
        QTest::newRow("kept, within a walk: each section's larger") << true << QByteArray(R"({"0030":8000,"1200":3})") << 100
                                                                   << qint64(9000) << QByteArray(R"({"0030":8000,"0100":9000,"1200":3})")
                                                                   << QByteArray(R"({"0030":8000,"0100":9000,"1200":3})");
    }
    void aDayBeyondAWalkTogetherKeepsTheLargerWhole()
    {
        QFETCH(bool, merged);
        QFETCH(QByteArray, serviceHours);
        QFETCH(int, section);
        QFETCH(qint64, phone);
        QFETCH(QByteArray, expected);
        QFETCH(QByteArray, uploaded);
        TestEnv env;
        ScopedManualClock clock(evening("Asia/Shanghai"));
        PedometerStore store;
        // The pace is summed from the row's half hours, because a day whose pace they do not make
        // is not read, and the test would run without a service day.
        qint64 service = 0;
        for (const QJsonValue &steps : json(serviceHours.constData()))
            service += steps.toInteger();
        store.rebuildFromService(*ReplyValue::parse("{\"info\":{\"2026-12-14\":{\"ds\":\"" + kPhone.toUtf8() + "\",\"pace\":"
                                                    + QByteArray::number(service) + ",\"upload_time\":1765600000,\"hours\":"
                                                    + serviceHours + "}}}"),
                                 1);
        const StepDay day{QStringLiteral("20261214"), 20261214, kPhone, true, phone, {{section, phone, 1765600000}},
                          std::nullopt, std::nullopt, std::nullopt, {}};
        // The two ways in follow different rules while the sum stays within a walk: a day kept at
        // a sign-out gives each section the larger figure, walked steps are added on top. Beyond
        // it both end the same way, with the larger day kept whole.
        if (merged)
            store.mergeKeptDays({day});
        else
            store.addDays({day});
        // The total is worked out from the row's half hours, so the day's total and its sections
        // cannot be expected to disagree.
        const QJsonObject hours = json(expected.constData());
        qint64 total = 0;
        for (const QJsonValue &steps : hours)
            total += steps.toInteger();
        QCOMPARE(store.todayTotal(), total);
        QCOMPARE(store.dayMap().value(QStringLiteral("2026-12-14")).toObject().value(QStringLiteral("hours")).toObject(),
                 json(uploaded.constData()));
        // A day beyond the bound would be refused at the next read. The reload therefore shows
        // that what the merge kept is a day the store itself accepts, and that the file was not
        // set aside.
        QVERIFY(store.save());
        PedometerStore again;
        again.load();
        QCOMPARE(again.todayTotal(), total);
        QVERIFY(!QFile::exists(Documents::path(PedometerStore::fileName()) + QStringLiteral(".refused")));
    }

    // A band member signs in again: the summary gives today under the band's tag, with times of
    // the service's clock, and the phone counts from there. The day only grows; a source that
    // counts whole days may replace it, but it is not uploaded below what the service holds
    // unless the member agreed to it (the binding question).
    void theServiceDayIsAFloor()
    {
        TestEnv env;
        ScopedManualClock clock(evening("Asia/Shanghai"));
        PedometerStore store;
        // One hour ahead of the device's 23:00, as from a service clock that runs fast. The
        // phone's record of 22:00 lies before this upload time and still has to count, because the
        // day bears the band's tag and not the phone's.
        const QByteArray later = QByteArray::number(clock->now().toSecsSinceEpoch() + 3600);
        store.rebuildFromService(*ReplyValue::parse("{\"info\":{\"2026-12-14\":{\"ds\":\"" + kBand.toUtf8()
                                                    + "\",\"pace\":4466,\"upload_time\":" + later
                                                    + ",\"hours\":{\"0930\":4000,\"1200\":466}},"
                                                      "\"2026-12-13\":{\"ds\":\"" + kBand.toUtf8()
                                                    + "\",\"pace\":8,\"upload_time\":1,\"hours\":{\"0930\":8}}}}"),
                                 1);
        store.addStepPeriod(QStringLiteral("2026-12-14 22:00:00"), QStringLiteral("2026-12-14 22:00:00"), 13, kPhone);
        // 4,000 + 466 + 13 = 4,479. The band's half hours stay as they are, the phone's steps open
        // 2230, and the day changes to the phone's tag.
        QCOMPARE(store.todayTotal(), 4479);
        QCOMPARE(store.dayMap().value(QStringLiteral("2026-12-14")).toObject(),
                 json(R"({"ds":"ZRT-370D9C01BAD9","hours":{"0930":4000,"1200":466,"2230":13}})"));

        // What the service has not seen: the last 13 of today, nothing of yesterday.
        const QList<StepDay> unsent = store.unsentDays();
        QCOMPARE(unsent.size(), 1);
        QCOMPARE(unsent.first().date, QStringLiteral("20261214"));
        QCOMPARE(unsent.first().total, 13);
        QCOMPARE(unsent.first().periods.size(), 1);
        QCOMPARE(unsent.first().periods.first().section, 2230);
        // Added to another store's days of the same date, or as days of their own.
        PedometerStore other;
        other.setJson(json(R"({"steps":[{"date":"20261214","source":"VX-1","total":100,"serviceHours":{},"period":[{"section":2230,"number":100,"time":1}]}]})"));
        // The same days given twice: 100 + 13 + 13 = 126. Days without a mark cannot be recognised
        // as a repeat, so each round adds them again. Steps that may arrive twice have to be
        // marked first, as the next test does with markWalked.
        other.addDays(unsent + unsent);
        QCOMPARE(other.todayTotal(), 126);
        QCOMPARE(other.dayMapText(), QStringLiteral(R"({"2026-12-14":{"ds":"ZRT-370D9C01BAD9","hours":{"2230":126}}})"));

        // A coprocessor's whole count of 300 replaces today: it goes up only over the service's
        // half hours, each the larger figure.
        store.mergeRunningTotals({{QStringLiteral("2026-12-14 22:30:00"), 300}}, kCoprocessor);
        QCOMPARE(store.todayTotal(), 300);
        QCOMPARE(store.dayMap().value(QStringLiteral("2026-12-14")).toObject(),
                 json(R"({"ds":"IH-370D9C01BAD9-PHONE","hours":{"0930":4000,"1200":466,"2300":300}})"));
        QVERIFY(store.dayMap().contains(QStringLiteral("2026-12-13")));

        // An accepted upload is what the service holds from then on; the file keeps the figures.
        store.keepThreeDays(store.dayMapText());
        // The accepted text made the 300 under 2300 part of the floor. The band's whole count of
        // 200 then lowers the day itself, but 2300 still goes up with 300, the larger of the two.
        store.mergeRunningTotals({{QStringLiteral("2026-12-14 22:40:00"), 200}}, kBand);
        QCOMPARE(store.dayMap().value(QStringLiteral("2026-12-14")).toObject().value(QStringLiteral("hours")).toObject(),
                 json(R"({"0930":4000,"1200":466,"2300":300})"));
        QVERIFY(store.save());
        // The reload has to give the same upload text although the day now holds fewer steps than
        // its floor, so the file must carry both.
        PedometerStore loaded;
        loaded.load();
        QCOMPARE(loaded.dayMapText(), store.dayMapText());
    }

    // Every merge of the store gives the same days when it runs twice: an answer that comes
    // again, a kept file that could not be rewritten, a summary asked twice add nothing more.
    void everyMergeAppliedTwiceGivesTheSameDays_data()
    {
        QTest::addColumn<QString>("merge");
        QTest::newRow("the service's calendar day") << "calendar";
        QTest::newRow("a kept day, half hour by half hour") << "kept";
        QTest::newRow("walked steps under their mark") << "walked";
        QTest::newRow("the summary") << "summary";
        QTest::newRow("an accepted upload") << "accepted";
        QTest::newRow("a band's running totals") << "band";
        QTest::newRow("kept steps added to the kept steps") << "keptSteps";
    }
    void everyMergeAppliedTwiceGivesTheSameDays()
    {
        QFETCH(QString, merge);
        TestEnv env;
        ScopedManualClock clock(evening("Asia/Shanghai"));
        PedometerStore store;
        // The 14th holds 1041 + 90 = 1131 steps, 1041 of them in the service's floor. The 12th
        // holds a band's 300 and no service figures, which gives the calendar merge and the band
        // merge a day of their own to change.
        store.setJson(json(R"({"steps":[
            {"date":"20261214","source":"ZRT-370D9C01BAD9","total":1131,"serviceSteps":1041,"serviceHours":{"1200":1041},
             "period":[{"section":1200,"number":1041,"time":1765684800},{"section":1430,"number":90,"time":1765693800}]},
            {"date":"20261212","source":"VX-A1","total":300,"period":[{"section":1030,"number":300,"time":1765506600}]}]})"));
        StepDay walked{QStringLiteral("20261214"), 20261214, kPhone, true, 40, {{1500, 40, 1765695600}}, std::nullopt,
                       std::nullopt, std::nullopt, {}};
        // The mark lets the store recognise these 40 steps when they come a second time. Unmarked,
        // they would be added twice and the row would fail.
        KeptSteps::markWalked(walked);
        StepDay kept = walked;
        // The kept day starts as a copy of the marked one and is stripped of what it carried, so
        // it stands on its own periods. Its merge takes the larger figure for each half hour and
        // therefore needs no mark to be repeatable.
        kept.carried.clear();
        kept.periods = {{1430, 120, 1765693800}, {1500, 7, 1765695600}};
        KeptSteps keptSteps{{kept}, {walked}};
        // The half hours make the pace, 1200 + 500 = 1700, so the day can be read. 1030 meets the
        // band's 300 in the store, 1100 is new to it.
        const ReplyValue calendar = *ReplyValue::parse(R"({"ds":"ZRT-OTHER","pace":1700,"hours":{"1030":1200,"1100":500}})");
        const ReplyValue summary = *ReplyValue::parse(
            R"({"info":{"2026-12-14":{"ds":"ZRT-370D9C01BAD9","pace":1131,"upload_time":1765700000,"hours":{"1200":1041,"1430":90}}}})");
        const auto apply = [&] {
            // A QVERIFY that fails in here leaves the lambda and not the slot: the failure is
            // recorded, but the lines after the call still run.
            if (merge == QLatin1String("calendar"))
                QVERIFY(store.mergeServiceDay(20261212, calendar));
            else if (merge == QLatin1String("kept"))
                store.mergeKeptDays({kept});
            else if (merge == QLatin1String("walked"))
                store.addDays({walked});
            else if (merge == QLatin1String("summary"))
                store.rebuildFromService(summary, 1);
            else if (merge == QLatin1String("accepted"))
                store.keepThreeDays(store.dayMapText());
            else if (merge == QLatin1String("band"))
                store.mergeRunningTotals({{QStringLiteral("2026-12-12 11:00:00"), 900}}, QStringLiteral("VX-A1"));
            else
                keptSteps.add({{kept}, {walked}});
        };
        // Kept steps are two lists outside the store, so their row compares both lists. The other
        // rows compare the whole store as it would be written, including fields that describe does
        // not print.
        const auto state = [&] {
            return merge == QLatin1String("keptSteps")
                       ? QJsonDocument(QJsonObject{{QStringLiteral("days"), StepDayFile::toJson(keptSteps.days)},
                                                   {QStringLiteral("walked"), StepDayFile::toJson(keptSteps.walked)}})
                       : QJsonDocument(store.toJson());
        };
        apply();
        // The reference is the state after the first round, not the one before it. The first round
        // may change the days, the second must not.
        const QJsonDocument once = state();
        const QString uploadOnce = store.dayMapText();
        apply();
        QCOMPARE(state(), once);
        QCOMPARE(store.dayMapText(), uploadOnce);
    }

    void totalsAndTrims_data()
    {
        QTest::addColumn<QByteArray>("zone");
        for (const QByteArray &zone : kZones)
            QTest::newRow(zone.constData()) << zone;
    }
    void totalsAndTrims()
    {
        QFETCH(QByteArray, zone);
        TestEnv env(zone);
        ScopedManualClock clock(evening(zone), QTimeZone(zone));
        PedometerStore store;
        // The days stand out of order, one has no source and none has periods. Lookups have to go
        // by date and not by place in the list.
        store.setJson(json("{\"steps\":[{\"date\":\"20261210\",\"source\":\"A\",\"total\":10},{\"date\":\"20261214\",\"source\":\"A\",\"total\":14}, {\"date\":\"20261211\",\"source\":\"B\",\"total\":11},{\"date\":\"20261213\",\"source\":\"C\",\"total\":13},{\"date\":\"20261212\",\"total\":12}]}"));
        const QDateTime now = clock->now();
        QCOMPARE(store.todayTotal(), 14);
        // 23:00 less 57600 s (16 h) is 07:00 of the 14th, and the answer is the 13th's 13. Less
        // 144000 s (40 h) it is 07:00 of the 13th, and the answer is the 12th's 12. totalForDate
        // answers for the date it is given instead, so the two calls cannot be exchanged.
        QCOMPARE(store.totalNumberByDate(now.addSecs(-57600)), 13);
        QCOMPARE(store.totalNumberByDate(now.addSecs(-144000)), 12);
        QCOMPARE(store.sourceForDate(now.addDays(-1)), QStringLiteral("C"));
        QCOMPARE(store.sourceForDate(now.addDays(-2)), QString());
        // A date the store does not hold gives 0, just as the missing source key above gives an
        // empty text.
        QCOMPARE(store.totalForDate(now.addDays(-9)), 0);

        PedometerStore dropped = store;
        dropped.addStepPeriod(QStringLiteral("2026-12-13 10:00:00"), QStringLiteral("2026-12-13 10:00:00"), 5, QStringLiteral("C"));
        QCOMPARE(store.totalForDate(now.addDays(-1)), 13); // a copy changes alone
        dropped.dropToday();
        // dropToday removes the 14th and nothing else. The 10th and 11th are beyond three days but
        // stay, in their old order, and the 13th has grown to 13 + 5 = 18.
        QCOMPARE(describe(dropped, zone), QStringLiteral("20261210|A|10|;20261211|B|11|;20261213|C|18|1030:5@10:00:00;20261212||12|"));
        // Trimming is the job of this call: the 10th and 11th go, the 14th to 12th stay. The
        // accepted text names no day, and the steps of the remaining days do not change.
        store.keepThreeDays(QStringLiteral("{}"));
        QCOMPARE(describe(store, zone), QStringLiteral("20261214|A|14|;20261213|C|13|;20261212||12|"));
    }

    // Today is kept between steps: it still ends at the device's local midnight, follows a
    // wall clock set back, and follows a change of zone at once, within the same instant.
    void todayEndsAtLocalMidnight_data() { totalsAndTrims_data(); }
    void todayEndsAtLocalMidnight()
    {
        QFETCH(QByteArray, zone);
        TestEnv env(zone);
        const QTimeZone device(zone);
        // One millisecond before midnight, so a remembered today that is refreshed by the second
        // or the minute would be caught by the very next step.
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59, 999), device), device);
        PedometerStore store;
        store.setJson(json("{\"steps\":[{\"date\":\"20261214\",\"source\":\"A\",\"total\":14},"
                           "{\"date\":\"20261215\",\"source\":\"A\",\"total\":15}]}"));
        QCOMPARE(store.todayTotal(), 14);
        clock->stepWallClock(std::chrono::milliseconds(1));
        QCOMPARE(store.todayTotal(), 15);
        // The phone's record goes on from another source's day only when that day is today.
        store.addStepPeriod(QStringLiteral("2026-12-15 00:00:00"), QStringLiteral("2026-12-15 00:00:00"), 2, kPhone);
        // 15 + 2 = 17: the record goes on from source A's day because the 15th is today now. A
        // millisecond earlier it would have been another source's day that is not today, and those
        // are left alone.
        QCOMPARE(store.todayTotal(), 17);
        clock->stepWallClock(std::chrono::milliseconds(-1));
        QCOMPARE(store.todayTotal(), 14);

        // The same instant in a zone a day behind: today is the day before there.
        clock->stepWallClock(std::chrono::milliseconds(1));
        QCOMPARE(store.todayTotal(), 17);
        // Midnight in Shanghai is 16:00 of the day before in London, and midnight in New York is
        // 19:00 of the day before in Honolulu. The instant itself does not move, so a today
        // remembered by instant alone would miss the change.
        const QTimeZone behind(zone == "Asia/Shanghai" ? "Europe/London" : "Pacific/Honolulu");
        clock->setTimeZone(behind);
        QCOMPARE(clock->now().date(), QDate(2026, 12, 14));
        QCOMPARE(store.todayTotal(), 14);
        clock->setTimeZone(device);
        QCOMPARE(store.todayTotal(), 17);
    }

    void fileRoundTripsAsPrettyJson()
    {
        TestEnv env;
        ScopedManualClock clock(evening("Asia/Shanghai"));
        PedometerStore store;
        store.save();
        QCOMPARE(*Documents::read(PedometerStore::fileName()), QByteArray("{\n}\n")); // no "steps": written back without it
        store.addStepPeriod(QStringLiteral("2026-12-14 10:20:00"), QStringLiteral("2026-12-14 10:40:00"), 7, kPhone);
        QVERIFY(store.save());
        const QByteArray written = *Documents::read(PedometerStore::fileName());
        // The four-space indent shows the readable form of the file. The compact form is for a
        // store that would outgrow the size bound when indented.
        QVERIFY(written.contains("\n    \"steps\": ["));
        PedometerStore loaded;
        loaded.load();
        QCOMPARE(describe(loaded, "Asia/Shanghai"), describe(store, "Asia/Shanghai"));
        // The describe line shows neither the service's figures nor a period's date, so the whole
        // JSON is compared as well.
        QCOMPARE(loaded.toJson(), store.toJson());
    }

    // A file far larger than any store of ours (a tampered folder) froze the start for many
    // seconds and was written back whole: it is refused unread (removed, being larger than a
    // refused file is kept), and the start has no store.
    void anOversizedFileIsRefusedUnread()
    {
        TestEnv env;
        ScopedManualClock clock(evening("Asia/Shanghai"));
        // Valid JSON around one ordinary day: the blanks alone carry the file past the bound. Were
        // it parsed after all, the day would turn up in the store and the check for no days would
        // fail.
        const QByteArray file = "{\"steps\":[{\"date\":\"20261214\",\"source\":\"A\",\"total\":12}]"
            + QByteArray(PedometerStore::kMaxFileBytes, ' ') + "}";
        QVERIFY(Documents::write(PedometerStore::fileName(), file));
        PedometerStore store;
        store.load();
        QVERIFY(store.days().isEmpty());
        QVERIFY(!Documents::exists(PedometerStore::fileName()));
        QVERIFY(!QFile::exists(Documents::path(PedometerStore::fileName()) + QStringLiteral(".refused")));
    }

    // What is written is read back at the next start: the write never outgrows the read's bound.
    void whatIsWrittenIsReadBack_data()
    {
        // The sizes lie around the two ways of writing. A store is written indented if that fits,
        // compact if only that fits, and not at all if neither does.
        QTest::addColumn<int>("periods");
        QTest::addColumn<bool>("written");
        QTest::newRow("pretty-printed within the bound") << 1000 << true;
        QTest::newRow("pretty-printed beyond it, compact within") << 50000 << true;
        QTest::newRow("beyond it even compact: the last file stays") << 120000 << false;
    }
    void whatIsWrittenIsReadBack()
    {
        QFETCH(int, periods);
        QFETCH(bool, written);
        TestEnv env;
        ScopedManualClock clock(evening("Asia/Shanghai"));
        PedometerStore last;
        // Seven steps go to disk first, so that a refused write has something to leave in place.
        // Reading 7 back shows that the last file stands, where an emptied file would give 0.
        last.addStepPeriod(QStringLiteral("2026-12-14 10:20:00"), QStringLiteral("2026-12-14 10:20:00"), 7, kPhone);
        QVERIFY(last.save());
        QJsonArray list;
        for (int i = 0; i < periods; ++i)
            list.append(QJsonObject{{QStringLiteral("section"), 1030}, {QStringLiteral("number"), 1}, {QStringLiteral("time"), 1765700000 + i}});
        const QJsonObject day{{QStringLiteral("date"), QStringLiteral("20261214")}, {QStringLiteral("source"), kPhone},
                              {QStringLiteral("total"), periods}, {QStringLiteral("period"), list}};
        PedometerStore big;
        // Even the largest row has 120,000 steps by 10:30, below the 10.5 × 20,000 = 210,000 a
        // person may walk by then, so the size alone decides between writing and refusing.
        big.setJson(QJsonObject{{QStringLiteral("steps"), QJsonArray{day}}});
        QCOMPARE(big.save(), written);
        QVERIFY(QFileInfo(Documents::path(PedometerStore::fileName())).size() <= PedometerStore::kMaxFileBytes);
        PedometerStore loaded;
        loaded.load();
        QCOMPARE(loaded.todayTotal(), written ? periods : 7);
        if (periods == 50000) // the case this guards: pretty-printed, it would pass the bound
            QVERIFY(QJsonDocument(big.toJson()).toJson(QJsonDocument::Indented).size() > PedometerStore::kMaxFileBytes);
    }

    // A day holding figures no step source gives is dropped alone, with one log line: taken, it
    // would be uploaded as the member's day (10^12 steps, -3887 shown on home). The file's other
    // days, today's with its floor among them, stand: setting the file aside whole left home at a
    // few steps and the next upload sent today below the service's figure.
    void tamperedDaysAreDroppedAlone_data()
    {
        QTest::addColumn<QByteArray>("day");
        QTest::addColumn<bool>("refused");
        // Builds a day as raw text. The total and the periods go in unquoted, so that a row can
        // hold a negative, a huge or a wrong-typed value that a typed builder would not let
        // through.
        const auto day = [](const char *date, const char *source, const char *total, const char *periods) {
            return QByteArray("{\"date\":\"") + date + "\",\"source\":\"" + source + "\",\"total\":" + total
                   + ",\"period\":[" + periods + "]}";
        };
        const char *phone = "ZRT-370D9C01BAD9";
        QTest::newRow("a sound day") << day("20261212", phone, "40", "{\"section\":1030,\"number\":40,\"time\":1765700000}") << false;
        // By 18:00 the bound is 18 × 20,000 = 360,000. A band that first reports in the evening
        // puts its whole day into one half hour, so a section must not be measured by what fits
        // into 30 minutes.
        QTest::newRow("a band's first record, the day's whole count by 18:00")
            << day("20261212", "VX-A1B2C3", "150000", "{\"section\":1800,\"number\":150000,\"time\":1765700000}") << false;
        // 24 × 20,000 = 480,000 is the most a day may hold. The bound itself is still taken, and
        // the next row is one step over it.
        QTest::newRow("a day's whole walk") << day("20261212", phone, "480000", "") << false;
        QTest::newRow("a total beyond a day's walk") << day("20261212", phone, "480001", "") << true;
        QTest::newRow("10^12 steps")
            << day("20261212", phone, "1000000000000", "{\"section\":1030,\"number\":1000000000000,\"time\":1765700000}") << true;
        // The total of 40 is in range here, so the period alone has to condemn the day. The row
        // after the next has the opposite case.
        QTest::newRow("a negative period")
            << day("20261212", phone, "40", "{\"section\":1030,\"number\":-3887,\"time\":1765700000}") << true;
        QTest::newRow("a negative total") << day("20261212", phone, "-3887", "") << true;
        // Section 100 ends at 01:00 and allows 20,000. The day's 480,000 would let 20,001 pass, so
        // the check has to look at the time of day too.
        QTest::newRow("more than a person walks by 01:00")
            << day("20261212", phone, "20001", "{\"section\":100,\"number\":20001,\"time\":1765700000}") << true;
        QTest::newRow("section 9999") << day("20261212", phone, "40", "{\"section\":9999,\"number\":40,\"time\":1765700000}") << true;
        // 1045 lies within the day, unlike 9999 above, but no half hour ends there: a section's
        // range is not enough, its minutes have to be 00 or 30.
        QTest::newRow("section 1045") << day("20261212", phone, "40", "{\"section\":1045,\"number\":40,\"time\":1765700000}") << true;
        QTest::newRow("a day after tomorrow, across the zones") << day("20261216", phone, "0", "") << false;
        // The file writes its dates as yyyyMMdd. The form with dashes belongs to the service's day
        // map and is no date here.
        QTest::newRow("no day") << day("2026-12-12", phone, "0", "") << true;
        QTest::newRow("no real day") << day("20261200", phone, "0", "") << true;
        QTest::newRow("source tag 7") << day("20261212", "7", "0", "") << true;
        QTest::newRow("a service figure below 0")
            << QByteArray("{\"date\":\"20261212\",\"source\":\"ZRT-1\",\"total\":0,\"serviceSteps\":-1}") << true;
        // The service's figure is held to the same 480,000 as the day's own total. Taken, it would
        // become a floor that no real walk could reach.
        QTest::newRow("a service figure beyond a day's walk")
            << QByteArray("{\"date\":\"20261212\",\"source\":\"ZRT-1\",\"total\":0,\"serviceSteps\":480001}") << true;
        QTest::newRow("an entry that is no day") << QByteArray("7") << true;
        QTest::newRow("a period that is no period") << day("20261212", phone, "0", "\"y\"") << true;
    }
    void tamperedDaysAreDroppedAlone()
    {
        QFETCH(QByteArray, day);
        QFETCH(bool, refused);
        TestEnv env;
        ScopedManualClock clock(evening("Asia/Shanghai"));
        // The neighbour that must come through: 4,602 steps, 4,520 of them known to the service.
        // Its floor is checked apart from its total, since losing it would show in neither the
        // count of days nor the steps.
        const QByteArray today = "{\"date\":\"20261214\",\"source\":\"ZRT-1\",\"total\":4602,\"serviceSteps\":4520,"
                                 "\"period\":[{\"section\":900,\"number\":4602,\"time\":1765600000}]}";
        QVERIFY(Documents::write(PedometerStore::fileName(), "{\"steps\":[" + today + "," + day + "]}"));
        // Qt fails a row whose announced message does not come, so the refused rows test the log
        // line along with the dropping.
        if (refused)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("that day is dropped")));
        PedometerStore store;
        store.load();
        QCOMPARE(store.days().size(), refused ? 1 : 2);
        QCOMPARE(store.todayTotal(), 4602);
        QCOMPARE(std::as_const(store).findDay(20261214)->serviceSteps.value_or(0), 4520);
        // The file stays where it is and no copy is set aside: dropping one day is not a refusal
        // of the file.
        QVERIFY(Documents::exists(PedometerStore::fileName()));
        QVERIFY(!QFile::exists(Documents::path(PedometerStore::fileName()) + QStringLiteral(".refused")));
    }

    // A real day more than a month back (a month of failed uploads behind it) is dropped alone:
    // the other days' steps, today's among them, stand. A day ahead of the clock (a clock set
    // back, a date line crossed westward) keeps its steps.
    void daysOutOfReachAreDroppedAlone_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("taken");
        // 31 days before 2026-12-14 is 2026-11-13, the oldest day taken; the next row is one day
        // further and falls out. Ahead of the clock the rows find no such bound, and even a year
        // on is taken.
        QTest::newRow("31 days back") << QStringLiteral("20261113") << true;
        QTest::newRow("32 days back") << QStringLiteral("20261112") << false;
        QTest::newRow("a day after tomorrow") << QStringLiteral("20261216") << true;
        QTest::newRow("three days on") << QStringLiteral("20261217") << true;
        QTest::newRow("a year on") << QStringLiteral("20271214") << true;
    }
    void daysOutOfReachAreDroppedAlone()
    {
        QFETCH(QString, date);
        QFETCH(bool, taken);
        TestEnv env;
        ScopedManualClock clock(evening("Asia/Shanghai"));
        const QByteArray today = "{\"date\":\"20261214\",\"source\":\"ZRT-1\",\"total\":1172,\"serviceSteps\":1041,\"serviceHours\":{\"0900\":1041},"
                                 "\"period\":[{\"section\":900,\"number\":1172,\"time\":1765600000}]}";
        const QByteArray other = "{\"date\":\"" + date.toLatin1()
                                 + "\",\"source\":\"ZRT-1\",\"total\":5,\"period\":[{\"section\":900,\"number\":5,\"time\":1765600000}]}";
        // The day under test stands before today, so the reading has to go on past a dropped entry
        // instead of ending there.
        QVERIFY(Documents::write(PedometerStore::fileName(), "{\"steps\":[" + other + "," + today + "]}"));
        PedometerStore store;
        store.load();
        QCOMPARE(store.todayTotal(), 1172);
        QCOMPARE(store.days().size(), taken ? 2 : 1);
        QCOMPARE(std::as_const(store).findDay(date.toInt()) != nullptr, taken);
        QVERIFY(!QFile::exists(Documents::path(PedometerStore::fileName()) + QStringLiteral(".refused")));
        // Today goes up with the larger of the phone's 1,172 and the service's 1,041. That it goes
        // up at all shows that its serviceHours were read, for without them it would wait.
        QVERIFY(store.dayMapText().contains(QLatin1String("\"2026-12-14\":{\"ds\":\"ZRT-1\",\"hours\":{\"0900\":1172}}")));
    }

    // The member walked 1132 of today, 1080 of them accepted. The clock is set back three days;
    // while it is wrong, an upload is accepted, the app starts again, or a summary of the wrong
    // days comes. The clock set right, 6 more steps come: today goes on from 1132 with its floor,
    // where it was dropped as out of the three days and went up as 6 over the service's 1138.
    void aClockSetBackLeavesItsDaysWhole_data()
    {
        QTest::addColumn<QString>("whileWrong");
        QTest::newRow("an upload accepted") << QStringLiteral("upload");
        QTest::newRow("a relaunch, then an upload accepted") << QStringLiteral("relaunch");
        QTest::newRow("a summary of the wrong days, then an upload accepted") << QStringLiteral("summary");
    }
    void aClockSetBackLeavesItsDaysWhole()
    {
        QFETCH(QString, whileWrong);
        TestEnv env;
        const QDateTime right = evening("Asia/Shanghai");
        ScopedManualClock clock(right, QTimeZone("Asia/Shanghai"));
        PedometerStore store;
        // 1,080 accepted steps by noon and 52 more in section 1900 make the 1,132. The 52 are what
        // could be lost while the clock is wrong.
        store.setJson(json("{\"steps\":[{\"date\":\"20261214\",\"source\":\"ZRT-370D9C01BAD9\",\"total\":1132,\"serviceSteps\":1080,\"serviceHours\":{\"1200\":1080},"
                           "\"period\":[{\"section\":1200,\"number\":1080,\"time\":1765684800},"
                           "{\"section\":1900,\"number\":52,\"time\":1765710000}]}]}"));
        QVERIFY(store.save());
        // The clock now says 11 December, so the 14th lies three days ahead of it. It is neither
        // today nor one of the days just past, and trimming has to leave it whole all the same.
        clock->setNow(right.addDays(-3));
        if (whileWrong == QLatin1String("relaunch"))
            store.load();
        // A summary that names no day, asked for under the wrong date, may speak for the days
        // around the 11th but must not wipe the 14th.
        if (whileWrong == QLatin1String("summary"))
            store.rebuildFromService(*ReplyValue::parse("{\"info\":{}}"), 0);
        // The store's own text is handed back as the accepted one. It names the 14th with 1,132
        // steps, so the floor rises from 1,080 to that figure.
        store.keepThreeDays(store.dayMapText());
        QVERIFY(store.save());
        // Five minutes after the first reading it is 23:05, just when the new record ends. The
        // load shows that the file written under the wrong clock still holds the day.
        clock->setNow(right.addSecs(300));
        store.load();
        store.addStepPeriod(QStringLiteral("2026-12-14 23:04:00"), QStringLiteral("2026-12-14 23:05:00"), 6, kPhone);
        // 1,132 + 6 = 1,138. The six steps fall in the half hour that ends at 23:30 and join the
        // sections already there instead of starting the day anew.
        QCOMPARE(store.todayTotal(), 1138);
        QCOMPARE(store.dayMap().value(QStringLiteral("2026-12-14")).toObject().value(QStringLiteral("hours")).toObject(),
                 json("{\"1200\":1080,\"1900\":52,\"2330\":6}"));
        // The upload while the clock was wrong sent the day as it stood: its floor now.
        QCOMPARE(std::as_const(store).findDay(20261214)->serviceSteps.value_or(0), 1132);
    }

    // A file that cannot be read as a store gives an empty store and is kept aside as it was,
    // with one log line: overwritten by the next save, the likeliest failing file was the one
    // neither logged nor kept.
    void badFilesReadAsEmpty_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("setAside");
        QTest::newRow("missing") << QByteArray() << QString() << false;
        // These are the bytes an empty store's own save writes, so they are an ordinary file and
        // must not be set aside as a damaged one.
        QTest::newRow("emptied at a sign-out") << QByteArray("{\n}\n") << QString() << false;
        QTest::newRow("truncated") << QByteArray("{\"steps\":[{\"date\":\"2026") << QString() << true;
        QTest::newRow("not json") << QByteArray("\x89PNG\r\n") << QString() << true;
        QTest::newRow("an array") << QByteArray("[1,2]") << QString() << true;
        QTest::newRow("steps not a list") << QByteArray("{\"steps\":{\"date\":\"20261214\"}}") << QString() << true;
        // Numbers given as texts and a date given as a number are still read. The time that is no
        // number counts as 0 seconds, which is 08:00:00 in Shanghai.
        QTest::newRow("wrong-typed fields read leniently")
            << QByteArray("{\"steps\":[{\"date\":20261214,\"source\":\"ZRT-1\",\"total\":\"12\",\"period\":[{\"section\":\"930\",\"number\":12.0,\"time\":\"x\"}]}]}")
            << QStringLiteral("20261214|ZRT-1|12|930:12@08:00:00") << false;
    }
    void badFilesReadAsEmpty()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        QFETCH(bool, setAside);
        TestEnv env;
        ScopedManualClock clock(evening("Asia/Shanghai"));
        if (!file.isNull())
            QVERIFY(Documents::write(PedometerStore::fileName(), file));
        if (setAside)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("moved .*pedometerInfo.plist aside")));
        PedometerStore store;
        // Steps held before the load must not outlive it, whatever the file is like. None of the
        // expected texts shows a section 1030, so a load that merely gave up on a bad file would
        // be noticed.
        store.addStepPeriod(QStringLiteral("2026-12-14 10:00:00"), QStringLiteral("2026-12-14 10:00:00"), 5, kPhone);
        store.load();
        QCOMPARE(describe(store, "Asia/Shanghai"), expected);
        // New steps and a save come before the look at the file set aside, since the save writes a
        // new store under the old name. The copy has to hold the first bytes all the same.
        store.addStepPeriod(QStringLiteral("2026-12-14 22:00:00"), QStringLiteral("2026-12-14 22:00:00"), 5, kPhone);
        QVERIFY(store.save());
        QFile aside(Documents::path(PedometerStore::fileName()) + QStringLiteral(".refused"));
        QCOMPARE(aside.exists(), setAside);
        if (setAside) {
            QVERIFY(aside.open(QIODevice::ReadOnly));
            QCOMPARE(aside.readAll(), file);
        }
    }
};

KORVANE_TEST_GUILESS_MAIN(TestPedometerStore)
#include "tst_pedometerstore.moc"
