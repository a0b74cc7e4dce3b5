#pragma once

/// How the process's heap hands memory back to the system.
namespace Heap {

/// Blocks from this size up (a large picture's pixels) get pages of their own, returned
/// when they are freed.
inline constexpr int kOwnPagesBytes = 16 * 1024 * 1024;

/// Free memory at the top of a thread's heap is kept up to this much for the next large
/// block: a reply of thousands of records needs some megabytes, and each page taken from
/// the system anew costs a fault. trim() gives it all back once the app rests.
inline constexpr int kKeptTopBytes = 32 * 1024 * 1024;

/// Sets both bounds, so the heap does not move them after each large block freed. Called
/// first in main.
void setUp();

/// Gives the free pages of every thread's heap back to the system.
void trim();

} // namespace Heap
