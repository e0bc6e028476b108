// Writing a whole buffer to a file descriptor: the one loop over write(2)
// that the dump, the decompressor, the pipe reader and the JSON tool share.
#pragma once

#include <cstddef>

// Writes all n bytes to fd, again after an interrupted write; false when it
// cannot, with errno set (EIO when the descriptor takes no byte).
bool write_all(int fd, const void *data, size_t n);
// The same at a place in the file (pwrite(2)), which the file's offset does
// not follow: several writers may share one descriptor.
bool write_all_at(int fd, const void *data, size_t n, long long offset);
