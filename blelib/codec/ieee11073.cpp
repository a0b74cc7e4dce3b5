/*
 * Splits SFLOAT and FLOAT words into mantissa and exponent and scales by powers of ten, and builds
 * such words from floating-point values. Encoding has two paths: the free-exponent one finds the
 * shortest decimal digits and trims them until the mantissa fits, while the fixed-exponent one
 * scales by the given power and truncates. The first gives 0 for negative finite values; the
 * second keeps the low two's-complement bits.
 */
#include "ieee11073.h"

#include "numericclamp.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

template <typename Real>
Real scaleByTens(Real value, int exponent)
{
    // One step per power of ten, as the devices' reference decoder does, so results
    // match it to the last bit.
    for (; exponent < 0; ++exponent)
        value /= Real(10);
    for (; exponent > 0; --exponent)
        value *= Real(10);
    return value;
}

// Flips the sign bit and subtracts it again: 4-bit 0xF becomes 7, then 7 - 8 = -1. @p value must
// have no bits above the lowest @p bits, which the callers' masks and shifts ensure.
int signExtend(quint32 value, int bits)
{
    const quint32 sign = 1u << (bits - 1);
    return static_cast<int>((value ^ sign)) - static_cast<int>(sign);
}

struct Decimal {
    bool negative = false;
    bool finite = true;
    quint64 mantissa = 0;
    int exponent = 0;
};

// The shortest decimal that reads back as the same single-precision value,
// written as an integer mantissa and a power-of-ten exponent (65.5 -> 655, -1).
Decimal decimalOf(double value)
{
    Decimal d;
    const float narrow = static_cast<float>(value);
    d.negative = std::signbit(narrow);
    if (!std::isfinite(narrow)) {
        d.finite = false;
        // With finite false the mantissa only marks the kind, 1 for infinity and 0 for NaN, which
        // the encoders test.
        d.mantissa = std::isnan(narrow) ? 0 : 1;
        return d;
    }
    char buffer[48];
    // Without a precision, to_chars gives the shortest digits that round-trip: 65.5 is "6.55e+01".
    // The loop below gathers 655 with two digits after the point, so the exponent ends as 1 - 2 =
    // -1.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(narrow),
                                      std::chars_format::scientific);
    int digitsAfterPoint = 0;
    bool afterPoint = false;
    const char *p = buffer;
    for (; p < result.ptr && *p != 'e'; ++p) {
        if (*p == '.') {
            afterPoint = true;
            continue;
        }
        d.mantissa = d.mantissa * 10 + quint64(*p - '0');
        if (afterPoint)
            ++digitsAfterPoint;
    }
    int exponent = 0;
    // from_chars rejects a leading plus, so it is stepped over.
    if (p < result.ptr)
        std::from_chars(p[1] == '+' ? p + 2 : p + 1, result.ptr, exponent);
    d.exponent = exponent - digitsAfterPoint;
    return d;
}

// Divides by ten, rounding halves away from zero, until the mantissa is below @p limit.
void shrinkMantissa(Decimal &d, quint64 limit)
{
    // One cut may not be enough: for 2047.5 and limit 0x7FE, 20475 becomes 2048, still too large,
    // then 205, and the exponent goes from -1 to 1.
    while (d.mantissa >= limit) {
        d.mantissa = (d.mantissa + 5) / 10;
        ++d.exponent;
    }
}

qint64 fixedMantissa(float value, int exponent)
{
    float scaled = value;
    for (int i = exponent; i < 0; ++i)
        scaled *= 10.0f;
    for (int i = exponent; i > 0; --i)
        scaled /= 10.0f;
    return NumericClamp::toInt64(scaled);
}

} // namespace

namespace Ieee11073 {

double decodeSFloat(quint16 raw)
{
    return scaleByTens(double(signExtend(raw & 0x0FFF, 12)), signExtend(raw >> 12, 4));
}

double decodeSFloatUnsignedMantissa(quint16 raw)
{
    return scaleByTens(double(raw & 0x0FFF), signExtend(raw >> 12, 4));
}

double decodeFloat(quint32 raw)
{
    return scaleByTens(double(signExtend(raw & 0x00FFFFFF, 24)), signExtend(raw >> 24, 8));
}

float decodeSFloatSingle(quint16 raw)
{
    return scaleByTens(float(raw & 0x0FFF), signExtend(raw >> 12, 4));
}

float decodeFloatSingle(quint32 raw)
{
    return scaleByTens(float(raw & 0x00FFFFFF), signExtend(raw >> 24, 8));
}

quint32 encodeFloat(double value)
{
    Decimal d = decimalOf(value);
    if (!d.finite)
        return d.mantissa ? 0x007FFFFE : 0x007FFFFF; // +INFINITY, NaN
    if (d.negative)
        return 0;
    // A finite float's decimal exponent fits the signed byte, so no range check follows, unlike in
    // encodeSFloat.
    shrinkMantissa(d, 0x7FFFFE);
    return quint32(d.mantissa) | (quint32(quint8(d.exponent)) << 24);
}

quint16 encodeSFloat(double value)
{
    Decimal d = decimalOf(value);
    if (!d.finite)
        return d.mantissa ? 0x07FE : 0x07FF; // +INFINITY, NaN
    if (d.negative)
        return 0;
    shrinkMantissa(d, 0x7FE);
    // Tested after shrinking, since each cut raises the exponent.
    if (d.exponent < -8)
        return 0;
    if (d.exponent > 7)
        return 0x07FE;
    return quint16(d.mantissa | (quint32(d.exponent & 0x0F) << 12));
}

quint16 encodeSFloatFixed(float value, int exponent)
{
    // A negative result is stored as two's complement: -1.5 with exponent -1 gives -15, so 0xFFF1.
    const quint64 m = quint64(fixedMantissa(value, exponent));
    return quint16((m & 0x0FFF) | (quint64(exponent & 0x0F) << 12));
}

quint32 encodeFloatFixed(float value, int exponent)
{
    const quint64 m = quint64(fixedMantissa(value, exponent));
    return quint32((m & 0x00FFFFFF) | (quint64(exponent & 0xFF) << 24));
}

} // namespace Ieee11073
