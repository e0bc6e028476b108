// Opening data files: plain files as they are, pipes read whole into a
// memory file, compressed files decompressed before they are read or while
// they are read (overlapped), and the input limit.
//
// Sections: pipes and memory files; decompressions; opening; the input
// limit.
#include "platform/input_file.h"

#include "platform/write_all.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// ---- pipes and memory files ------------------------------------------------

// What a copy into memory ended with.
enum class copy_status { ok, empty, failed, no_memory, too_large };

// How long a named pipe with no writer yet is given to get one: a writer
// that was waiting for a reader takes a moment to count as one.
constexpr int WRITER_GRACE_MS = 1000;

// Whether the first n bytes of a stream begin as compressed data does (or
// may, when there are too few to tell).
bool might_be_packed(const unsigned char *head, size_t n)
{
    static const unsigned char gzip[] = {0x1f, 0x8b}, zstd[] = {0x28, 0xb5, 0x2f, 0xfd},
                               skippable[] = {0x50, 0x2a, 0x4d, 0x18};
    if (n > 0 && (head[0] & 0xf0) == 0x50)
        return std::memcmp(head + 1, skippable + 1, std::min(n - 1, sizeof skippable - 1)) == 0;
    return std::memcmp(head, gzip, std::min(n, sizeof gzip)) == 0 ||
           std::memcmp(head, zstd, std::min(n, sizeof zstd)) == 0;
}

// Copies all that the non-blocking descriptor in gives into out, waiting
// for more while a writer holds it open. A pipe that gives nothing at all
// (no writer within the grace, or one that wrote nothing) is empty.
copy_status copy_stream(int in, text_sink *out)
{
    std::vector<unsigned char> chunk(256 * 1024);
    bool any = false;
    bool waited = false;
    for (;;) {
        const ssize_t got = ::read(in, chunk.data(), chunk.size());
        if (got > 0) {
            // Compressed data in a pipe is looked at once decompressed.
            if (!any && might_be_packed(chunk.data(), static_cast<size_t>(got)))
                out->head = 8;
            any = true;
            if (!text_put(out, chunk.data(), static_cast<size_t>(got))) {
                if (out->now == text_sink::state::not_compact)
                    return copy_status::ok; // the reader says what is wrong
                return out->now == text_sink::state::too_large ? copy_status::too_large
                                                               : copy_status::no_memory;
            }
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

} // namespace

// ---- decompressions --------------------------------------------------------

// A decompression into a memory file: the compressed file, where its text
// goes, and how it ended.
struct input_unpacking {
    packing kind = packing::none;
    int in = -1;
    text_sink sink;
    unpack_status result = unpack_status::corrupt;
    text_feed feed;
    std::thread thread;
    unsigned char *memory = nullptr; // the text's room, mapped (null: a memory file)
    size_t memory_size = 0;
    bool one_frame = false; // a zstd file found to hold one frame
};

namespace
{

void unpack_now(input_unpacking *u)
{
    u->result = ::lseek(u->in, 0, SEEK_SET) == 0 ? unpack_file(u->kind, u->in, &u->sink)
                                                 : unpack_status::corrupt;
    ::close(u->in);
    u->in = -1;
}

// What a decompression that has ended gives the reader; the memory file is
// closed unless it is opened as the stream.
input_status unpacked_status(input_unpacking *u)
{
    // A text that stopped at a first line that is no COMPACT line is handed
    // on as far as it came, for the reader to reject.
    const bool usable =
        u->result == unpack_status::ok ||
        (u->result == unpack_status::stopped && u->sink.now == text_sink::state::not_compact);
    if (usable)
        return input_status::opened;
    return u->result == unpack_status::no_memory ? input_status::no_memory
           : u->result == unpack_status::stopped ? input_status::too_large
                                                 : input_status::corrupt;
}

// The length of the text as the compressed data's header or trailer give
// it, for the reader to plan its pieces by: the zstd frames' content sizes,
// a gzip member's length (the last member's, modulo 2^32); -1 when they do
// not say. Only a plan: the text may turn out longer or shorter. *one_frame
// is set for a zstd file of a single frame.
long long told_length(packing kind, int fd, bool *one_frame)
{
    struct stat info {
    };
    if (::fstat(fd, &info) != 0)
        return -1;
    if (kind == packing::zstd) {
        const zstd_outline o = zstd_outline_of(fd, info.st_size);
        *one_frame = o.frames == 1;
        return o.text;
    }
    unsigned char bytes[4] = {};
    if (info.st_size < 18 || ::pread(fd, bytes, 4, info.st_size - 4) != 4)
        return -1;
    const long long size = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | (long long)bytes[3] << 24;
    return size > 0 ? size : -1;
}

// The largest room for a text in memory that is reserved: larger limits
// keep the text in a memory file.
constexpr long long ROOM_MAX = 1ll << 40;

// Room in memory for a text of up to limit bytes and one more (so that the
// sink sees a text go past the limit), reserved, not yet backed: pages are
// taken as the text is written, in huge pages where the system gives them,
// which spares the decompressor most of its page faults. False when it
// cannot be had.
bool reserve_room(input_unpacking *u, long long limit)
{
    if (limit >= ROOM_MAX)
        return false;
    // A memory file takes no more than the file-size limit, and a text that
    // does not fit in it ends the run: such a text stays in a memory file.
    rlimit file_size{};
    if (::getrlimit(RLIMIT_FSIZE, &file_size) != 0 ||
        (file_size.rlim_cur != RLIM_INFINITY &&
         file_size.rlim_cur < static_cast<rlim_t>(limit) + 1))
        return false;
    const size_t size = static_cast<size_t>(limit) + 1;
    void *p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return false;
#ifdef MADV_HUGEPAGE
    ::madvise(p, size, MADV_HUGEPAGE);
#endif
    u->memory = static_cast<unsigned char *>(p);
    u->memory_size = size;
    return true;
}

void release_room(input_unpacking *u)
{
    if (u->memory != nullptr)
        ::munmap(u->memory, u->memory_size);
    u->memory = nullptr;
}

// Starts the decompression on a thread of its own, which takes no signals
// (as the workers); false when no thread can be had.
bool unpack_on_thread(input_unpacking *u)
{
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    bool started = true;
    try {
        u->thread = std::thread([u] {
            unpack_now(u);
            text_done(&u->sink);
            u->feed.failed.store(unpacked_status(u) != input_status::opened);
            feed_end(&u->feed);
        });
    } catch (const std::system_error &) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return started;
}

// ---- opening ---------------------------------------------------------------

// Starts the decompression of u (its input and its memory file text set) on
// a thread of its own and opens the text for reading meanwhile: in memory
// reserved for it, read through the feed alone (no stream), or else in the
// memory file. Takes over u, its input and text.
input_file open_overlapped(input_unpacking *u, int text, long long limit, input_file result)
{
    u->feed.expected = told_length(u->kind, u->in, &u->one_frame);
    u->sink.feed = &u->feed;
    if (reserve_room(u, limit)) {
        ::close(text);
        text = -1;
        u->sink.memory = u->memory;
        u->feed.data = u->memory;
    } else {
        result.stream = ::fdopen(text, "r");
    }
    if ((result.stream != nullptr || text < 0) && unpack_on_thread(u)) {
        result.status = input_status::opened;
        result.feed = &u->feed;
        result.unpacking = u;
        return result;
    }
    if (result.stream != nullptr)
        std::fclose(result.stream); // closes text
    else if (text >= 0)
        ::close(text);
    ::close(u->in);
    release_room(u);
    delete u;
    result.stream = nullptr;
    result.status = input_status::no_memory;
    return result;
}

// A seekable file from its start: decompressed into memory when its first
// bytes say it is compressed, else as it is; overlapped, on a thread of its
// own while the caller reads. Takes over fd.
input_file open_seekable(int fd, long long limit, bool overlapped)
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
    auto *u = new (std::nothrow) input_unpacking;
    if (u == nullptr) {
        ::close(text);
        ::close(fd);
        result.status = input_status::no_memory;
        return result;
    }
    u->kind = result.kind;
    u->in = fd;
    u->sink.fd = text;
    u->sink.limit = limit;
    if (overlapped)
        return open_overlapped(u, text, limit, result);
    unpack_now(u);
    result.status = unpacked_status(u);
    delete u;
    if (result.status != input_status::opened) {
        ::close(text);
        return result;
    }
    result.stream = stream_from_start(text);
    result.status = result.stream != nullptr ? input_status::opened : input_status::no_memory;
    return result;
}

// Opens path, overlapped or not (see platform_open_input).
input_file open_input(const char *path, long long limit, bool overlapped)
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
        text_sink sink;
        sink.fd = copy;
        sink.limit = limit;
        const copy_status copied = copy_stream(fd, &sink);
        ::close(fd);
        if (copied != copy_status::ok) {
            ::close(copy);
            if (copied == copy_status::no_memory)
                result.status = input_status::no_memory;
            if (copied == copy_status::too_large)
                result.status = input_status::too_large;
            return result;
        }
        return open_seekable(copy, limit, overlapped);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return open_seekable(fd, limit, overlapped);
}

} // namespace

input_file platform_open_input(const char *path, long long limit)
{
    return open_input(path, limit, false);
}

input_file platform_open_input_overlapped(const char *path, long long limit)
{
    return open_input(path, limit, true);
}

input_status platform_finish_input(input_file *input)
{
    input_unpacking *u = input->unpacking;
    if (u == nullptr)
        return input->status;
    u->thread.join();
    input->status = unpacked_status(u);
    input->feed = nullptr;
    input->unpacking = nullptr;
    release_room(u);
    delete u;
    return input->status;
}

// ---- the input limit -------------------------------------------------------

namespace
{

// A byte count written as digits, with K, M or G (powers of 1024) after
// them; 0 when it is no such count or is 0.
long long parse_bytes(const char *text)
{
    long long n = 0;
    const char *p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (n > (LLONG_MAX - 9) / 10)
            return 0;
        n = n * 10 + (*p - '0');
    }
    if (p == text)
        return 0;
    int shift = 0;
    if (*p == 'K' || *p == 'k')
        shift = 10;
    else if (*p == 'M' || *p == 'm')
        shift = 20;
    else if (*p == 'G' || *p == 'g')
        shift = 30;
    if (shift > 0)
        ++p;
    if (*p != '\0' || n > (LLONG_MAX >> shift))
        return 0;
    return n << shift;
}

long long memory_may_use()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page = ::sysconf(_SC_PAGESIZE);
    long long limit = pages > 0 && page > 0 ? static_cast<long long>(pages) * page : LLONG_MAX;
    rlimit as{};
    if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY &&
        as.rlim_cur < static_cast<rlim_t>(limit))
        limit = static_cast<long long>(as.rlim_cur);
    return limit;
}

} // namespace

long long platform_input_limit()
{
    const long long may_use = memory_may_use();
    const char *v = std::getenv("SVPLOT_MAX_INPUT");
    if (v == nullptr)
        return may_use;
    const long long n = parse_bytes(v);
    if (n > 0)
        return n;
    std::fprintf(stderr,
                 "SVPLOT_MAX_INPUT must be a number of bytes (K, M or G after it allowed); "
                 "using %lld\n",
                 may_use);
    return may_use;
}
