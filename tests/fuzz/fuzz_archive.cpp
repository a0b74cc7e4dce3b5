// Feeds arbitrary bytes to the archive decoder: it must answer "absent" or a value,
// never crash, hang or read out of bounds, and whatever it accepts must re-encode
// stably.
#include "archivefuzzinput.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!archiveInputHolds(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        std::abort();
    return 0;
}
