/*
 * Checks how reply values and texts become integers and decimals within given bounds, and that
 * whatever doesn't fit gives an empty optional instead of a zero or a clamped number. JSON
 * snippets pass through member, which makes each one a value of a parsed reply. Decimal texts are
 * also compared bit for bit with std::from_chars, first on chosen edge cases and then on 200000
 * generated ones. The last test feeds good and bad figures to RefusedFigures and expects one
 * summary line when it goes out of scope.
 */
#include "shell/client/replyfigure.h"
#include "support/testmain.h"

#include <QRegularExpression>
#include <QTest>

#include <bit>
#include <charconv>
#include <limits>
#include <random>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

// The member of {"v": ...} written as @p json.
ReplyValue member(const QByteArray &json)
{
    // A snippet that fails to parse falls back to a default ReplyValue. integerFigures therefore
    // checks isUndefined first, so that a broken snippet can't pass for a refused figure.
    return ReplyValue::parse("{\"v\":" + json + '}').value_or(ReplyValue())["v"_L1];
}

// Kept as qint64 because a table column takes only its exact type, and so that one past it can
// still be written.
constexpr qint64 kIntMax = std::numeric_limits<int>::max();

// A decimal text as the standard library reads it, its sign and blanks as a figure has them.
std::optional<double> standardReading(const std::string &text)
{
    std::string trimmed = QByteArray::fromStdString(text).trimmed().toStdString();
    // from_chars takes a leading minus but not a plus, so "+4.25" has to become "4.25" first.
    if (!trimmed.empty() && trimmed.front() == '+')
        trimmed.erase(0, 1);
    double v = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), v);
    // from_chars stops quietly at the first character it can't use: "1.2.3" would read as 1.2
    // without the check on the end.
    if (error != std::errc() || end != trimmed.data() + trimmed.size())
        return std::nullopt;
    return v;
}

// Whether a figure is the very double expected, its sign of zero included.
bool sameDouble(std::optional<double> a, std::optional<double> b)
{
    // Two empty optionals are equal. The bits are compared because 0.0 == -0.0 holds, which would
    // hide a lost sign in "-0".
    return a.has_value() == b.has_value() && (!a || std::bit_cast<quint64>(*a) == std::bit_cast<quint64>(*b));
}

} // namespace

class tst_ReplyFigure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Integers of the ranges screens use: a balance (0 to int), a signed entry (int), steps.
    void integerFigures_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("min");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<std::optional<qint64>>("expected");

        using F = std::optional<qint64>;
        const F none;
        QTest::newRow("number") << "150"_ba << 0LL << kIntMax << F(150);
        QTest::newRow("text of digits") << "\"150\""_ba << 0LL << kIntMax << F(150);
        QTest::newRow("text with blanks and sign") << "\" +7 \""_ba << 0LL << kIntMax << F(7);
        QTest::newRow("negative text, signed range") << "\"-5\""_ba << -kIntMax << kIntMax << F(-5);
        QTest::newRow("whole double") << "150.0"_ba << 0LL << kIntMax << F(150);
        QTest::newRow("exponent number of a whole value") << "1e3"_ba << 0LL << kIntMax << F(1000);
        // Both bounds belong to the range: 2147483647 passes here, and 2147483648 is refused two
        // rows below.
        QTest::newRow("bounds are inside") << "2147483647"_ba << 0LL << kIntMax << F(kIntMax);
        QTest::newRow("negative balance") << "-999"_ba << 0LL << kIntMax << none;
        QTest::newRow("past int") << "2147483648"_ba << 0LL << kIntMax << none;
        QTest::newRow("past 64 bits, number") << "1e300"_ba << 0LL << kIntMax << none;
        // This is 2^64 - 1, which no qint64 holds; it must be refused, not wrapped round to a
        // negative number.
        QTest::newRow("past 64 bits, unsigned") << "18446744073709551615"_ba << 0LL << kIntMax << none;
        QTest::newRow("past 64 bits, text") << "\"99999999999999999999\""_ba << 0LL << kIntMax << none;
        QTest::newRow("fraction") << "2.5"_ba << 0LL << kIntMax << none;
        QTest::newRow("letters") << "\"abc\""_ba << 0LL << kIntMax << none;
        // A text counts as a whole or not at all, so this must not read as 12.
        QTest::newRow("leading digits then letters") << "\"12abc\""_ba << 0LL << kIntMax << none;
        // The bare number 1e3 reads as 1000 above, but a text may hold only digits, a sign and
        // blanks around them.
        QTest::newRow("exponent text") << "\"1e3\""_ba << 0LL << kIntMax << none;
        QTest::newRow("text of a fraction") << "\"2.5\""_ba << 0LL << kIntMax << none;
        QTest::newRow("lone sign") << "\"+\""_ba << 0LL << kIntMax << none;
        QTest::newRow("two signs") << "\"--5\""_ba << -kIntMax << kIntMax << none;
        QTest::newRow("plus then minus") << "\"+-5\""_ba << -kIntMax << kIntMax << none;
        QTest::newRow("empty text") << "\"\""_ba << 0LL << kIntMax << none;
        QTest::newRow("full-width digits") << "\"１２\""_ba << 0LL << kIntMax << none;
        // The upper bound is the widest possible here, so the refusal doesn't come from the limit
        // of int.
        QTest::newRow("digits past the length a figure has") << '"' + QByteArray(41, '1') + '"' << 0LL
                                                              << std::numeric_limits<qint64>::max() << none;
        QTest::newRow("null") << "null"_ba << 0LL << kIntMax << none;
        QTest::newRow("bool") << "true"_ba << 0LL << kIntMax << none;
        QTest::newRow("list") << "[5]"_ba << 0LL << kIntMax << none;
        QTest::newRow("object") << "{\"a\":5}"_ba << 0LL << kIntMax << none;
    }
    void integerFigures()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, min);
        QFETCH(qint64, max);
        QFETCH(std::optional<qint64>, expected);
        const ReplyValue value = member(json);
        QVERIFY(!value.isUndefined());
        QCOMPARE(integerFigure(value, min, max), expected);
        // A record that keeps the reply's text reads the same.
        if (value.isString())
            QCOMPARE(integerFigure(QStringView(value.toString()), min, max), expected);
    }

    void decimalFigures_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<double>>("expected");

        using F = std::optional<double>;
        const F none;
        QTest::newRow("number") << "8.8"_ba << F(8.8);
        QTest::newRow("integer") << "12"_ba << F(12);
        QTest::newRow("text") << "\"172.5\""_ba << F(172.5);
        QTest::newRow("text of an integer") << "\"-3\""_ba << F(-3);
        // decimalFigures reads every row with the range -100 to 1e6, so this number and the next
        // are well formed but out of bounds.
        QTest::newRow("past the range") << "1e20"_ba << none;
        QTest::newRow("below the range") << "-12345"_ba << none;
        QTest::newRow("exponent text") << "\"1e3\""_ba << none;
        // A point in a text needs digits on both sides, so "5." and ".5" are refused although many
        // parsers take them.
        QTest::newRow("point without digits") << "\"5.\""_ba << none;
        QTest::newRow("point without digits before it") << "\".5\""_ba << none;
        QTest::newRow("two points") << "\"1.2.3\""_ba << none;
        QTest::newRow("not a number") << "\"nan\""_ba << none;
        // About a million nines, to show that a text of this length is refused like other unfit
        // ones.
        QTest::newRow("huge text") << '"' + QByteArray(1 << 20, '9') + '"' << none;
        QTest::newRow("bool") << "false"_ba << none;
    }
    void decimalFigures()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<double>, expected);
        QCOMPARE(decimalFigure(member(json), -100.0, 1e6), expected);
    }

    // A decimal text reads as the very double the standard library reads from it: short ones
    // and long ones, every place of the point, signs, zeros, blanks.
    void decimalTextsReadAsTheStandardReadsThem_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Several of these need correct rounding. 9007199254740993 is 2^53 + 1, halfway between
        // two doubles, and goes to the even one, 9007199254740992; likewise 4503599627370497.5
        // goes to 4503599627370498. The texts of 15 and 16 digits lie on either side of the length
        // up to which a double keeps every decimal digit.
        for (const char *text : {"0", "-0", "-0.0", "0.1", "0.2", "0.3", "172.5", "65.55", " 65.5 ", "+4.25", "0012.50",
                                 "123456789012345", "1234567890123456", "99999999999999.9", "9999999999999999",
                                 "0.000000000000001", "0.0000000000000001", "1.7976931348623157", "0.30000000000000004",
                                 "4503599627370497.5", "9007199254740993", "-172.55", "8.589973e9"})
            QTest::addRow("%s", text) << QByteArray(text);
    }
    void decimalTextsReadAsTheStandardReadsThem()
    {
        QFETCH(QByteArray, text);
        // Bounds this wide leave only the form of the text as a reason for refusal.
        const auto read = decimalFigure(QUtf8StringView(text), -1e300, 1e300);
        // from_chars would accept an exponent, but a decimal text may not have one, so here the
        // expected result is empty.
        const auto expected = text.contains('e') ? std::nullopt : standardReading(text.toStdString());
        QVERIFY2(sameDouble(read, expected), text.constData());
    }
    // The same over many texts of up to 17 digits, the point anywhere.
    void manyDecimalTextsReadAsTheStandardReadsThem()
    {
        // A fixed seed gives the same texts on each run, so a failure can be repeated.
        std::mt19937_64 random(85);
        for (int i = 0; i < 200000; ++i) {
            const int digits = 1 + int(random() % 17);
            std::string text = random() % 4 == 0 ? "-" : "";
            for (int d = 0; d < digits; ++d)
                text += char('0' + random() % 10);
            // Here point counts the digits after the decimal point, and 0 or all of them means no
            // point is written. Counting from the end keeps a minus sign out of the sum: with
            // point 2, "-12345" becomes "-123.45".
            if (const int point = int(random() % (digits + 1)); point > 0 && point < digits)
                text.insert(text.size() - std::size_t(point), 1, '.');
            const auto read = decimalFigure(QUtf8StringView(text.data(), qsizetype(text.size())), -1e300, 1e300);
            // Checked by hand so that only a mismatch is reported, with the text that caused it.
            if (!sameDouble(read, standardReading(text)))
                QFAIL(text.c_str());
        }
    }

    // Refusals of one reply make one line, naming the first refused field and the shape of
    // its value, never a long value itself.
    void refusalsOfAReplyLogOnce()
    {
        {
            // The inner scope matters: the summary is logged when refused is destroyed at its
            // closing brace, so the expected message has to be announced before that.
            RefusedFigures refused("score_record"_L1);
            QCOMPARE(refused.integer("score"_L1, member("7"_ba), 0, 10), std::optional<qint64>(7));
            // The first refusal, so the summary names score and gives the text's length in place
            // of its 100000 characters.
            QVERIFY(!refused.integer("score"_L1, member('"' + QByteArray(100000, 'x') + '"'), 0, 10));
            QVERIFY(!refused.integer("record_time"_L1, u"abc", 0, 10));
            QVERIFY(!refused.decimal("pace"_L1, ReplyValue(), 0, 10));
            // Four figures were asked for, but the accepted 7 isn't counted.
            QCOMPARE(refused.count(), 3);
            QTest::ignoreMessage(QtWarningMsg,
                                 "score_record reply: 3 figure(s) refused, the first score being a text of 100000 bytes");
        }
        // From here on a warning fails the test, which proves that an object without refusals logs
        // nothing when it is destroyed.
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        {
            RefusedFigures none("answer"_L1);
            QVERIFY(none.integer("score"_L1, member("3"_ba), 0, 10));
        }
    }
};

KORVANE_TEST_APPLESS_MAIN(tst_ReplyFigure)
#include "tst_replyfigure.moc"
