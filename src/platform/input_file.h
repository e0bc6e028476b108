// Opening a data file for the reader, which reads it twice from its start:
// a file as it is; a pipe or terminal read whole into memory first; a gzip or
// zstd file (by its first bytes) decompressed into memory.
#pragma once

#include "platform/decompress.h"

#include <cstdio>

enum class input_status {
    opened,
    cannot_open, // missing, unreadable, a directory or socket, a pipe with nothing in it
    corrupt,     // compressed data that is damaged or cut short
    no_memory,   // the text does not fit in memory
};

struct input_file {
    std::FILE *stream = nullptr; // at the start of the text, seekable; set when opened
    input_status status = input_status::cannot_open;
    packing kind = packing::none; // the compression found, if any
};

input_file platform_open_input(const char *path);
