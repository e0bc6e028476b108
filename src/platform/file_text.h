// The whole text of a regular file in memory, safe from a file cut short
// while it is read (a plain mapping's pages past a new end raise SIGBUS).
// Where the system gives this process a read lease on the file, the file is
// mapped: no one can cut it short or write it until the lease is given up
// with the text (they wait), and the pages come from the page cache with no
// copy. Elsewhere (another process has it open for writing, the file is
// someone else's, a file system without leases) the text is read into
// memory of the process's own, in pieces on the worker threads, and a file
// cut short gives a reading that says it is incomplete.
#pragma once

#include <cstddef>

struct file_text {
    char *data = nullptr; // size bytes (null when size is 0 or none could be had)
    size_t size = 0;
    bool complete = false; // every byte of size was read
    int leased_fd = -1;    // mapped under a read lease on this descriptor; -1: read
};

// The size bytes from the start of the open regular file fd (its size when
// it was opened), mapped under a lease or read. Null data, and complete
// false, when no memory can be had.
file_text platform_read_file_text(int fd, size_t size);
// The same, always read into memory of the process's own (no lease): the
// reading that the mapping under a lease stands in for, and that the tests
// cut short.
file_text platform_read_file_text_copied(int fd, size_t size);
// Releases the memory of a reading, and its lease (one with null data is
// allowed).
void platform_release_file_text(const file_text &text);
