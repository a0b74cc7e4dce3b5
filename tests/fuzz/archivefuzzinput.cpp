#include "archivefuzzinput.h"

#include "platform/archive.h"

bool archiveInputHolds(const QByteArray &input)
{
    const std::optional<QVariant> value = Archive::decode(input);
    if (!value)
        return true;
    // Not byte-equal to the input in general (map keys are written sorted, any
    // non-zero bool byte reads as true), but stable from the first re-encoding on.
    const QByteArray canonical = Archive::encode(*value);
    const std::optional<QVariant> again = Archive::decode(canonical);
    return !canonical.isEmpty() && again && Archive::encode(*again) == canonical;
}
