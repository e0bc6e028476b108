// The whole text of a regular file in memory of the process's own, read in
// pieces on the worker threads. Unlike a mapping of the file, whose pages
// past a new end raise SIGBUS when the file is cut short while they are
// read, a file cut short here gives a reading that says it is incomplete.
#pragma once

#include <cstddef>

struct file_text {
    char *data = nullptr; // size bytes (null when size is 0 or none could be had)
    size_t size = 0;
    bool complete = false; // every byte of size was read
};

// Reads size bytes from the start of the open regular file fd (its size when
// it was opened). Null data, and complete false, when no memory can be had.
file_text platform_read_file_text(int fd, size_t size);
// Releases the memory of a reading (one with null data is allowed).
void platform_release_file_text(const file_text &text);
