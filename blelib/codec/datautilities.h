#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <optional>

/// Reads one field of a given format from bytes at an offset, writes one value in a
/// given format, and tells a format's size. No state.
///
/// Formats by code: 0 uint8, 1 utf8s (text), 2 uint16, 3 uint24, 4 uint32, 5 uint40
/// (little-endian), 6 signed 8-bit, 7 SFLOAT, 8 FLOAT (little-endian), 9 SFLOAT and
/// 10 FLOAT big-endian (exponent first), 11 uint32, 12 uint24, 13 uint16 big-endian.
/// SFLOAT and FLOAT mantissas are read unsigned and scaled in single precision.
class DataUtilities
{
public:
    DataUtilities() = delete;

    enum Format {
        Uint8 = 0,
        Utf8s = 1,
        Uint16 = 2,
        Uint24 = 3,
        Uint32 = 4,
        Uint40 = 5,
        Sint8 = 6,
        SFloat = 7,
        Float = 8,
        SFloatBigEndian = 9,
        FloatBigEndian = 10,
        Uint32BigEndian = 11,
        Uint24BigEndian = 12,
        Uint16BigEndian = 13,
    };

    /// Size in bytes of a named format; "utf8s" is half the length of @p data; 0 for
    /// an unknown name.
    static int sizeOfFormatWithFormatString(const QString &format, QByteArrayView data);
    /// The field of format @p code at @p offset; 0 when it does not fit, for code 1
    /// and for unknown codes. 4- and 5-byte unsigned fields keep their full value.
    static double parserData(QByteArrayView data, int code, qsizetype offset);
    /// The field of a named format at @p offset: "utf8s" the bytes to the end as text,
    /// "8bit"/"16bit" the bits of the 1 or 2 bytes (little-endian) at the offset as
    /// "0"/"1" characters, most significant first, the numeric names their value as a
    /// float, any other name the number 0. Nothing for an offset past the end.
    static QVariant parserData(QByteArrayView data, const QString &format, qsizetype offset);
    /// @p value written in format @p code; nothing for a missing value, codes 6 and 9,
    /// unknown codes and a text that is not ASCII.
    static std::optional<QByteArray> parserObject2Data(const QVariant &value, int code);
};
