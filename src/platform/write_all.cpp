/*
 * Both functions feed one loop, which ends when no byte is left or a write fails, perhaps with
 * part of the data already written.
 */
#include "platform/write_all.h"

#include <cerrno>
#include <unistd.h>

namespace
{

// The one loop: write(2) at the file's offset, or with positioned set
// pwrite(2) from at on.
bool put_all(int fd, const void *data, size_t n, bool positioned, long long at)
{
    const auto *p = static_cast<const unsigned char *>(data);
    while (n > 0) {
        const ssize_t put =
            positioned ? ::pwrite(fd, p, n, static_cast<off_t>(at)) : ::write(fd, p, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A return of 0 sets no errno, so the caller would read a stale one.
            if (put == 0)
                errno = EIO;
            return false;
        }
        // A short write, say 4 of 10 bytes, leaves 6 for the next pass.
        p += put;
        n -= static_cast<size_t>(put);
        at += put;
    }
    return true;
}

} // namespace

bool write_all(int fd, const void *data, size_t n)
{
    return put_all(fd, data, n, false, 0);
}

bool write_all_at(int fd, const void *data, size_t n, long long offset)
{
    return put_all(fd, data, n, true, offset);
}
