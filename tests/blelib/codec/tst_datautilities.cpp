/*
 * Pins how values are read from and written to byte arrays in a set of integer, text and IEEE
 * 11073 formats. parserData takes the format either as a number code, giving a number, or as a
 * name, giving a QVariant. The numeric reader answers 0 for a code or offset it cannot serve,
 * while the writer parserObject2Data answers with an empty optional. The round trip ties the two
 * together, so a change of byte order or scaling on one side has to be matched on the other.
 */
#include "blelib/codec/datautilities.h"
#include "support/testmain.h"

#include <QObject>
#include <QTest>

class TestDataUtilities : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The codes in these rows are 0 uint8, 1 text, 2 to 5 little-endian uint16, uint24, uint32 and
    // uint40, 6 signed byte, 7 and 8 little-endian SFLOAT and FLOAT, 9 and 10 the same two
    // big-endian, and 11 to 13 big-endian uint32, uint24 and uint16.
    void numericReader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("offset");
        QTest::addColumn<double>("value");
        const QByteArray abc = QByteArray::fromHex("001234");
        // From offset 1 the bytes are 12 34: 0x1234 is 4660, and low byte first 0x3412 is 13330.
        // From offset 2 the second byte is absent, so the result is 0 rather than a partial value.
        QTest::newRow("worked example: big-endian uint16") << abc << 13 << 1 << 4660.0;
        QTest::newRow("worked example: little-endian uint16") << abc << 2 << 1 << 13330.0;
        QTest::newRow("worked example: big-endian past the end") << abc << 13 << 2 << 0.0;
        QTest::newRow("worked example: little-endian past the end") << abc << 2 << 2 << 0.0;
        // The top nibble F is exponent -1 and 0x041 is 65, which gives 6.5.
        QTest::newRow("worked example: big-endian SFLOAT 6.5") << QByteArray::fromHex("f041") << 9 << 0 << 6.5;
        // The expected value divides by 10 eight times in float to round as the reader does; a
        // double 1e-8 would fall outside QCOMPARE's tolerance.
        QTest::newRow("worked example: big-endian SFLOAT 1e-8") << QByteArray::fromHex("8001") << 9 << 0
                                                                 << double(1.0f / 10 / 10 / 10 / 10 / 10 / 10 / 10 / 10);
        // Bytes 39 30 00 FE hold mantissa 0x003039, which is 12345, and exponent 0xFE, which is
        // -2.
        QTest::newRow("worked example: FLOAT at offset 3") << QByteArray::fromHex("0000aa393000fe") << 8 << 3
                                                           << double(123.45f);
        // Mantissa 0xFFF counts as 4095 here, not as -1.
        QTest::newRow("little-endian SFLOAT, unsigned mantissa") << QByteArray::fromHex("ffff") << 7 << 0 << double(409.5f);
        QTest::newRow("big-endian FLOAT") << QByteArray::fromHex("fe003039") << 10 << 0 << double(123.45f);
        QTest::newRow("uint8") << abc << 0 << 2 << 52.0;
        QTest::newRow("uint24") << QByteArray::fromHex("010203") << 3 << 0 << 197121.0;
        QTest::newRow("uint24 big-endian") << QByteArray::fromHex("010203") << 12 << 0 << 66051.0;
        QTest::newRow("uint32 keeps values above 2^31") << QByteArray::fromHex("ffffffff") << 4 << 0 << 4294967295.0;
        QTest::newRow("uint32 big-endian") << QByteArray::fromHex("00000102") << 11 << 0 << 258.0;
        QTest::newRow("uint40 keeps all five bytes") << QByteArray::fromHex("0000000001") << 5 << 0 << 4294967296.0;
        QTest::newRow("signed byte") << QByteArray::fromHex("ff") << 6 << 0 << -1.0;
        QTest::newRow("text code reads nothing") << abc << 1 << 0 << 0.0;
        QTest::newRow("unknown code") << abc << 14 << 0 << 0.0;
        QTest::newRow("negative code") << abc << -1 << 0 << 0.0;
        QTest::newRow("negative offset") << abc << 0 << -1 << 0.0;
        QTest::newRow("empty bytes") << QByteArray() << 4 << 0 << 0.0;
    }
    void numericReader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        QFETCH(int, offset);
        QFETCH(double, value);
        QCOMPARE(DataUtilities::parserData(bytes, code, offset), value);
    }

    void namedReader()
    {
        const QByteArray bytes = QByteArray::fromHex("41424305");
        QCOMPARE(DataUtilities::parserData(bytes, QStringLiteral("utf8s"), 1).toString(), QStringLiteral("BC\x05"));
        // An offset equal to the length still yields text, though empty.
        QCOMPARE(DataUtilities::parserData(bytes, QStringLiteral("utf8s"), 4).toString(), QString());
        QVERIFY(!DataUtilities::parserData(bytes, QStringLiteral("utf8s"), 5).isValid()); // past the end
        QCOMPARE(DataUtilities::parserData(bytes, QStringLiteral("8bit"), 3).toString(), QStringLiteral("00000101"));
        // The low byte comes first, so 41 42 becomes 0x4241 and its bits are printed from the
        // highest down.
        QCOMPARE(DataUtilities::parserData(bytes, QStringLiteral("16bit"), 0).toString(),
                 QStringLiteral("0100001001000001"));
        QCOMPARE(DataUtilities::parserData(bytes, QStringLiteral("uint16"), 0).toFloat(), 16961.0f);
        QCOMPARE(DataUtilities::parserData(bytes, QStringLiteral("uint32"), 2).toFloat(), 0.0f); // does not fit
        // An unknown name ends as 0 here; toInt() does not tell an invalid QVariant from a stored
        // zero.
        QCOMPARE(DataUtilities::parserData(bytes, QStringLiteral("double"), 0).toInt(), 0);
    }

    void formatSizes_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("size");
        QTest::newRow("uint8") << QStringLiteral("uint8") << 1;
        QTest::newRow("8bit") << QStringLiteral("8bit") << 1;
        QTest::newRow("16bit") << QStringLiteral("16bit") << 2;
        QTest::newRow("SFLOAT") << QStringLiteral("SFLOAT") << 2;
        QTest::newRow("uint24") << QStringLiteral("uint24") << 3;
        QTest::newRow("FLOAT") << QStringLiteral("FLOAT") << 4;
        QTest::newRow("uint40") << QStringLiteral("uint40") << 5;
        // The size depends on the data for this format: 11 bytes halved and rounded down give 5.
        QTest::newRow("utf8s: half the data") << QStringLiteral("utf8s") << 5;
        // Names are matched with their case, so sfloat is not taken for SFLOAT.
        QTest::newRow("worked example: unknown name") << QStringLiteral("sfloat") << 0;
    }
    void formatSizes()
    {
        QFETCH(QString, format);
        QFETCH(int, size);
        QCOMPARE(DataUtilities::sizeOfFormatWithFormatString(format, QByteArray(11, 'x')), size);
    }

    void writer_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("bytes");
        // 12.34 x 10 is cut to 123, or 0x07B, under exponent nibble F. Low byte first that is 7B
        // F0, and the second decimal is lost.
        QTest::newRow("worked example: SFLOAT 12.34") << QVariant(12.34) << 7 << QByteArray::fromHex("7bf0");
        QTest::newRow("worked example: big-endian FLOAT 1.5") << QVariant(1.5) << 10 << QByteArray::fromHex("fe000096");
        QTest::newRow("big-endian FLOAT scales by 100 at once") << QVariant(1.28) << 10 << QByteArray::fromHex("fe000080");
        QTest::newRow("worked example: big-endian uint16 258") << QVariant(258) << 13 << QByteArray::fromHex("0102");
        // Bits above the field are dropped, so 0x1FF leaves FF.
        QTest::newRow("uint8") << QVariant(0x1ff) << 0 << QByteArray::fromHex("ff");
        QTest::newRow("uint16") << QVariant(258) << 2 << QByteArray::fromHex("0201");
        QTest::newRow("uint24") << QVariant(0x010203) << 3 << QByteArray::fromHex("030201");
        QTest::newRow("uint32") << QVariant(0x01020304) << 4 << QByteArray::fromHex("04030201");
        QTest::newRow("uint40") << QVariant(qint64(0x0102030405)) << 5 << QByteArray::fromHex("0504030201");
        QTest::newRow("uint32 big-endian") << QVariant(0x01020304) << 11 << QByteArray::fromHex("01020304");
        QTest::newRow("uint24 big-endian") << QVariant(0x010203) << 12 << QByteArray::fromHex("010203");
        QTest::newRow("FLOAT keeps decimals") << QVariant(65.5) << 8 << QByteArray::fromHex("8f0200ff");
        QTest::newRow("text") << QVariant(QStringLiteral("AB")) << 1 << QByteArray("AB");
    }
    void writer()
    {
        QFETCH(QVariant, value);
        QFETCH(int, code);
        QFETCH(QByteArray, bytes);
        const std::optional<QByteArray> written = DataUtilities::parserObject2Data(value, code);
        // A failed QVERIFY returns from the test, so an empty optional is not dereferenced below.
        QVERIFY(written);
        QCOMPARE(written->toHex(), bytes.toHex());
    }

    void writerRefuses()
    {
        QVERIFY(!DataUtilities::parserObject2Data(QVariant(), 0));
        // Codes 6 and 9 have a reader but no writer, and the refusal must stay distinguishable
        // from written zero bytes.
        QVERIFY(!DataUtilities::parserObject2Data(QVariant(1), 6));
        QVERIFY(!DataUtilities::parserObject2Data(QVariant(1), 9));
        QVERIFY(!DataUtilities::parserObject2Data(QVariant(1), 14));
        QVERIFY(!DataUtilities::parserObject2Data(QVariant(QStringLiteral("步")), 1));
    }

    // Text has no number to compare and codes 6 and 9 cannot be written, so these three codes have
    // no row.
    void writerAndReaderRoundTrip_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("value");
        QTest::newRow("uint8") << 0 << 200.0;
        QTest::newRow("uint16") << 2 << 65535.0;
        QTest::newRow("uint24") << 3 << 16777215.0;
        QTest::newRow("uint32") << 4 << 4000000000.0;
        QTest::newRow("uint40") << 5 << 1099511627775.0;
        QTest::newRow("SFLOAT") << 7 << double(172.5f);
        // The reader works in single precision, so the expected value is 70.1f widened to double;
        // plain 70.1 would miss the tolerance.
        QTest::newRow("FLOAT") << 8 << double(70.1f);
        QTest::newRow("big-endian FLOAT") << 10 << double(1.5f);
        QTest::newRow("uint32 big-endian") << 11 << 4000000000.0;
        QTest::newRow("uint24 big-endian") << 12 << 16777215.0;
        QTest::newRow("uint16 big-endian") << 13 << 65535.0;
    }
    void writerAndReaderRoundTrip()
    {
        QFETCH(int, code);
        QFETCH(double, value);
        const std::optional<QByteArray> written = DataUtilities::parserObject2Data(value, code);
        QVERIFY(written);
        QCOMPARE(DataUtilities::parserData(*written, code, 0), value);
    }
};

KORVANE_TEST_APPLESS_MAIN(TestDataUtilities)
#include "tst_datautilities.moc"
