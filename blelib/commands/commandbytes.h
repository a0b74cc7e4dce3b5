#pragma once

#include <QByteArray>

/// Little helpers of the command builders.
namespace CommandBytes {

/// Appends the low @p count bytes of @p value, least significant first.
inline void appendLittleEndian(QByteArray &bytes, quint64 value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.append(char(value >> (8 * i)));
}

} // namespace CommandBytes
