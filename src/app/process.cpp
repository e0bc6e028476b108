#include "app/process.h"

#include "io/messages.h"
#include "platform/memory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace
{

// operator new found no memory: the run ends as when any other block
// cannot be had, whichever thread asked.
void memory_exhausted()
{
    io_out_of_memory("working memory");
}

} // namespace

void app_guard_process()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            ::open("/dev/null", O_RDONLY); // takes the lowest free number: fd
    std::set_new_handler(memory_exhausted);
    memory_keep_freed();
}

bool app_close_stdout(int earlier_error)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    int err = flushed ? earlier_error : errno;
    const bool clean = std::ferror(stdout) == 0;
    const bool closed = std::fclose(stdout) == 0;
    if (!closed && err == 0)
        err = errno;
    if (flushed && clean && closed)
        return true;
    if (err != 0)
        std::fprintf(stderr, "Could not write to standard output: %s\n", std::strerror(err));
    else
        std::fprintf(stderr, "Could not write to standard output\n");
    return false;
}
