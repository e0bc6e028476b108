#include "platform/input_file.h"

#include "platform/write_all.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// What a copy into memory ended with.
enum class copy_status { ok, empty, failed, no_memory };

// How long a named pipe with no writer yet is given to get one: a writer
// that was waiting for a reader takes a moment to count as one.
constexpr int WRITER_GRACE_MS = 1000;

// Copies all that the non-blocking descriptor in gives into out, waiting
// for more while a writer holds it open. A pipe that gives nothing at all
// (no writer within the grace, or one that wrote nothing) is empty.
copy_status copy_stream(int in, int out)
{
    std::vector<unsigned char> chunk(256 * 1024);
    bool any = false;
    bool waited = false;
    for (;;) {
        const ssize_t got = ::read(in, chunk.data(), chunk.size());
        if (got > 0) {
            any = true;
            if (!write_all(out, chunk.data(), static_cast<size_t>(got)))
                return copy_status::no_memory;
        } else if (got == 0) {
            if (any || waited)
                return any ? copy_status::ok : copy_status::empty;
            waited = true;
            pollfd wait{in, POLLIN, 0};
            if (::poll(&wait, 1, WRITER_GRACE_MS) <= 0)
                return copy_status::empty;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd wait{in, POLLIN, 0};
            if (::poll(&wait, 1, -1) < 0 && errno != EINTR)
                return copy_status::failed;
        } else if (errno != EINTR) {
            return copy_status::failed;
        }
    }
}

// A stream over a descriptor, from its start; the descriptor is closed when
// no stream can be made.
std::FILE *stream_from_start(int fd)
{
    std::FILE *stream = nullptr;
    if (::lseek(fd, 0, SEEK_SET) == 0)
        stream = ::fdopen(fd, "r");
    if (stream == nullptr)
        ::close(fd);
    return stream;
}

int memory_file()
{
    return ::memfd_create("svplot-input", MFD_CLOEXEC);
}

// A seekable file from its start: decompressed into memory when its first
// bytes say it is compressed, else as it is. Takes over fd.
input_file open_seekable(int fd)
{
    input_file result;
    unsigned char head[4] = {};
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    result.kind = packing_of(head, n > 0 ? static_cast<size_t>(n) : 0);
    if (result.kind == packing::none) {
        result.stream = stream_from_start(fd);
        if (result.stream != nullptr)
            result.status = input_status::opened;
        return result;
    }
    const int text = memory_file();
    if (text < 0) {
        ::close(fd);
        result.status = input_status::no_memory;
        return result;
    }
    const unpack_status unpacked =
        ::lseek(fd, 0, SEEK_SET) == 0 ? unpack_file(result.kind, fd, text) : unpack_status::corrupt;
    ::close(fd);
    if (unpacked != unpack_status::ok) {
        ::close(text);
        result.status =
            unpacked == unpack_status::no_memory ? input_status::no_memory : input_status::corrupt;
        return result;
    }
    result.stream = stream_from_start(text);
    result.status = result.stream != nullptr ? input_status::opened : input_status::no_memory;
    return result;
}

} // namespace

input_file platform_open_input(const char *path)
{
    input_file result;
    // Non-blocking, so that a pipe without a writer is not waited for.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return result;
    struct stat info {
    };
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || S_ISSOCK(info.st_mode)) {
        ::close(fd);
        return result;
    }
    // Pipes, and devices that cannot seek (terminals), are read whole first.
    if (S_ISFIFO(info.st_mode) || ::lseek(fd, 0, SEEK_CUR) < 0) {
        const int copy = memory_file();
        if (copy < 0) {
            ::close(fd);
            result.status = input_status::no_memory;
            return result;
        }
        const copy_status copied = copy_stream(fd, copy);
        ::close(fd);
        if (copied != copy_status::ok) {
            ::close(copy);
            if (copied == copy_status::no_memory)
                result.status = input_status::no_memory;
            return result;
        }
        return open_seekable(copy);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return open_seekable(fd);
}
