/*
 * Checks string helpers for hashing, form encoding, substring search and a length measure in which
 * a Chinese character weighs twice a letter. Each slot ending in _data fills a table, and Qt Test
 * runs the slot of the same name once per row. Texts mix ASCII, Chinese and emoji because some
 * helpers work on UTF-8 bytes and others on UTF-16 units. The tests share no state, so their order
 * does not matter.
 */
#include "shell/foundation/stringextensions.h"
#include "support/testmain.h"

#include <QTest>

class TestStringExtensions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void md5_data()
    {
        // Column names and types must match the QFETCH lines in md5(); a mismatch fails at run
        // time, not when compiling.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        // Expected digests made with: printf '%s' TEXT | md5sum
        QTest::newRow("digits") << "123456" << "e10adc3949ba59abbe56e057f20f883e";
        QTest::newRow("one letter") << "a" << "0cc175b9c0f1b6a831c399e269772661";
        QTest::newRow("mixed case") << "abc123XYZ" << "661393b2f9742babe661e168837d7e71";
        QTest::newRow("chinese, utf-8 bytes") << QStringLiteral("密码") << "a8105204604a0b11e916f3879aae3b0b";
        QTest::newRow("emoji, utf-8 bytes") << QStringLiteral("😀") << "2a02eac39d716a70ecf37579185927b6";
        // The digest stops at an embedded zero, like the C string it was taken from.
        QTest::newRow("embedded zero") << QString::fromUtf8("ab\0cd", 5) << "187ef4436122d1cc2f40dc2b92f0eba0";
        QTest::newRow("empty gives nothing") << "" << QString();
    }
    void md5()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        const QString got = MD5String(text);
        QCOMPARE(got, digest);
        // QString's == treats null and empty as equal, so the comparison above cannot tell them
        // apart. This line demands a null result for empty text.
        QCOMPARE(got.isNull(), digest.isNull());
    }

    void urlEncoded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("unreserved stay") << "AZaz09-._~" << "AZaz09-._~";
        // A space becomes a plus, as in HTML forms, so a real plus has to become %2B, as in the
        // next row.
        QTest::newRow("space and ampersand") << "a b&c" << "a+b%26c";
        QTest::newRow("form delimiters") << "+=&%/?#" << "%2B%3D%26%25%2F%3F%23";
        QTest::newRow("chinese as utf-8 bytes") << QStringLiteral("一") << "%E4%B8%80";
        QTest::newRow("emoji as four bytes") << QStringLiteral("😀") << "%F0%9F%98%80";
        QTest::newRow("line end") << "a\r\nb" << "a%0D%0Ab";
        QTest::newRow("empty") << "" << "";
    }
    void urlEncoded()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(URLEncodedString(text), encoded);
    }

    void contains()
    {
        QVERIFY(isContainsString(QStringLiteral("http://a/b.png"), QStringLiteral("http")));
        QVERIFY(!isContainsString(QStringLiteral("uploads/b.png"), QStringLiteral("http")));
        // QString::contains finds an empty text in any string; this helper has to answer no
        // instead.
        QVERIFY(!isContainsString(QStringLiteral("abc"), QString()));
        QVERIFY(!isContainsString(QString(), QStringLiteral("a")));
    }

    void weightedLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("chinese");
        // Letters weigh half and the sum is rounded up: three letters make 1.5, so 2. White space
        // weighs nothing.
        QTest::newRow("three letters") << "abc" << 2 << false;
        QTest::newRow("three chinese") << QStringLiteral("汉字们") << 3 << true;
        QTest::newRow("three spaces") << "   " << 0 << false;
        QTest::newRow("tab only") << "\t" << 0 << false;
        // 0.5 for the letter, 0 for the space and 1 for the character make 1.5, so 2.
        QTest::newRow("letter space chinese") << QStringLiteral("a 汉") << 2 << true;
        QTest::newRow("letter then chinese") << QStringLiteral("a汉") << 2 << true;
        // The emoji is a surrogate pair, and each of its two units weighs 1. It also counts as
        // Chinese here.
        QTest::newRow("emoji is two wide units") << QStringLiteral("😀") << 2 << true;
        QTest::newRow("empty") << "" << 0 << false;
    }
    void weightedLength()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(bool, chinese);
        QCOMPARE(lengthForChineseCharacter(text), length);
        QCOMPARE(hasChineseCharacter(text), chinese);
    }

    void truncate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("limit");
        QTest::addColumn<QString>("expected");
        // Two letters weigh exactly 1, so both fit; a third would bring the length to 2.
        QTest::newRow("letters to 1") << "abc" << 1u << "ab";
        QTest::newRow("chinese to 2") << QStringLiteral("汉字们") << 2u << QStringLiteral("汉字");
        QTest::newRow("fits unchanged") << QStringLiteral("a汉") << 5u << QStringLiteral("a汉");
        QTest::newRow("limit 0") << "abc" << 0u << "";
        // The limit falls between the two halves of the emoji: the whole emoji goes.
        QTest::newRow("emoji never split") << QStringLiteral("汉😀") << 2u << QStringLiteral("汉");
        // 1 for the character and 2 for the emoji make 3, which just fits.
        QTest::newRow("emoji fits") << QStringLiteral("汉😀") << 3u << QStringLiteral("汉😀");
    }
    void truncate()
    {
        QFETCH(QString, text);
        QFETCH(uint, limit);
        QFETCH(QString, expected);
        QCOMPARE(stringByTruncateTailForChineseCharacterToLength(text, limit), expected);
    }
};

KORVANE_TEST_GUILESS_MAIN(TestStringExtensions)
#include "tst_stringextensions.moc"
