// Compressed data files: gzip and zstd, told apart by their first bytes and
// decompressed from one descriptor into another.
#pragma once

#include <cstddef>

enum class packing { none, gzip, zstd };

enum class unpack_status {
    ok,
    corrupt,   // not valid data of its kind, a wrong check sum, or cut short
    no_memory, // the output or the decompressor's state could not be had
};

// The packing that the first n bytes of a file announce: gzip (1f 8b),
// zstd (28 b5 2f fd) or none. The name does not count.
packing packing_of(const unsigned char *head, size_t n);

// "gzip" or "zstd".
const char *packing_name(packing kind);

// Reads in from its current position to its end and writes what it holds,
// decompressed, to out. Several gzip members or zstd frames one after the
// other make one text, as the command-line tools read them.
unpack_status unpack_file(packing kind, int in, int out);
