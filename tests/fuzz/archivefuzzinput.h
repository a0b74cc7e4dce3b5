#pragma once

#include <QByteArray>

/// Feeds one input of arbitrary bytes to the archive decoder. False when what it
/// accepted does not encode to a canonical form that decodes and encodes again to
/// the same bytes. Shared by the libFuzzer target and the corpus regression test.
bool archiveInputHolds(const QByteArray &input);
