// Opening a data file for the reader, which reads it twice from its start:
// a file as it is; a pipe or terminal read whole into memory first; a gzip or
// zstd file (by its first bytes) decompressed into memory, before the
// reading or (overlapped) while it goes on.
#pragma once

#include "platform/decompress.h"
#include "platform/text_feed.h"

#include <cstdio>

enum class input_status {
    opened,
    cannot_open, // missing, unreadable, a directory or socket, a pipe with nothing in it
    corrupt,     // compressed data that is damaged or cut short
    no_memory,   // the text does not fit in memory
    too_large,   // decompressed or piped text longer than the input limit
};

struct input_unpacking;

struct input_file {
    // At the start of the text, seekable; set when opened, but for a text
    // still decompressed into memory, which is read through the feed.
    std::FILE *stream = nullptr;
    input_status status = input_status::cannot_open;
    packing kind = packing::none; // the compression found, if any
    // Set while a thread of its own still decompresses the text into the
    // stream's file: its reads wait on the feed for their bytes.
    text_feed *feed = nullptr;
    input_unpacking *unpacking = nullptr;
};

// Opens path. Decompressed or piped text is kept in memory up to limit
// bytes (too_large past it), and is read no further than its first bytes
// when they cannot begin a COMPACT file (the stream then holds those bytes,
// which the reader rejects as it rejects such a file).
input_file platform_open_input(const char *path, long long limit);

// The same, but a compressed file is decompressed on a thread of its own
// while the caller reads the stream: the file is opened at once, with a
// feed to wait on for the text's bytes as they come. platform_finish_input
// then tells how the decompression ended; when it says opened, the stream
// holds the text that platform_open_input gives.
input_file platform_open_input_overlapped(const char *path, long long limit);

// Waits until the text is whole and gives the status platform_open_input
// would have given the file: opened, or why it was not. The feed, and the
// text in memory with it, are gone after it; the stream stays, for the
// caller to close.
input_status platform_finish_input(input_file *input);

// The input limit of the run: SVPLOT_MAX_INPUT (bytes, or with a K, M or G
// after them), else the memory the process may use: the smaller of its
// address-space limit and the physical memory. A bad setting is reported in
// one line on standard error and the default used.
long long platform_input_limit();
