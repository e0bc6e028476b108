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
