#pragma once

/// Registers the app's image resources (resources/images.qrc), once. The
/// resources live in a static library, so whoever draws them calls this first.
void ensureShellImages();
