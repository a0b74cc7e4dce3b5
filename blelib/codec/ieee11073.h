#pragma once

#include <QtGlobal>

/// The IEEE 11073-20601 number formats of the devices' packets and commands.
///
/// SFLOAT: 16 bits, bits 0-11 mantissa, bits 12-15 a 4-bit two's-complement
/// exponent. FLOAT: 32 bits, bits 0-23 a 24-bit two's-complement mantissa, bits
/// 24-31 an 8-bit two's-complement exponent. value = mantissa x 10^exponent.
/// The standard's special values (NaN, NRes, +/-INFINITY) are not recognised when
/// decoding: they decode as the plain numbers their bits give.
namespace Ieee11073 {

/// SFLOAT with a 12-bit two's-complement mantissa, scaled in double precision.
double decodeSFloat(quint16 raw);
/// SFLOAT with the mantissa read as unsigned (0 to 4095), scaled in double precision.
double decodeSFloatUnsignedMantissa(quint16 raw);
/// FLOAT with a 24-bit two's-complement mantissa, scaled in double precision.
double decodeFloat(quint32 raw);

/// The field reader's forms: unsigned mantissas, scaled in single precision.
float decodeSFloatSingle(quint16 raw);
float decodeFloatSingle(quint32 raw);

/// Encodes @p value as a FLOAT from its shortest single-precision decimal form;
/// a negative value gives 0, the mantissa is kept at 0x7FFFFD or below.
quint32 encodeFloat(double value);
/// Encodes @p value as an SFLOAT (mantissa at most 2045); an exponent below -8 gives 0,
/// one above 7 gives 0x07FE (+INFINITY); a negative value gives 0.
quint16 encodeSFloat(double value);

/// SFLOAT with a fixed @p exponent: the mantissa is @p value x 10^-exponent computed in
/// single precision and truncated toward zero (its low 12 bits are kept).
quint16 encodeSFloatFixed(float value, int exponent);
/// FLOAT with a fixed @p exponent, the mantissa formed as for encodeSFloatFixed (24 bits kept).
quint32 encodeFloatFixed(float value, int exponent);

} // namespace Ieee11073
