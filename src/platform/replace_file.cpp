#include "platform/replace_file.h"
#include "platform/signals_held.h"
#include "platform/write_all.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The folder part of a path ("." when it has none) and its last part.
std::string folder_of(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The target of the links that path names, link after link (as the kernel
// follows at most 40); the path itself when it is no link.
std::string follow_links(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0)
            break;
        target[n] = '\0';
        if (target[0] == '/' || path.find('/') == std::string::npos)
            path = target;
        else
            path = folder_of(path) + "/" + target;
    }
    return path;
}

// A new file beside target, made with exclusive creation under a name no
// other run takes (the process id and a count); -1 with errno set.
int open_temporary(const std::string &target, std::string *name)
{
    static std::atomic<unsigned> count{0};
    const std::string folder = folder_of(target);
    const size_t slash = target.find_last_of('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int tries = 0; tries < 100; ++tries) {
        char tail[64];
        std::snprintf(tail, sizeof tail, ".%ld.%u.tmp", static_cast<long>(::getpid()),
                      count.fetch_add(1));
        *name = folder + "/." + base.substr(0, 200) + tail;
        const int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

int platform_replace_file(const char *path, const std::string &bytes)
{
    const std::string target = follow_links(path);
    struct stat was {
    };
    const bool existed = ::lstat(target.c_str(), &was) == 0;
    if (existed && !S_ISREG(was.st_mode))
        return S_ISDIR(was.st_mode) ? EISDIR : ENXIO;
    // A file that could not be written in place is not replaced either.
    if (existed && ::access(target.c_str(), W_OK) != 0)
        return errno;
    const signals_held held;
    std::string temporary;
    const int fd = open_temporary(target, &temporary);
    if (fd < 0)
        return errno;
    int err = write_all(fd, bytes.data(), bytes.size()) ? 0 : errno;
    // A file replaced keeps its permissions, as a file written in place did.
    if (err == 0 && existed && ::fchmod(fd, was.st_mode & 07777) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        err = errno;
    if (err != 0)
        ::unlink(temporary.c_str());
    return err;
}

int platform_claim_file(const char *path)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

std::string platform_final_path(const char *path)
{
    std::string target = follow_links(path);
    std::string folder = folder_of(target);
    const size_t slash = target.find_last_of('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) != nullptr)
        folder = resolved;
    return folder + "/" + base;
}
