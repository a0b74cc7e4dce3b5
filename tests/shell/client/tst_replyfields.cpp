#include "shell/client/replyfields.h"
#include "support/testmain.h"

#include <QTest>

#include <array>
#include <thread>
#include <tuple>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

ReplyValue parsedFields(QByteArrayView json)
{
    return ReplyValue::parse(json).value_or(ReplyValue());
}

struct Record
{
    int id = -1;
    qint64 big = -1;
    double ratio = -1;
    float height = -1;
    bool on = false;
    QString name = u"unset"_s;
    ReplyValue nested;

    // A record's table, made once.
    void read(const ReplyValue &dic)
    {
        static const ReplyTable<Record> table{{"id"_L1, &Record::id},
                                              {"big"_L1, &Record::big},
                                              {"ratio"_L1, &Record::ratio},
                                              {"height"_L1, &Record::height},
                                              {"on"_L1, &Record::on},
                                              {"name"_L1, &Record::name},
                                              {"nested"_L1, &Record::nested}};
        table.read(dic, *this);
    }
    // The same table given for the one read, with variables.
    void readOnce(const ReplyValue &dic)
    {
        readFields(dic, {{"id"_L1, id},
                         {"big"_L1, big},
                         {"ratio"_L1, ratio},
                         {"height"_L1, height},
                         {"on"_L1, on},
                         {"name"_L1, name},
                         {"nested"_L1, nested}});
    }
};

QString shouted(const ReplyValue &value)
{
    return textValueOf(value).toUpper();
}

} // namespace

class TestReplyFields : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each kind of destination takes the lenient reading of its type, in any member order.
    void readsEachDestinationByItsType_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addRow("table order") << QByteArray(
            R"({"id":"42","big":9000000000,"ratio":"1.5","height":172.5,"on":"Y","name":7,"nested":{"a":1}})");
        QTest::addRow("reversed, with strangers") << QByteArray(
            R"({"x":1,"nested":{"a":1},"name":7,"on":1,"zz":null,"height":"172.5","ratio":1.5,"big":"9000000000","id":42})");
    }
    void readsEachDestinationByItsType()
    {
        QFETCH(QByteArray, json);
        Record r, once;
        r.read(parsedFields(json));
        once.readOnce(parsedFields(json));
        for (const Record *read : {&r, &once}) {
            QCOMPARE(read->id, 42);
            QCOMPARE(read->big, 9000000000LL);
            QCOMPARE(read->ratio, 1.5);
            QCOMPARE(read->height, 172.5f);
            QVERIFY(read->on);
            QCOMPARE(read->name, u"7"_s);
            QCOMPARE(intForKey(read->nested, "a"_L1), 1);
        }
    }

    // A record's table reads each value exactly as the null-safe reading of its type does,
    // texts of digits and decimals included.
    void readsAsTheNullSafeReadings_data()
    {
        QTest::addColumn<QByteArray>("value");
        for (const char *value : {"\"0\"", "\"123\"", "\"0012\"", "\"123456789\"", "\"1234567890\"", "\"99999999999\"",
                                  "\"12/a.png\"", "\"12.5\"", "\"172.5\"", "\"-3\"", "\"+4\"", "\" 5\"", "\"\"", "\"a1\"",
                                  "\"1e3\"", "\"1.5.2\"", "\".\"", "\"3.\"", "\"12345678901234567\"", "\"\u3000 7\"", "\"١\"",
                                  "12", "-12", "4294967296", "18446744073709551615", "2.5", "-0.5", "1e300", "true", "false",
                                  "null", "[1]", "{\"a\":1}"})
            QTest::addRow("%s", value) << QByteArray(value);
    }
    void readsAsTheNullSafeReadings()
    {
        QFETCH(QByteArray, value);
        const ReplyValue dic = parsedFields("{\"id\":" + value + ",\"big\":" + value + ",\"ratio\":" + value
                                            + ",\"height\":" + value + ",\"on\":" + value + ",\"name\":" + value + "}");
        const ReplyValue v = dic.value("id"_L1);
        Record r;
        r.read(dic);
        QCOMPARE(r.id, intValueOf(v));
        QCOMPARE(r.big, int64ValueOf(v));
        QCOMPARE(r.ratio, doubleValueOf(v));
        QCOMPARE(r.height, float(doubleValueOf(v)));
        QCOMPARE(r.on, boolValueOf(v));
        QCOMPARE(r.name, textValueOf(v));
        QCOMPARE(r.name.isNull(), textValueOf(v).isNull());
    }

    // A text after a prefix (an address after its base) joins the record's texts; a value
    // the prefix refuses gives the empty text.
    void textsAfterAPrefix_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("address");
        QTest::addRow("text") << QByteArray(R"({"a":"步行者","icon":"3/头像.png","b":"x"})") << u"base/3/头像.png"_s;
        QTest::addRow("alone") << QByteArray(R"({"icon":"3/a.png"})") << u"base/3/a.png"_s;
        QTest::addRow("empty text") << QByteArray(R"({"a":"步行者","icon":"","b":"x"})") << u"base/"_s;
        QTest::addRow("number") << QByteArray(R"({"a":"步行者","icon":42,"b":"x"})") << u"base/42"_s;
        QTest::addRow("refused") << QByteArray(R"({"a":"步行者","icon":"none","b":"x"})") << u""_s;
        QTest::addRow("null") << QByteArray(R"({"a":"步行者","icon":null,"b":"x"})") << u""_s;
        QTest::addRow("written twice") << QByteArray(R"({"icon":"1.png","a":"步行者","icon":"2.png","b":"x"})")
                                       << u"base/2.png"_s;
        QTest::addRow("a text, then refused") << QByteArray(R"({"icon":"1.png","a":"步行者","icon":"no","b":"x"})")
                                              << u""_s;
    }
    void textsAfterAPrefix()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, address);
        QString a = u"unset"_s, b = u"unset"_s, icon = u"unset"_s;
        const auto base = [](const ReplyValue &value) -> QStringView {
            static const QString kBase = u"base/"_s;
            const QString text = textValueOf(value);
            return text.isNull() || text.startsWith(u"no"_s) ? QStringView() : QStringView(kBase);
        };
        readFields(parsedFields(json), {{"a"_L1, a}, {"icon"_L1, icon, +base}, {"b"_L1, b}});
        QCOMPARE(icon, address);
        QVERIFY(!icon.isNull());
        if (json.contains("\"a\"")) {
            QCOMPARE(a, u"步行者"_s);
            QCOMPARE(b, u"x"_s);
        }
    }

    // A value kept whole holds its reply: it outlives the reply it was read from, as the
    // records of a list outlive the list.
    void aKeptValueHoldsItsReply()
    {
        Record r;
        ReplyValue reply = parsedFields(R"({"nested":{"a":7,"s":"步行者的路"}})");
        r.read(reply);
        reply = ReplyValue();
        QCOMPARE(intForKey(r.nested, "a"_L1), 7);
        QCOMPARE(textForKey(r.nested, "s"_L1), u"步行者的路"_s);
    }

    // A record's table with its own reading and nulls left alone.
    void aTableWithAReadingAndSkippedNulls()
    {
        struct Member
        {
            int id = 5;
            QString name = u"kept"_s;
            QString shout = u"kept"_s;
        };
        static const ReplyTable<Member> table{{{"id"_L1, &Member::id},
                                               {"name"_L1, &Member::name},
                                               {"shout"_L1, &Member::shout, &shouted}},
                                              ReplyNulls::Skip};
        Member m;
        table.read(parsedFields(R"({"id":null,"name":null,"shout":"walker"})"), m);
        QCOMPARE(m.id, 5);
        QCOMPARE(m.name, u"kept"_s);
        QCOMPARE(m.shout, u"WALKER"_s);
        table.read(parsedFields(R"({"id":"8","name":"a","shout":null})"), m);
        QCOMPARE(m.id, 8);
        QCOMPARE(m.name, u"a"_s);
        QCOMPARE(m.shout, u"WALKER"_s);
    }

    // What a member-by-member chain did: a null reads as the zero value, a key written
    // twice keeps its last value, a missing key leaves its destination alone.
    void nullsRepeatsAndGaps()
    {
        Record r;
        r.read(parsedFields(R"({"id":null,"name":"a","name":"b","on":true})"));
        QCOMPARE(r.id, 0);
        QCOMPARE(r.name, u"b"_s);
        QVERIFY(r.on);
        QCOMPARE(r.big, qint64(-1));
        QCOMPARE(r.ratio, -1.0);
        QVERIFY(r.nested.isUndefined());
    }

    void skippedNullsKeepTheDestination()
    {
        int id = 5;
        QString name = u"kept"_s;
        readFields(parsedFields(R"({"id":null,"name":null})"), {{"id"_L1, id}, {"name"_L1, name}}, ReplyNulls::Skip);
        QCOMPARE(id, 5);
        QCOMPARE(name, u"kept"_s);
    }

    void aValueThatIsNoObjectReadsNothing_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addRow("list") << QByteArray(R"([{"id":1}])");
        QTest::addRow("text") << QByteArray(R"("id")");
        QTest::addRow("null") << QByteArray("null");
    }
    void aValueThatIsNoObjectReadsNothing()
    {
        QFETCH(QByteArray, json);
        Record r;
        r.read(parsedFields(json));
        QCOMPARE(r.id, -1);
        QCOMPARE(r.name, u"unset"_s);
        r.read(ReplyValue());
        QCOMPARE(r.id, -1);
    }

    // A list's records are read one after another with one table, in whatever order
    // each gives its members: the order the last record came in, the table's, another
    // table's in between, strangers and gaps all read the same.
    void recordsOfAListInAnyOrder()
    {
        const ReplyValue list = parsedFields(R"([
            {"name":"a","on":1,"id":1,"x":0},
            {"name":"b","on":0,"id":2,"x":0},
            {"id":3,"name":"c","on":1},
            {"x":[1],"on":1,"y":2,"name":"d","id":4},
            {"on":0,"id":5},
            {"name":"f","id":6,"on":1}])");
        const QList<std::tuple<int, QString, bool>> expected{
            {1, u"a"_s, true}, {2, u"b"_s, false}, {3, u"c"_s, true}, {4, u"d"_s, true}, {5, u"unset"_s, false}, {6, u"f"_s, true}};
        for (int round = 0; round < 2; ++round) {
            qsizetype i = 0;
            for (const ReplyValue &dic : list) {
                Record r;
                r.read(dic);
                QCOMPARE(std::tuple(r.id, r.name, r.on), expected.at(i));
                ++i;
                // Another table read in between (a nested record) must not disturb this one.
                bool on = false;
                int id = -1;
                readFields(dic, {{"on"_L1, on}, {"id"_L1, id}});
                QCOMPARE(std::tuple(id, on), std::tuple(std::get<0>(expected.at(i - 1)), std::get<2>(expected.at(i - 1))));
            }
        }
    }

    // A key is told from every other: one of each length up to past two words, among keys
    // that differ from it in any one byte, lack its last byte or have one more.
    void aKeyMatchesOnlyItself()
    {
        const QByteArray letters = "abcdefghijklmnopqrstuvwxyz";
        for (qsizetype n = 0; n <= 24; ++n) {
            const QByteArray key = letters.left(n);
            QList<QByteArray> others{key + 'z'};
            if (n > 0)
                others << key.left(n - 1) << key + key;
            for (qsizetype at = 0; at < n; ++at)
                others.append(QByteArray(key).replace(at, 1, "_"));
            // The key first, the others after it: one of them read as the key would be its
            // value, as a key written twice gives its last.
            QByteArray json = "{\"" + key + "\":1";
            for (const QByteArray &other : others)
                json += ",\"" + other + "\":2";
            json += '}';
            int value = -1;
            readFields(parsedFields(json), {{QLatin1StringView(key), value}});
            QVERIFY2(value == 1, key.constData());
        }
    }

    // A record that keeps its texts in one block reads each text, its nullness and its
    // prefix as a record of strings reads it, for every kind of value and a key given twice.
    void placedTextsReadAsStrings_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addRow("strings") << QByteArray(R"({"a":"步行者","icon":"3/头像.png","b":"x"})");
        QTest::addRow("empty and null") << QByteArray(R"({"a":"","icon":null,"b":null})");
        QTest::addRow("numbers and others") << QByteArray(R"({"a":12,"icon":42,"b":[1],"c":true})");
        QTest::addRow("refused prefix") << QByteArray(R"({"a":"x","icon":"none","b":2.5})");
        QTest::addRow("refused empty") << QByteArray(R"({"icon":"","a":"no","b":""})");
        QTest::addRow("written twice") << QByteArray(R"({"a":"first","icon":"1.png","a":7,"icon":"2.png","b":"y","b":null})");
        QTest::addRow("a number, then a string") << QByteArray(R"({"a":7,"c":"z","a":"later","icon":8,"icon":"no"})");
        QTest::addRow("none given") << QByteArray(R"({"zz":"stranger"})");
        QTest::addRow("not an object") << QByteArray(R"(["a","b"])");
    }
    void placedTextsReadAsStrings()
    {
        QFETCH(QByteArray, json);
        static constexpr auto base = [](const ReplyValue &value) -> QStringView {
            static const QString kBase = u"base/"_s;
            const QString text = textValueOf(value);
            return text.isNull() || text.startsWith(u"no"_s) ? QStringView() : QStringView(kBase);
        };
        struct Strings
        {
            QString a, icon, b, c;
        };
        struct Placed
        {
            QString block;
            std::array<ReplyValue::TextPlace, 4> places{};

            QString text(std::size_t i) const
            {
                const ReplyValue::TextPlace place = places[i];
                if (place.size <= 0)
                    return place.size == 0 ? u""_s : QString();
                return block.mid(qsizetype(place.at), place.size);
            }
        };
        static const ReplyTable<Strings> strings{{"a"_L1, &Strings::a},
                                                 {"icon"_L1, &Strings::icon, +base},
                                                 {"b"_L1, &Strings::b},
                                                 {"c"_L1, &Strings::c}};
        static const ReplyTable<Placed> placed{{{"a"_L1, &Placed::places, 0},
                                                {"icon"_L1, &Placed::places, 1, +base},
                                                {"b"_L1, &Placed::places, 2},
                                                {"c"_L1, &Placed::places, 3}},
                                               &Placed::block};
        const ReplyValue reply = parsedFields(json);
        Strings expected;
        strings.read(reply, expected);
        Placed read;
        placed.read(reply, read);
        const QString *const wanted[] = {&expected.a, &expected.icon, &expected.b, &expected.c};
        for (std::size_t i = 0; i < 4; ++i) {
            QCOMPARE(read.text(i), *wanted[i]);
            QCOMPARE(read.text(i).isNull(), wanted[i]->isNull());
        }
    }

    // Short texts of a list's records, each placed in its record's block: every length a text
    // may be widened at, so that the blocks' every place and end is met, each text whole once
    // the whole list is read.
    void shortTextsOfAListStayWhole()
    {
        struct Member
        {
            QString block;
            std::array<ReplyValue::TextPlace, 3> places{};

            QString text(std::size_t i) const { return block.mid(qsizetype(places[i].at), places[i].size); }
        };
        static const ReplyTable<Member> table{
            {{"a"_L1, &Member::places, 0}, {"b"_L1, &Member::places, 1}, {"c"_L1, &Member::places, 2}}, &Member::block};
        const QString letters = u"abcdefghijklmnopqrstuvwxyz"_s;
        // The lengths of the record's texts, 1 to 17 (one past the widening), and one that is
        // not ASCII throughout; then records of 32 units each, their last text of one letter,
        // that fill their blocks to the end.
        constexpr int kRecords = 900;
        const auto textOf = [&](int record, int which) {
            if (record >= 700)
                return letters.left(which == 2 ? 1 : 14);
            const int length = 1 + (record * 3 + which * 7) % 17;
            QString text = letters.mid((record + which) % 9, length);
            if ((record + which) % 5 == 0)
                text[length - 1] = u'步';
            return text;
        };
        QByteArray json = "[";
        for (int record = 0; record < kRecords; ++record) {
            json += record == 0 ? "{" : ",{";
            for (int which = 0; which < 3; ++which)
                json += u"%1\"%2\":\"%3\""_s.arg(which == 0 ? u""_s : u","_s, QString(QChar(u'a' + which)), textOf(record, which)).toUtf8();
            json += '}';
        }
        json += ']';
        std::vector<Member> members;
        for (const ReplyValue &dic : parsedFields(json))
            table.read(dic, members.emplace_back());
        QCOMPARE(members.size(), std::size_t(kRecords));
        for (int record = 0; record < kRecords; ++record) {
            for (int which = 0; which < 3; ++which)
                QCOMPARE(members[std::size_t(record)].text(std::size_t(which)), textOf(record, which));
        }
    }

    // A record's texts are decoded together into one block, yet each is a text of its own:
    // changing one leaves the others, and they outlive the reply.
    void textsOfARecordAreIndependent()
    {
        QString a, b, c, d;
        int n = 0;
        {
            const ReplyValue reply
                = parsedFields(R"({"a":"步行者","b":"x","b":"walker 12345678","c":"","d":"gone","d":12,"n":"7"})");
            readFields(reply, {{"a"_L1, a}, {"b"_L1, b}, {"c"_L1, c}, {"d"_L1, d}, {"n"_L1, n}});
        }
        QCOMPARE(a, u"步行者"_s);
        QCOMPARE(b, u"walker 12345678"_s);
        QVERIFY(!c.isNull() && c.isEmpty());
        QCOMPARE(d, u"12"_s);
        QCOMPARE(n, 7);
        a.append(u"的路"_s);
        b[0] = u'W';
        const QString kept = b;
        b.chop(9);
        b += u"!"_s;
        QCOMPARE(a, u"步行者的路"_s);
        QCOMPARE(b, u"Walker!"_s);
        QCOMPARE(kept, u"Walker 12345678"_s);
        a.clear();
        QCOMPARE(kept, u"Walker 12345678"_s);
        QCOMPARE(b, u"Walker!"_s);
    }

    // The texts of a long list's records share blocks with the records read around them, yet
    // a text kept alone stays whole: after its neighbours and its reply are gone, after the
    // thread that read it has ended, and changed without changing another.
    void textsOfAListOutliveTheirNeighbours_data()
    {
        QTest::addColumn<bool>("onAnotherThread");
        QTest::addRow("read here") << false;
        QTest::addRow("read on a thread that has ended") << true;
    }
    void textsOfAListOutliveTheirNeighbours()
    {
        QFETCH(bool, onAnotherThread);
        QByteArray json = "[";
        for (int id = 0; id < 400; ++id)
            json += u"{\"id\":%1,\"name\":\"步行者%1\"},"_s.arg(id).toUtf8();
        // Longer than a block: a block of its own.
        const QString longName(5000, u'x');
        json += "{\"id\":400,\"name\":\"" + longName.toUtf8() + "\"}]";
        QList<QString> kept;
        const auto readList = [&] {
            const ReplyValue list = parsedFields(json);
            for (const ReplyValue &dic : list) {
                Record r;
                r.read(dic);
                if (r.id % 50 == 0)
                    kept.append(r.name);
            }
        };
        if (onAnotherThread)
            std::thread(readList).join();
        else
            readList();
        QCOMPARE(kept.size(), 9);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(kept.at(i), u"步行者%1"_s.arg(i * 50));
        QCOMPARE(kept.at(8), longName);
        kept[1].append(u"!"_s);
        kept[2][0] = u'走';
        QCOMPARE(kept.at(1), u"步行者50!"_s);
        QCOMPARE(kept.at(2), u"走行者100"_s);
        QCOMPARE(kept.at(3), u"步行者150"_s);
        kept.removeFirst();
        QCOMPARE(kept.at(0), u"步行者50!"_s);
    }

    void aReadingOfTheDecodersOwn()
    {
        QString name;
        int id = 0;
        readFields(parsedFields(R"({"name":"walker","id":3})"), {{"name"_L1, name, &shouted}, {"id"_L1, id}});
        QCOMPARE(name, u"WALKER"_s);
        QCOMPARE(id, 3);
    }
};

KORVANE_TEST_GUILESS_MAIN(TestReplyFields)
#include "tst_replyfields.moc"
