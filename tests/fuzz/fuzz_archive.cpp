// Feeds arbitrary bytes to the archive decoder: it must answer "absent" or a value,
// never crash, hang or read out of bounds; whatever it accepts must encode to a
// canonical form that decodes and encodes again to the same bytes.
#include "platform/archive.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QVariant> value = Archive::decode(input);
    if (!value)
        return 0;
    // Not byte-equal to the input in general (map keys are written sorted, any
    // non-zero bool byte reads as true), but stable from the first re-encoding on.
    const QByteArray canonical = Archive::encode(*value);
    const std::optional<QVariant> again = Archive::decode(canonical);
    if (canonical.isEmpty() || !again || Archive::encode(*again) != canonical)
        std::abort();
    return 0;
}
