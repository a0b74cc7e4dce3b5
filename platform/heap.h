#pragma once

/// How the process's heap hands memory back to the system.
namespace Heap {

/// Blocks from this size up (a picture's buffer, a reply's bytes) get pages of their own.
inline constexpr int kOwnPagesBytes = 128 * 1024;

/// Sets the heap up so that freed memory can go back to the system: a block of
/// kOwnPagesBytes or more has pages of its own, returned when it is freed, rather than the
/// top of a thread's heap that a trim never reaches. Called first in main.
void setUp();

/// Gives the free pages of every thread's heap back to the system.
void trim();

} // namespace Heap
