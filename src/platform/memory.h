// Zero-filled blocks of memory for the loaded data. Large blocks come from
// chunks of fresh address space (with huge pages where few processors share
// the work); small ones, and any the chunks cannot give, from calloc.
#pragma once

#include <cstddef>

// A zero-filled block of count elements of size bytes; null when none can be
// had.
void *memory_block(size_t count, size_t size);
// Releases a block of memory_block (null is allowed).
void memory_release(void *block);

// Keeps the memory that the C heap is given back for the blocks after it
// (the screen, the lists of a picture) rather than handing it to the system:
// there it would come back as fresh pages, each faulted in again, and each
// return flushes every processor's address translations. Blocks up to 8 MiB
// come from the heap for the same reason. Called once, as the run starts.
void memory_keep_freed();
