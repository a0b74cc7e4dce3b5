#pragma once

#include <QtGlobal>

/// Counts the scans of a JPEG file as its bytes go by, without decoding them. A
/// progressive decoder walks every block of the picture again for each scan, however few
/// bytes the scan holds, so a file's scans, not its size, set what decoding it costs:
/// one scan repeated thousands of times in a file of under 2 MB held a decode for
/// minutes. Bytes after the end-of-image marker, and a file that does not start as a
/// JPEG does, count for nothing.
class JpegScans
{
public:
    /// Takes the file's next @p size bytes, in the file's order.
    void feed(const char *data, qint64 size);
    /// The scans begun in the bytes fed so far.
    int count() const { return m_count; }

private:
    enum class State {
        Start,      ///< before the start-of-image marker's first byte
        StartCode,  ///< before its second byte
        Seek,       ///< in a scan's coded data, or stray bytes: looking for the next marker
        Code,       ///< after a 0xff: the marker's code, or more fill bytes
        LengthHigh, ///< a marker segment's length, high byte
        LengthLow,  ///< and low byte
        Skip,       ///< inside a marker segment
        Ended,      ///< after the end-of-image marker, or no JPEG at all
    };
    State m_state = State::Start;
    int m_length = 0;
    qint64 m_skip = 0;
    int m_count = 0;
};
