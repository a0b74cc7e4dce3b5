#include "heap.h"

#include <malloc.h>

namespace Heap {

void setUp()
{
    // Fixed, both: left to itself the heap raises them after each large block freed, a
    // picture's of tens of megabytes among them, and keeps such blocks ever after.
    mallopt(M_MMAP_THRESHOLD, kOwnPagesBytes);
    mallopt(M_TRIM_THRESHOLD, kKeptTopBytes);
}

void trim()
{
    malloc_trim(0);
}

} // namespace Heap
