#pragma once

#include <cstddef>
#include <cstdint>

/// Feeds one input of arbitrary bytes to every packet parser, the field reader and the
/// text converters of the BLE library. Shared by the libFuzzer target and the corpus
/// regression test; the caller silences the log gate.
void feedBleLibrary(const std::uint8_t *data, std::size_t size);
