/*
 * Pins down how ReplyValue parses JSON bytes, looks up members and elements, reads typed values
 * and converts to Qt's JSON types, variants and archives. Tables in the _data slots feed the slot
 * of the same name, one run per row. Qt's own parser and decoder serve as the reference in several
 * tests, so agreement with them counts more than a particular byte layout. Most tests get their
 * values through parsed(), which turns a refusal into a default value, while tests about refusal
 * call ReplyValue::parse directly. No fixture or member is shared, so the tests can run in any
 * order.
 */
#include "shell/client/replyvalue.h"

#include "platform/archive.h"
#include "support/testmain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <array>
#include <limits>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// A refused text does not stop the test here; it comes back as a default ReplyValue, so a mistake
// in a test's JSON shows up in the first check on the value.
ReplyValue parsed(QByteArrayView json)
{
    const std::optional<ReplyValue> value = ReplyValue::parse(json);
    return value ? *value : ReplyValue();
}

// @p depth arrays, each in the one before.
QByteArray nested(int depth)
{
    // nested(2) gives "[[]]": the innermost array is empty, so the depth equals the number of
    // opening brackets. A depth of 0 would give an empty text, which the parser refuses.
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

} // namespace

class TestReplyValue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parsesOrRefuses_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("isJson");

        QTest::newRow("object") << QByteArray(R"({"rule":0,"info":[1,"a",null]})") << true;
        QTest::newRow("blanks around") << QByteArray(" \r\n {\"a\":1}\n ") << true;
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"a\":1}") << true;
        QTest::newRow("single value") << QByteArray("\"ok\"") << true;
        // Too many digits for an integer is no reason to refuse: the text is still valid JSON, and
        // integersKeepTheirRange() shows such a number being kept as a double.
        QTest::newRow("integer beyond 64 bits") << QByteArray(R"({"n":123456789012345678901234567890})") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("only blanks") << QByteArray("  \n") << false;
        QTest::newRow("HTML page") << QByteArray("<html><body>502</body></html>") << false;
        QTest::newRow("truncated") << QByteArray(R"({"info":[1,2)") << false;
        QTest::newRow("trailing garbage") << QByteArray(R"({"a":1} x)") << false;
        QTest::newRow("two values") << QByteArray(R"({"a":1}{"b":2})") << false;
        QTest::newRow("single quotes") << QByteArray("{'a':1}") << false;
        QTest::newRow("trailing comma") << QByteArray(R"({"a":1,})") << false;
        // The length is passed because the first byte is zero: without it the constructor would
        // stop there and this row would test the empty text again.
        QTest::newRow("binary") << QByteArray("\x00\xff\x13\x37", 4) << false;
    }

    void parsesOrRefuses()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, isJson);
        QCOMPARE(ReplyValue::parse(text).has_value(), isJson);
        // Qt's parser agrees on every text it can hold (a container).
        const QJsonDocument qt = QJsonDocument::fromJson(text);
        // The check runs one way. The "single value" row is valid for ReplyValue although
        // QJsonDocument holds nothing for it, so demanding equal verdicts would fail there.
        if (!qt.isNull())
            QVERIFY(isJson);
    }

    // A text with room past its end (a gathered reply's body) is parsed where it stands:
    // what lies in that room, here the rest of a longer text, is never part of it.
    void readsNothingPastTheEnd_data()
    {
        // A row takes @c whole, drops @c skip bytes at the front and keeps @c keep of the rest.
        // The first row keeps 7 bytes, {"a":1}, out of a text that goes on with a second member.
        QTest::addColumn<QByteArray>("whole");
        QTest::addColumn<int>("skip");
        QTest::addColumn<int>("keep");
        QTest::addColumn<QByteArray>("json"); // null: refused
        QTest::newRow("object") << QByteArray("{\"a\":1},\"b\":2}") << 0 << 7 << QByteArray("{\"a\":1}");
        // Four bytes leave "[1,2", an array that is never closed, so the right answer is a refusal
        // and not the whole list.
        QTest::newRow("open array") << QByteArray("[1,2]") << 0 << 4 << QByteArray();
        QTest::newRow("open text") << QByteArray("[\"ab\",\"c\"]") << 0 << 4 << QByteArray();
        QTest::newRow("number") << QByteArray("12345") << 0 << 3 << QByteArray("123");
        // The mark takes three of the six bytes kept, leaving "[1]". It is skipped on reading and
        // does not come back when the value is written.
        QTest::newRow("after a byte-order mark") << QByteArray("\xEF\xBB\xBF[1]2]") << 0 << 6 << QByteArray("[1]");
        QTest::newRow("not at the allocation's start") << QByteArray("xx{\"a\":\"b\"}\"}") << 2 << 9
                                                       << QByteArray("{\"a\":\"b\"}");
    }
    void readsNothingPastTheEnd()
    {
        QFETCH(QByteArray, whole);
        QFETCH(int, skip);
        QFETCH(int, keep);
        QFETCH(QByteArray, json);
        QByteArray text;
        // Reserving first lets the steps that follow work inside one allocation, so the spare room
        // is still behind the text when it is parsed.
        text.reserve(whole.size() + ReplyValue::kParseReadAhead);
        text.append(whole);
        text.remove(0, skip);
        text.truncate(keep);
        // Guards the precondition of the test: with less room than kParseReadAhead the rows would
        // no longer cover a text that has the full read-ahead behind it.
        QVERIFY(text.data_ptr().freeSpaceAtEnd() >= ReplyValue::kParseReadAhead);
        const std::optional<ReplyValue> reply = ReplyValue::parse(text);
        QCOMPARE(reply.has_value(), !json.isNull());
        if (reply)
            QCOMPARE(reply->toJson(), json);
    }

    void readsLikeTheText()
    {
        const ReplyValue reply = parsed(R"({"rule":0,"msg":"成功 \ud83d\ude00","empty":"","nul":"a\u0000b","none":null,
                                          "flag":true,"list":[10,-2.5,"x",[],{}],"info":{"user_id":7}})");
        QVERIFY(reply.isObject());
        QCOMPARE(reply.size(), 8);
        // QStringList compares in order, so this also fixes that keys come in the order they were
        // written, not sorted as QJsonObject gives them.
        QCOMPARE(reply.keys(), (QStringList{"rule", "msg", "empty", "nul", "none", "flag", "list", "info"}));
        QCOMPARE(reply.value("msg"_L1).toString(), u"成功 😀"_s);
        QCOMPARE(reply.value(u"msg"_s).toString(), u"成功 😀"_s);
        // An empty text is still a text; only a missing or other value reads as null.
        QVERIFY(!reply["empty"_L1].toString().isNull());
        QVERIFY(reply["empty"_L1].toString().isEmpty());
        // The _s literal carries its length, so the expected string has three characters. A
        // decoder that stopped at the null would return just "a".
        QCOMPARE(reply["nul"_L1].toString(), QString(u"a\0b"_s));
        // A text that starts with a byte-order mark keeps it: it is part of the text.
        QCOMPARE(parsed("[\"\xEF\xBB\xBF\xEF\xBB\xBFx\"]").at(0).toString(), u"\uFEFF\uFEFFx"_s);
        // A member that holds null is present, which contains() tells apart from a key that was
        // never sent.
        QVERIFY(reply["none"_L1].isNull());
        QVERIFY(reply.contains("none"_L1));
        QVERIFY(!reply.contains("absent"_L1));
        QCOMPARE(reply["flag"_L1].toBool(), true);
        QCOMPARE(reply["info"_L1]["user_id"_L1].toInteger(), 7);

        const ReplyValue list = reply["list"_L1];
        QCOMPARE(list.size(), 5);
        QCOMPARE(list.at(0).type(), ReplyValue::Type::Integer);
        QCOMPARE(list.at(1).type(), ReplyValue::Type::Double);
        QCOMPARE(list.at(1).toDouble(), -2.5);
        QVERIFY(list.at(3).isArray() && list.at(3).isEmpty());
        QVERIFY(list.at(4).isObject() && list.at(4).isEmpty());
        // An index past the end or below zero reads as undefined, so callers may probe a list
        // without checking its size first.
        QVERIFY(list.at(5).isUndefined());
        QVERIFY(list.at(-1).isUndefined());
        QStringList seen;
        // Writing the elements one by one shows that iteration keeps their order and that a nested
        // value writes just its own part of the reply.
        for (const ReplyValue &element : list)
            seen.append(QString::fromLatin1(element.toJson()));
        QCOMPARE(seen, (QStringList{"10", "-2.5", "\"x\"", "[]", "{}"}));
    }

    // Texts are decoded without Qt's decoder: every width of character, alone, in runs
    // longer than a word and at a word's edges, reads as Qt reads the same bytes.
    void textsReadAsQtDecodesThem_data()
    {
        // The rows are built around a word of eight bytes. "member1234567/a.png?x=1" has 23 bytes,
        // two words and a tail of seven, while three Han characters take nine bytes and so push
        // what follows off a word's edge.
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("ASCII, shorter than a word") << QByteArray("abc");
        QTest::newRow("ASCII, words and a tail") << QByteArray("member1234567/a.png?x=1");
        QTest::newRow("two-byte") << QByteArray("caf\xC3\xA9 \xC3\xBC\xC3\x9F");
        QTest::newRow("Han after a word of ASCII") << QByteArray("12345678\xE6\xAD\xA5\xE8\xA1\x8C\xE8\x80\x85");
        QTest::newRow("Han then ASCII") << QByteArray("\xE7\xA0\x94\xE5\x8F\x91\xE7\xBB\x84 group 11 of 12");
        // The literal is split because a hex escape takes in every hex digit after it: joined up,
        // the 1, 2 and 3 would become part of the last byte's escape.
        QTest::newRow("Han then a tail shorter than a word") << QByteArray("\xE6\xAD\xA5\xE8\xA1\x8C\xE8\x80\x85" "123");
        QTest::newRow("a word of ASCII exactly") << QByteArray("12345678");
        // These four-byte characters need two UTF-16 units each. The second one, U+10FFFF, is the
        // highest code point there is, which completes the row below for the fourth width.
        QTest::newRow("beyond the basic plane") << QByteArray("a\xF0\x9F\x98\x80" "b\xF4\x8F\xBF\xBF");
        QTest::newRow("highest of each width") << QByteArray("\x7F\xDF\xBF\xEF\xBF\xBF");
    }
    void textsReadAsQtDecodesThem()
    {
        QFETCH(QByteArray, utf8);
        // Qt writes the JSON, so quoting is its job and the text reaches the parser as plain
        // UTF-8.
        const QByteArray json = QJsonDocument(QJsonArray{QString::fromUtf8(utf8)}).toJson(QJsonDocument::Compact);
        const ReplyValue text = parsed(json).at(0);
        QCOMPARE(text.utf8(), QUtf8StringView(utf8));
        QCOMPARE(text.toString(), QString::fromUtf8(utf8));
        QString read;
        // readTexts() takes pairs of source bytes and target string and fills the targets in
        // place, so both the value that owns the bytes and the string must live through the call.
        ReplyValue::readTexts(std::array{ReplyValue::TextRead{text.utf8(), &read}});
        QCOMPARE(read, QString::fromUtf8(utf8));
        // Keys are decoded as well and have to give the same string. The key is pasted in
        // unquoted, so the rows must not contain a quote, a backslash or a control character.
        QCOMPARE(parsed("{\"" + utf8 + "\":1}").keys(), QStringList{QString::fromUtf8(utf8)});
    }

    void wrongKindsReadAsNothing()
    {
        const ReplyValue reply = parsed(R"({"list":[1,2],"text":"abc","n":5})");
        const ReplyValue list = reply["list"_L1];
        const ReplyValue text = reply["text"_L1];
        const ReplyValue undefined = reply["missing"_L1];
        // A list, a text and a missing value have no members, so a lookup by key, keys() and
        // members() all come out empty. The next loop does the same for access by index, with an
        // object in place of the list.
        for (const ReplyValue &v : {list, text, undefined}) {
            QVERIFY(v["a"_L1].isUndefined());
            QVERIFY(!v.contains("a"_L1));
            QVERIFY(v.keys().isEmpty());
            QVERIFY(v.members().begin() == v.members().end());
        }
        for (const ReplyValue &v : {reply, text, undefined}) {
            QVERIFY(v.at(0).isUndefined());
            QVERIFY(v.begin() == v.end());
        }
        QCOMPARE(text.size(), 0);
        QCOMPARE(undefined.size(), 0);
        // A lookup on an undefined value is undefined again, which lets callers chain through a
        // reply without testing each level.
        QVERIFY(undefined["a"_L1]["b"_L1].at(3).isUndefined());
        QVERIFY(list.toString().isNull());
        // A text does not read as a number here; the caller's fallback of -1 comes back.
        QCOMPARE(text.toInteger(-1), -1);
        QCOMPARE(text.toDouble(-1), -1.0);
        QCOMPARE(reply["n"_L1].toBool(true), true);
        QVERIFY(undefined.toJson().isNull());
        QVERIFY(undefined.utf8().isEmpty());
    }

    void integersKeepTheirRange()
    {
        const ReplyValue v = parsed(R"([9223372036854775807,-9223372036854775808,18446744073709551615,
                                        9223372036854775808.0,1e3,1.5])");
        QCOMPARE(v.at(0).toInteger(), std::numeric_limits<qint64>::max());
        QCOMPARE(v.at(1).toInteger(), std::numeric_limits<qint64>::min());
        // Beyond the signed range: no integer, but still the number it is.
        QCOMPARE(v.at(2).type(), ReplyValue::Type::Integer);
        QCOMPARE(v.at(2).toInteger(-1), -1);
        QCOMPARE(v.at(2).toDouble(), 18446744073709551615.0);
        // This double is 2^63, one more than the largest qint64. Converting it would overflow, so
        // it gives the fallback, whereas 1e3 is whole and in range and reads as 1000, and 1.5 has
        // a fraction and does not.
        QCOMPARE(v.at(3).toInteger(-1), -1);
        QCOMPARE(v.at(4).toInteger(), 1000);
        QCOMPARE(v.at(5).toInteger(-1), -1);
        // Written out, a number beyond the 64-bit integers stays a number the parser takes.
        const QByteArray written = parsed("[18446744073709551615,123456789012345678901234]").toJson();
        QCOMPARE(written, QByteArray("[1.8446744073709552e+19,1.2345678901234569e+23]"));
        // Once written in this form the numbers are stable: reading and writing them again changes
        // no byte.
        QCOMPARE(parsed(written).toJson(), written);
    }

    // Every control character is written escaped, the last of them (0x1f) too: the parser
    // refuses one written as it is, and a cache written so would never be read back.
    void controlCharactersAreWrittenEscaped_data()
    {
        QTest::addColumn<QString>("text");
        // The length comes from the list, since the second row starts with a zero unit that would
        // otherwise end the string at once.
        const auto of = [](std::initializer_list<char16_t> units) { return QString::fromUtf16(units.begin(), qsizetype(units.size())); };
        QTest::newRow("unit separator, the last control character") << of({u'a', 0x1f, u'b'});
        QTest::newRow("the first ones, a tab and a line break") << of({0x00, 0x01, u'\t', u'\n', 0x1e});
        QTest::newRow("delete, which JSON takes as it is") << of({u'a', 0x7f, u'b'});
    }
    void controlCharactersAreWrittenEscaped()
    {
        QFETCH(QString, text);
        // The text is both key and value, so the escaping of member names is covered along with
        // that of texts.
        const QJsonObject qt{{text, text}};
        // Written from a reply's own bytes and from Qt's types.
        const QByteArray fromReply = parsed(QJsonDocument(qt).toJson(QJsonDocument::Compact)).toJson();
        const QByteArray fromQt = ReplyValue::fromJson(qt).toJson();
        for (const QByteArray &written : {fromReply, fromQt}) {
            // toJson() adds no line breaks or indentation of its own, so a byte below 0x20 can
            // only be a control character that was left unescaped.
            for (const char c : written)
                QVERIFY2(static_cast<unsigned char>(c) >= 0x20, written.toHex().constData());
            const std::optional<ReplyValue> back = ReplyValue::parse(written);
            QVERIFY2(back, written.toHex().constData());
            QCOMPARE(back->toJsonValue(), QJsonValue(qt));
        }
    }

    void valuesOutliveTheirReply()
    {
        // These live outside the block below, and @c reply is destroyed at its end. What is read
        // afterwards therefore rests on the data that the copies themselves keep alive.
        ReplyValue kept;
        ReplyValue::const_iterator element;
        // Copies of a loop's element (the iterator's own, moved along) and of a range.
        std::vector<ReplyValue> looped;
        std::vector<ReplyValue> ranged;
        {
            const ReplyValue reply = parsed(R"({"info":{"name":"步行者","list":[3,4]},"more":[5,"六"]})");
            kept = reply["info"_L1];
            // begin() is called on a temporary that is gone after this statement, so the iterator
            // has to hold on to the data itself.
            element = kept["list"_L1].begin();
            for (const ReplyValue &value : reply["more"_L1])
                looped.push_back(value);
            const ReplyValue more = reply["more"_L1];
            ranged.assign(more.begin(), more.end());
        }
        // Another, larger reply parsed meanwhile must not disturb the kept one.
        QByteArray large = "[";
        // The loop writes 20000 texts, each followed by a comma, and the closing 0 takes the last
        // comma's place, which makes 20001 elements.
        for (int i = 0; i < 20000; ++i)
            large += "\"padding padding\",";
        large += "0]";
        QCOMPARE(parsed(large).size(), 20001);
        QCOMPARE(kept["name"_L1].toString(), u"步行者"_s);
        QCOMPARE((*element).toInteger(), 3);
        QCOMPARE((*++element).toInteger(), 4);
        for (const std::vector<ReplyValue> &copies : {looped, ranged}) {
            QCOMPARE(copies.size(), std::size_t(2));
            QCOMPARE(copies[0].toInteger(), 5);
            QCOMPARE(copies[1].toString(), u"六"_s);
        }
    }

    void convertsToAndFromQtTypes()
    {
        // Keys and texts that need escaping are written from the reply's own bytes.
        const QByteArray text = R"({"a":[1,2.5,"x",true,null,{"b":{}}],"c":"中文","d":-7,)"
                                "\"q\\\"k\":\"t\\\\a\\\"b\\u0001😀\"}";
        const ReplyValue reply = parsed(text);
        const QJsonObject qt = QJsonDocument::fromJson(text).object();
        QCOMPARE(reply.toJsonValue(), QJsonValue(qt));
        QCOMPARE(QJsonDocument::fromJson(reply.toJson()).object(), qt);
        QCOMPARE(reply.toVariant(), qt.toVariantMap());

        const ReplyValue back = ReplyValue::fromJson(qt);
        QVERIFY(back.isObject());
        QCOMPARE(back.toJsonValue(), QJsonValue(qt));
        QCOMPARE(ReplyValue::fromJson(QJsonValue(u"文本"_s)).toString(), u"文本"_s);
        // Null and undefined remain two different values on the way in from Qt's types.
        QVERIFY(ReplyValue::fromJson(QJsonValue(QJsonValue::Null)).isNull());
        QVERIFY(ReplyValue::fromJson(QJsonValue(QJsonValue::Undefined)).isUndefined());
        QCOMPARE(ReplyValue::fromJson(QJsonValue(1.5)).toJson(), QByteArray("1.5"));
    }

    // The archive written from the reply as it is reads back as the variant tree of the
    // reply: what the archive of toVariant() held.
    void archivesAsItsVariant_data()
    {
        QTest::addColumn<QByteArray>("json");
        // The single backslashes are resolved by the compiler, so this row holds raw UTF-8. The
        // row after it doubles them and hands the escapes to the JSON parser.
        QTest::newRow("object") << QByteArray("{\"a\":[1,2.5,\"x\",true,false,null,{\"b\":{}}],"
                                              "\"c\":\"\u4e2d\u6587\xf0\x9f\x98\x80\",\"d\":-7,\"e\":\"\"}");
        QTest::newRow("list") << QByteArray("[{\"k\":\"v\"},[],{},\"\\u0000\\u001f\"]");
        QTest::newRow("wide integers") << QByteArray("[9223372036854775807,18446744073709551615,-9223372036854775808]");
        // A variant map holds a key once, so the archive written straight from the reply must come
        // down to the same single entry for "k".
        QTest::newRow("a key twice") << QByteArray("{\"k\":1,\"j\":[2],\"k\":3}");
        QTest::newRow("64 levels down") << nested(64);
    }
    void archivesAsItsVariant()
    {
        QFETCH(QByteArray, json);
        const ReplyValue reply = parsed(json);
        // Stops a row whose text was refused, since parsed() would otherwise pass on a default
        // value.
        QVERIFY(!reply.isUndefined());
        const QByteArray archive = reply.toArchive();
        QVERIFY(!archive.isEmpty());
        const std::optional<QVariant> back = Archive::decode(archive);
        QVERIFY(back);
        // The decoded trees are compared, not the bytes, so the two writers may lay out an archive
        // differently as long as it reads back the same.
        QCOMPARE(*back, Archive::decode(Archive::encode(reply.toVariant())).value_or(QVariant()));
        QCOMPARE(back->toJsonValue(), reply.toJsonValue());
    }

    // What the archive does not keep gives nothing to write.
    void archivesNothingTooDeep()
    {
        // Such a text still parses; it is the archive that has a depth limit. 64 levels are kept
        // and 66 are not, and both ways of writing give an empty result instead of a cut-off tree.
        const ReplyValue deep = parsed(nested(66));
        QVERIFY(deep.isArray());
        QVERIFY(Archive::encode(deep.toVariant()).isEmpty());
        QVERIFY(deep.toArchive().isEmpty());
        QVERIFY(ReplyValue().toArchive().isEmpty());
    }
};

KORVANE_TEST_GUILESS_MAIN(TestReplyValue)
#include "tst_replyvalue.moc"
