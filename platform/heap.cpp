#include "heap.h"

#include <malloc.h>

namespace Heap {

void setUp()
{
    // A fixed threshold also keeps the trim threshold where it is: left to itself, the heap
    // raises both after each large block freed, and keeps a decode thread's last buffers.
    mallopt(M_MMAP_THRESHOLD, kOwnPagesBytes);
}

void trim()
{
    malloc_trim(0);
}

} // namespace Heap
