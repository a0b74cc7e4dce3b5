// libFuzzer target: arbitrary bytes into every parser and the field reader of the BLE
// library. Built only in the clang fuzz tree (scripts/fuzz).
#include "blefuzzinput.h"

#include "blelib/log/bledebuglogger.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Short packets are logged; a fuzz run would drown in them.
    BleDebugLogger::setSink([](const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    feedBleLibrary(data, size);
    return 0;
}
