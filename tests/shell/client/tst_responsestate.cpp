/*
 * Checks how a server reply becomes a ResponseState and how loosely typed values are read as
 * numbers, flags and texts. A reply is parsed, handed to responseStateWithDic(), and then its
 * state is compared together with the re-login notifications posted on the way. The lenient
 * readers are run on a ReplyValue and on Qt's JSON types made from the same text, because both
 * overloads have to agree. The default notification centre is the one thing shared between rows,
 * so each run registers an observer of its own.
 */
#include "shell/client/nullreplace.h"
#include "shell/client/responsestate.h"

#include "platform/notificationcenter.h"
#include "support/testmain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <charconv>
#include <cstring>
#include <limits>

class TestResponseState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rows fix three independent rules. A reply is a success when it has no "code" key, its
    // status is "rule" read as a number with 0 when there is none, and a status of 1 asks for a
    // new login. So {"code":0,"rule":1} is no success, has status 1 and posts once.
    void decodesReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("isSuccess");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("loginAgain");

        QTest::newRow("data reply") << QByteArray(R"({"info":{"a":1},"rule":0,"msg":"ok"})") << true << 0 << "ok" << false;
        QTest::newRow("refused action") << QByteArray(R"({"code":0,"msg":"失败"})") << false << 0 << "失败" << false;
        // "code" decides by its presence, whatever its value: action callers read it themselves.
        QTest::newRow("accepted action") << QByteArray(R"({"code":1,"msg":"成功"})") << false << 0 << "成功" << false;
        QTest::newRow("null code is still a code") << QByteArray(R"({"code":null,"rule":0})") << false << 0 << QString() << false;
        // Success says no more than that "code" is absent, so it holds here even though the login
        // has expired. Callers must look at the status too.
        QTest::newRow("rule 1 forces re-login") << QByteArray(R"({"rule":1,"msg":"登录已失效"})") << true << 1 << "登录已失效" << true;
        QTest::newRow("rule 1 with a code") << QByteArray(R"({"code":0,"rule":1,"msg":"x"})") << false << 1 << "x" << true;
        // The number is read leniently, so "1" as a text forces the login just as 1 does.
        QTest::newRow("rule as text") << QByteArray(R"({"rule":"1","msg":"x"})") << true << 1 << "x" << true;
        QTest::newRow("rule 3") << QByteArray(R"({"code":0,"rule":3,"msg":"设备已解绑"})") << false << 3 << "设备已解绑" << false;
        QTest::newRow("numeric msg shows as text") << QByteArray(R"({"code":0,"msg":40013})") << false << 0 << "40013" << false;
        QTest::newRow("fractional msg") << QByteArray(R"({"code":0,"msg":1.5})") << false << 0 << "1.5" << false;
        QTest::newRow("null rule and msg") << QByteArray(R"({"rule":null,"msg":null})") << true << 0 << QString() << false;
        // An array or object counts as missing: [1] does not read as 1, so the status stays 0, the
        // message stays null and no login is asked for.
        QTest::newRow("wrong-typed rule and msg") << QByteArray(R"({"rule":[1],"msg":{"t":"x"}})") << true << 0 << QString() << false;
        // The notification does not depend on a message; it is posted with an empty one.
        QTest::newRow("rule 1 without msg") << QByteArray(R"({"rule":1})") << true << 1 << QString() << true;
        QTest::newRow("empty object") << QByteArray("{}") << true << 0 << QString() << false;
        // A key written twice counts with its last value, as Qt's JSON types read it.
        QTest::newRow("key written twice") << QByteArray(R"({"rule":0,"msg":"旧","rule":1,"msg":"新"})") << true << 1
                                           << "新" << true;
    }

    void decodesReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, isSuccess);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, loginAgain);

        QObject observer;
        QList<QVariant> posted;
        // The observer has to be in place before the reply is decoded, since the notification is
        // posted from within responseStateWithDic(). No event loop runs before the count below, so
        // a post that was queued for later would be missed.
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("notification_loginAgain"),
                                                        [&posted](const Notification &n) { posted.append(n.object); });
        const ResponseState state = ResponseState::responseStateWithDic(ReplyValue::parse(reply).value_or(ReplyValue()));
        QCOMPARE(state.isSuccess(), isSuccess);
        QCOMPARE(state.status(), status);
        QCOMPARE(state.message(), message);
        // QString treats null and empty as equal, so the comparison above cannot tell a reply
        // without a message from one with an empty message. This one does.
        QCOMPARE(state.message().isNull(), message.isNull());
        QVERIFY(!state.hasMore());
        QCOMPARE(posted.size(), loginAgain ? 1 : 0);
        if (loginAgain)
            QCOMPARE(posted.first().toString(), message);
    }

    void objectForKeyNotNull()
    {
        const ReplyValue reply = ReplyValue::parse(R"({"n":null,"e":"","z":0})").value_or(ReplyValue());
        // The leading :: is needed because the test slot has the same name and hides the free
        // function inside the class.
        QVERIFY(::objectForKeyNotNull(reply, QStringLiteral("n")).isUndefined());
        QVERIFY(::objectForKeyNotNull(reply, QStringLiteral("missing")).isUndefined());
        // Filtering stops at null: an empty text and a zero are real values and must come through.
        QCOMPARE(::objectForKeyNotNull(reply, QStringLiteral("e")).toString(), QStringLiteral(""));
        QVERIFY(::objectForKeyNotNull(reply, QStringLiteral("z")).isNumber());
        // textForKey() keeps the same line, with a null string for a null member and an empty but
        // not null string for "".
        QVERIFY(textForKey(reply, QStringLiteral("n")).isNull());
        QVERIFY(!textForKey(reply, QStringLiteral("e")).isNull());

        // The overloads for QJsonObject have to give the same answers for the same text.
        const QJsonObject dic = QJsonDocument::fromJson(R"({"n":null,"e":"","z":0})").object();
        QVERIFY(::objectForKeyNotNull(dic, QStringLiteral("n")).isUndefined());
        QVERIFY(::objectForKeyNotNull(dic, QStringLiteral("missing")).isUndefined());
        QCOMPARE(::objectForKeyNotNull(dic, QStringLiteral("e")), QJsonValue(QStringLiteral("")));
        QCOMPARE(::objectForKeyNotNull(dic, QStringLiteral("z")), QJsonValue(0));
        QVERIFY(textForKey(dic, QStringLiteral("n")).isNull());
        QVERIFY(!textForKey(dic, QStringLiteral("e")).isNull());
    }

    void lenientNumbers_data()
    {
        // A row holds one JSON value and what it reads as: an int, a double, a flag and a text.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<double>("asDouble");
        QTest::addColumn<bool>("asBool");
        QTest::addColumn<QString>("asText");

        const int intMax = std::numeric_limits<int>::max();
        QTest::newRow("number") << QByteArray("42") << 42 << 42.0 << true << "42";
        QTest::newRow("whole double") << QByteArray("42.0") << 42 << 42.0 << true << "42";
        // Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2; rounding down would
        // turn the second into -3.
        QTest::newRow("fraction truncates") << QByteArray("2.9") << 2 << 2.9 << true << "2.9";
        QTest::newRow("negative fraction") << QByteArray("-2.9") << -2 << -2.9 << true << "-2.9";
        QTest::newRow("numeric text") << QByteArray("\"172.5\"") << 172 << 172.5 << true << "172.5";
        // A text counts for the number it starts with, after any blanks, and the rest is ignored:
        // "12/avatar.png" reads as 12. The text reading still returns the whole of it, blanks
        // included.
        QTest::newRow("leading digits") << QByteArray("\"12/avatar.png\"") << 12 << 12.0 << true << "12/avatar.png";
        QTest::newRow("blanks and sign") << QByteArray("\"  -7kg\"") << -7 << -7.0 << true << "  -7kg";
        QTest::newRow("no-break and ideographic blanks") << QByteArray("\"\\u00a0\\u3000 5\"") << 5 << 5.0 << true
                                                         << "\u00a0\u3000 5";
        QTest::newRow("letters") << QByteArray("\"abc\"") << 0 << 0.0 << false << "abc";
        // The flag is not derived from the number: "YES" has the value 0 and is still true, while
        // "abc" and "000" are false.
        QTest::newRow("yes text") << QByteArray("\"YES\"") << 0 << 0.0 << true << "YES";
        QTest::newRow("zero text") << QByteArray("\"000\"") << 0 << 0.0 << false << "000";
        QTest::newRow("true") << QByteArray("true") << 1 << 1.0 << true << "1";
        QTest::newRow("null") << QByteArray("null") << 0 << 0.0 << false << QString();
        // Containers are not looked into: [1] reads as 0, false and a null text, the same as null.
        QTest::newRow("array") << QByteArray("[1]") << 0 << 0.0 << false << QString();
        QTest::newRow("object") << QByteArray("{\"a\":1}") << 0 << 0.0 << false << QString();
        // 3000000000 is above the int maximum of 2147483647, so the int reading stops at that
        // maximum instead of wrapping to a negative number. The double and the text keep the full
        // value.
        QTest::newRow("beyond int clamps") << QByteArray("3000000000") << intMax << 3e9 << true << "3000000000";
        QTest::newRow("huge number clamps") << QByteArray("1e30") << intMax << 1e30 << true << "1e+30";
        QTest::newRow("huge text clamps") << QByteArray("\"99999999999999999999999\"") << intMax << 1e23 << true
                                          << "99999999999999999999999";
        // Beyond 64 bits: read as the double it is near, as Qt's parser reads it.
        QTest::newRow("huge integer literal") << QByteArray("123456789012345678901234") << intMax << 1.2345678901234568e23
                                              << true << "1.23456789012346e+23";
    }

    // A number in a text reads to the very double the standard parser gives, however
    // it is written (plain decimals take a shorter way).
    void numbersInTextsReadExactly()
    {
        // The list mixes short decimals with inputs that strain a shortcut. 9007199254740993 is
        // 2^53 + 1, which no double can hold, so it must round to 9007199254740992. "1.2.3" ends
        // at the second point and reads as 1.2, and "." and "-" hold no number.
        const QList<QByteArray> texts{"172.5", "65", "0.1", "-0.0", "-.5", "5.", "007.25", "0.30000000000000004",
                                      "123456789012345", "1234567890123456", "9007199254740993", "3.14159265358979",
                                      ".", "-", "1.2.3", "1e3", "2.5e-3", "-12.75kg", "99999999999999.9"};
        for (const QByteArray &text : texts) {
            const char *p = text.constData();
            const char *last = p;
            // Collects the characters that can belong to a number; from_chars stops sooner by
            // itself where they no longer form one.
            while (last < text.constEnd() && ((*last >= '0' && *last <= '9') || *last == '-' || *last == '.' || *last == 'e'))
                ++last;
            // from_chars leaves its result untouched when it finds no number, so this start value
            // is what "." and "-" are expected to read as.
            double expected = 0;
            std::from_chars(p, last, expected);
            const ReplyValue value = ReplyValue::fromJson(QJsonValue(QString::fromLatin1(text)));
            const double read = doubleValueOf(value);
            // The bytes are compared because == takes -0.0 and 0.0 for equal, which would let a
            // lost sign pass.
            QVERIFY2(std::memcmp(&read, &expected, sizeof read) == 0, text.constData());
        }
    }

    void lenientNumbers()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, asInt);
        QFETCH(double, asDouble);
        QFETCH(bool, asBool);
        QFETCH(QString, asText);
        // A reply's value and the same value in Qt's types read alike.
        const std::optional<ReplyValue> reply = ReplyValue::parse("[" + value + "]");
        QVERIFY(reply);
        const ReplyValue r = reply->at(0);
        QCOMPARE(intValueOf(r), asInt);
        // QCOMPARE allows doubles a tiny relative difference, so this does not prove the last
        // digit; numbersInTextsReadExactly() does that for texts.
        QCOMPARE(doubleValueOf(r), asDouble);
        QCOMPARE(boolValueOf(r), asBool);
        QCOMPARE(textValueOf(r), asText);
        QCOMPARE(textValueOf(r).isNull(), asText.isNull());
        const QJsonValue q = QJsonDocument::fromJson("[" + value + "]").array().at(0);
        QCOMPARE(intValueOf(q), asInt);
        QCOMPARE(doubleValueOf(q), asDouble);
        QCOMPARE(boolValueOf(q), asBool);
        QCOMPARE(textValueOf(q), asText);
    }
};

KORVANE_TEST_GUILESS_MAIN(TestResponseState)
#include "tst_responsestate.moc"
