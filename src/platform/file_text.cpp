// A whole file mapped under a read lease, or read into fresh anonymous
// memory, several megabytes a piece on the worker threads: each thread copies its piece from the
// page cache and faults in (and so zeroes) only its own pages, in huge pages where the system gives
// them.
#include "platform/file_text.h"

#include "platform/workers.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr size_t PIECE_BYTES = size_t(4) << 20;

struct read_job {
    int fd;
    char *data;
    size_t size;
    size_t piece;
    std::vector<char> whole; // per piece: all its bytes were read
};

void read_piece(void *arg, int k)
{
    read_job &job = *static_cast<read_job *>(arg);
    size_t at = job.piece * static_cast<size_t>(k);
    const size_t end = std::min(job.size, at + job.piece);
    while (at < end) {
        const ssize_t n = ::pread(job.fd, job.data + at, end - at, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // cut short (or unreadable): the piece stays incomplete
        at += static_cast<size_t>(n);
    }
    job.whole[static_cast<size_t>(k)] = 1;
}

// A read lease, taken when no one has the file open for writing: whoever
// then opens it for writing or cuts it short waits until it is given up.
// Its break is told by SIGURG, ignored unless handled, in place of SIGIO,
// which would end the process.
bool take_lease(int fd)
{
#if defined(F_SETLEASE) && defined(F_SETSIG)
    if (::fcntl(fd, F_SETSIG, SIGURG) != 0)
        return false;
    return ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
#else
    (void)fd;
    return false;
#endif
}

void give_up_lease(int fd)
{
#if defined(F_SETLEASE)
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
#else
    (void)fd;
#endif
}

} // namespace

file_text platform_read_file_text(int fd, size_t size)
{
    if (size == 0 || !take_lease(fd))
        return platform_read_file_text_copied(fd, size);
    // Cut short before the lease was had: no page past the end is mapped;
    // the reading says it is incomplete.
    struct stat now {
    };
    if (::fstat(fd, &now) != 0 || static_cast<size_t>(now.st_size) != size) {
        give_up_lease(fd);
        return platform_read_file_text_copied(fd, size);
    }
    void *p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
        give_up_lease(fd);
        return platform_read_file_text_copied(fd, size);
    }
    // Not populated: the record pass in pieces faults the pages in on every
    // thread at once.
    ::madvise(p, size, MADV_WILLNEED);
    file_text t;
    t.data = static_cast<char *>(p);
    t.size = size;
    t.complete = true;
    t.leased_fd = fd;
    return t;
}

file_text platform_read_file_text_copied(int fd, size_t size)
{
    file_text t;
    if (size == 0) {
        t.complete = true;
        return t;
    }
    void *p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return t;
#if defined(MADV_HUGEPAGE)
    ::madvise(p, size, MADV_HUGEPAGE); // only a hint; small pages do as well
#endif
    t.data = static_cast<char *>(p);
    t.size = size;
    const size_t wanted = std::max<size_t>(1, size / PIECE_BYTES);
    const int pieces = static_cast<int>(std::min<size_t>(wanted, size_t(workers_count())));
    read_job job{fd, t.data, size, (size + size_t(pieces) - 1) / size_t(pieces),
                 std::vector<char>(size_t(pieces), 0)};
    if (pieces > 1) {
        workers_start(pieces);
        workers_run(pieces, read_piece, &job);
    } else {
        read_piece(&job, 0);
    }
    t.complete = std::all_of(job.whole.begin(), job.whole.end(), [](char c) { return c != 0; });
    return t;
}

void platform_release_file_text(const file_text &text)
{
    if (text.data != nullptr)
        ::munmap(text.data, text.size);
    if (text.leased_fd >= 0)
        give_up_lease(text.leased_fd);
}
