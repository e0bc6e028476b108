// Zero-filled blocks of memory for the loaded data. Large blocks come from
// chunks of fresh address space (with huge pages where few processors share
// the work, or where the blocks are those of a long file); small ones, and
// any the chunks cannot give, from calloc.
#pragma once

#include <cstddef>

// A zero-filled block of count elements of size bytes; null when none can be
// had.
void *memory_block(size_t count, size_t size);
// Releases a block of memory_block (null is allowed).
void memory_release(void *block);

// A zero-filled block of bytes for the first screen of a run, set up once the
// files are loaded. Where the chunks use huge pages it comes from them, after
// the traces' arrays, in pages most likely faulted in already (the arrays'
// last huge page, or the faulting in ahead); elsewhere from calloc, where it
// takes pages that the heap keeps (memory_keep_freed). Null when none can be
// had. Released with memory_release.
void *memory_screen_block(size_t bytes);

// Faults in, on a thread of its own, the pages of the next bytes of the
// address space that the next large blocks come from, while the caller goes
// on: the counting pass of a long file on one or two processors leaves a
// processor idle, and on virtual machines that hand free memory back to
// their host a fresh page costs microseconds, a million points' arrays
// milliseconds. What the pages hold is left as it is, so blocks may be
// handed out and filled meanwhile. Returns at once; does nothing while such
// a run goes on, or where the system cannot.
void memory_prefault_ahead(size_t bytes);
// Stops the faulting in (within a quarter of a MiB); the pages not yet
// faulted in are faulted in by their first stores.
void memory_prefault_stop();

// Keeps the memory that the C heap is given back for the blocks after it
// (the screen, the lists of a picture) rather than handing it to the system:
// there it would come back as fresh pages, each faulted in again, and each
// return flushes every processor's address translations. Blocks up to 8 MiB
// come from the heap for the same reason. Called once, as the run starts.
void memory_keep_freed();
