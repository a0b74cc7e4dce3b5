/*
 * Pins the conversion between numbers and the two IEEE 11073 formats: SFLOAT, with a 4-bit
 * exponent over a 12-bit mantissa, and FLOAT, with an 8-bit exponent over a 24-bit mantissa. Both
 * mean mantissa times a power of ten. Several readers exist because they differ in mantissa sign
 * and precision, and two families of encoders exist because one picks the exponent itself while
 * the other is given it. Swapping one for another changes results, and the rows show where.
 */
#include "blelib/codec/ieee11073.h"
#include "support/testmain.h"

#include <QObject>
#include <QTest>

#include <cmath>

class TestIeee11073 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Two results are expected for one raw value because the decoders part ways once the
    // mantissa's top bit is set: 0xFFFF is -1 x 0.1 in one and 4095 x 0.1 in the other.
    void decodeSFloat_data()
    {
        QTest::addColumn<quint16>("raw");
        QTest::addColumn<double>("signedMantissa");
        QTest::addColumn<double>("unsignedMantissa");
        QTest::newRow("worked example: exercise amount 6.5") << quint16(0xF041) << 6.5 << 6.5;
        QTest::newRow("worked example: all ones") << quint16(0xFFFF) << -0.1 << 409.5;
        QTest::newRow("worked example: smallest exponent") << quint16(0x8001) << 1e-8 << 1e-8;
        // The decoders do not single out reserved codes, so a caller gets an ordinary 2047 and no
        // sign that the value was special.
        QTest::newRow("worked example: NaN bits read as a number") << quint16(0x07FF) << 2047.0 << 2047.0;
        QTest::newRow("worked example: NRes bits read as a number") << quint16(0x0800) << -2048.0 << 2048.0;
        QTest::newRow("largest exponent") << quint16(0x7001) << 1e7 << 1e7;
        QTest::newRow("height 1.75 m") << quint16(0xE0AF) << 1.75 << 1.75;
    }
    void decodeSFloat()
    {
        QFETCH(quint16, raw);
        QFETCH(double, signedMantissa);
        QFETCH(double, unsignedMantissa);
        QCOMPARE(Ieee11073::decodeSFloat(raw), signedMantissa);
        QCOMPARE(Ieee11073::decodeSFloatUnsignedMantissa(raw), unsignedMantissa);
    }

    void decodeFloat_data()
    {
        QTest::addColumn<quint32>("raw");
        QTest::addColumn<double>("value");
        // Mantissa 0x0002BD is 701 and exponent 0xFF is -1.
        QTest::newRow("worked example: 70.1 (bytes BD 02 00 FF)") << quint32(0xFF0002BD) << 70.1;
        QTest::newRow("worked example: largest mantissa (FF FF 7F 00)") << quint32(0x007FFFFF) << 8388607.0;
        QTest::newRow("worked example: calories 123.45 (39 30 00 FE)") << quint32(0xFE003039) << 123.45;
        QTest::newRow("negative mantissa") << quint32(0x00FFFFFF) << -1.0;
        // 1e127 is beyond the range of float, so this decoder needs double.
        QTest::newRow("largest exponent") << quint32(0x7F000001) << 1e127;
    }
    void decodeFloat()
    {
        QFETCH(quint32, raw);
        QFETCH(double, value);
        QCOMPARE(Ieee11073::decodeFloat(raw), value);
    }

    void singlePrecisionReaders()
    {
        QCOMPARE(Ieee11073::decodeSFloatSingle(0xF041), 6.5f);
        QCOMPARE(Ieee11073::decodeSFloatSingle(0xFFFF), 409.5f);
        QCOMPARE(Ieee11073::decodeFloatSingle(0xFE003039), 123.45f);
        // The single-precision reader takes the mantissa as unsigned, while decodeFloat reads the
        // same raw value as -1.
        QCOMPARE(Ieee11073::decodeFloatSingle(0x00FFFFFF), 16777215.0f);
    }

    void encodeFloat_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<quint32>("raw");
        QTest::newRow("worked example: 65.5 is 655e-1 (8F 02 00 FF)") << 65.5 << quint32(0xFF00028F);
        QTest::newRow("worked example: negative gives 0") << -3.0 << quint32(0);
        // The number exceeds the largest mantissa, 8388607, so one digit moves into the exponent
        // and 1234567.8 rounds up to 1234568, or 0x12D688.
        QTest::newRow("worked example: 12345678 is 1234568e1") << 12345678.0 << quint32(0x0112D688);
        QTest::newRow("zero") << 0.0 << quint32(0);
        // Trailing zeros go into the exponent: mantissa 1, exponent 4.
        QTest::newRow("step target 10000") << 10000.0 << quint32(0x04000001);
        // This does not survive a round trip, since decodeFloat reads 0x007FFFFF as 8388607.
        QTest::newRow("NaN") << std::nan("") << quint32(0x007FFFFF);
        QTest::newRow("infinity") << HUGE_VAL << quint32(0x007FFFFE);
    }
    void encodeFloat()
    {
        QFETCH(double, value);
        QFETCH(quint32, raw);
        QCOMPARE(Ieee11073::encodeFloat(value), raw);
    }

    void encodeSFloat_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<quint16>("raw");
        QTest::newRow("worked example: 1.75 is 175e-2 (AF E0)") << 1.75 << quint16(0xE0AF);
        // 2046 is 0x7FE, the bits used for +INFINITY, so the value is rounded to 205 x 10 and
        // reads back as 2050.
        QTest::newRow("worked example: 2046 is 205e1") << 2046.0 << quint16(0x10CD);
        // The smallest exponent is -8, which leaves a mantissa of 0.1 that rounds to 0.
        QTest::newRow("worked example: 1e-9 underflows to 0") << 0.000000001 << quint16(0);
        QTest::newRow("2045 stays whole") << 2045.0 << quint16(0x07FD);
        QTest::newRow("1e20 overflows to +INFINITY") << 1e20 << quint16(0x07FE);
        QTest::newRow("negative gives 0") << -1.5 << quint16(0);
    }
    void encodeSFloat()
    {
        QFETCH(double, value);
        QFETCH(quint16, raw);
        QCOMPARE(Ieee11073::encodeSFloat(value), raw);
    }

    void encodersRoundTripThroughTheDecoders_data()
    {
        QTest::addColumn<double>("value");
        // These values fit a mantissa of at most 2045 without losing digits, as 172.5 does with
        // 1725 and exponent -1.
        for (double v : {0.0, 0.5, 1.75, 65.5, 70.1, 172.5, 2045.0, 99.9})
            QTest::newRow(qPrintable(QString::number(v))) << v;
    }
    void encodersRoundTripThroughTheDecoders()
    {
        QFETCH(double, value);
        // Both sides are narrowed to float, so the test asks for single-precision agreement and
        // not for an identical double.
        QCOMPARE(float(Ieee11073::decodeFloat(Ieee11073::encodeFloat(value))), float(value));
        QCOMPARE(float(Ieee11073::decodeSFloat(Ieee11073::encodeSFloat(value))), float(value));
    }

    void fixedExponentEncoders()
    {
        // Mantissa truncated after scaling in single precision.
        QCOMPARE(Ieee11073::encodeSFloatFixed(12.34f, -1), quint16(0xF07B));
        // 1.75 x 100 is 175, or 0x0AF, and exponent -2 is nibble E.
        QCOMPARE(Ieee11073::encodeSFloatFixed(1.75f, -2), quint16(0xE0AF));
        QCOMPARE(Ieee11073::encodeFloatFixed(1.5f, -2), quint32(0xFE000096));
        // Step by step (the scale's height) and at once (the big-endian field writer)
        // round apart: 1.28 x 10 x 10 is 127.99..., 1.28 x 100 is 128.
        QCOMPARE(Ieee11073::encodeSFloatFixed(1.28f, -2), quint16(0xE07F));
        QCOMPARE(Ieee11073::encodeFloatFixed(1.28f, -2), quint32(0xFE000080));
        // The mantissa becomes 0xFFF and the exponent stays at -2, so the unsigned reader would
        // see 40.95.
        QCOMPARE(Ieee11073::encodeSFloatFixed(1e30f, -2), quint16(0xEFFF)); // clamped, never UB
    }
};

KORVANE_TEST_APPLESS_MAIN(TestIeee11073)
#include "tst_ieee11073.moc"
