#include "jpegscans.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char kMarker = 0xff;
constexpr unsigned char kStartOfImage = 0xd8;
constexpr unsigned char kEndOfImage = 0xd9;
constexpr unsigned char kStartOfScan = 0xda;

/// Codes after a 0xff that carry no segment: a zero (a 0xff byte of coded data), the
/// restart markers inside a scan, the temporary marker, and a second start of image
/// (which the decoder refuses by itself).
bool standsAlone(unsigned char code)
{
    return code == 0x00 || code == 0x01 || (code >= 0xd0 && code <= 0xd7) || code == kStartOfImage;
}

} // namespace

void JpegScans::feed(const char *data, qint64 size)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    qint64 i = 0;
    while (i < size && m_state != State::Ended) {
        const unsigned char byte = bytes[i];
        switch (m_state) {
        case State::Start:
            m_state = byte == kMarker ? State::StartCode : State::Ended;
            ++i;
            break;
        case State::StartCode:
            m_state = byte == kStartOfImage ? State::Seek : State::Ended;
            ++i;
            break;
        case State::Seek: {
            // Coded data is most of a file: jump to its next 0xff at once.
            const void *found = std::memchr(bytes + i, kMarker, size_t(size - i));
            if (!found)
                return;
            i = static_cast<const unsigned char *>(found) - bytes + 1;
            m_state = State::Code;
            break;
        }
        case State::Code:
            ++i;
            if (byte == kMarker)
                break; // a fill byte before the code
            if (byte == kEndOfImage) {
                m_state = State::Ended;
            } else if (standsAlone(byte)) {
                m_state = State::Seek;
            } else {
                if (byte == kStartOfScan)
                    ++m_count;
                m_state = State::LengthHigh;
            }
            break;
        case State::LengthHigh:
            m_length = byte << 8;
            m_state = State::LengthLow;
            ++i;
            break;
        case State::LengthLow:
            // The length counts its own two bytes; a scan's coded data follows its header.
            m_skip = std::max(0, (m_length | byte) - 2);
            m_state = m_skip > 0 ? State::Skip : State::Seek;
            ++i;
            break;
        case State::Skip: {
            const qint64 skipped = std::min(m_skip, size - i);
            i += skipped;
            m_skip -= skipped;
            if (m_skip == 0)
                m_state = State::Seek;
            break;
        }
        case State::Ended:
            break;
        }
    }
}
