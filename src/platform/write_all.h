// Writing a whole buffer to a file descriptor: the one loop over write(2)
// that the dump, the decompressor, the pipe reader and the JSON tool share.
#pragma once

#include <cstddef>

// Writes all n bytes to fd, again after an interrupted write; false when it
// cannot, with errno set (EIO when the descriptor takes no byte).
bool write_all(int fd, const void *data, size_t n);
