#pragma once

#include <QByteArrayView>

/// A checked view of a packet's bytes.
///
/// Every read names its offset; a read that would go past the end gives 0, so a
/// caller that checked fits() first reads real bytes and one that forgot still never
/// reads outside the packet.
class ByteReader
{
public:
    constexpr explicit ByteReader(QByteArrayView bytes) : m_bytes(bytes) { }

    qsizetype size() const { return m_bytes.size(); }
    /// True when @p count bytes from @p offset lie inside the packet.
    bool fits(qsizetype offset, qsizetype count) const
    {
        return offset >= 0 && count >= 0 && offset <= m_bytes.size() && count <= m_bytes.size() - offset;
    }

    quint8 uint8(qsizetype offset) const { return quint8(littleEndian(offset, 1)); }
    quint16 uint16(qsizetype offset) const { return quint16(littleEndian(offset, 2)); }
    quint32 uint24(qsizetype offset) const { return quint32(littleEndian(offset, 3)); }
    quint32 uint32(qsizetype offset) const { return quint32(littleEndian(offset, 4)); }
    quint64 uint40(qsizetype offset) const { return littleEndian(offset, 5); }

    quint16 uint16BigEndian(qsizetype offset) const { return quint16(bigEndian(offset, 2)); }
    quint32 uint24BigEndian(qsizetype offset) const { return quint32(bigEndian(offset, 3)); }
    quint32 uint32BigEndian(qsizetype offset) const { return quint32(bigEndian(offset, 4)); }

    /// @p count (at most 8) bytes from @p offset, least significant first; 0 when they do not fit.
    quint64 littleEndian(qsizetype offset, int count) const
    {
        if (!fits(offset, count))
            return 0;
        quint64 value = 0;
        for (int i = count - 1; i >= 0; --i)
            value = (value << 8) | quint8(m_bytes[offset + i]);
        return value;
    }
    /// @p count (at most 8) bytes from @p offset, most significant first; 0 when they do not fit.
    quint64 bigEndian(qsizetype offset, int count) const
    {
        if (!fits(offset, count))
            return 0;
        quint64 value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | quint8(m_bytes[offset + i]);
        return value;
    }

private:
    QByteArrayView m_bytes;
};
