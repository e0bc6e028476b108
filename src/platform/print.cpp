// The print spooler: lpr, looked up on the PATH and run directly (no shell),
// reads the page on its standard input.
#include "platform/print.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace
{

// The first executable regular file named lpr in the folders of PATH; an
// empty entry stands for the current folder. Empty when there is none.
std::string find_lpr()
{
    const char *path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/lpr";
        struct stat st {
        };
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

void fail(const char *why)
{
    std::fprintf(stderr, "Could not print: %s\n", why);
}

// Writes all bytes to the pipe; false when the reader went away or on error.
bool write_all(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

int print_spool(const char *data, size_t size)
{
    const std::string lpr = find_lpr();
    if (lpr.empty()) {
        fail("lpr not found");
        return -1;
    }

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        fail("lpr could not be started");
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    char *argv[] = {const_cast<char *>(lpr.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, lpr.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (spawned != 0) {
        close(fds[1]);
        fail("lpr could not be started");
        return -1;
    }

    // An lpr that stops reading early must not end this program with SIGPIPE.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous);
    const bool sent = write_all(fds[1], data, size);
    close(fds[1]);
    sigaction(SIGPIPE, &previous, nullptr);

    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !sent) {
        fail("lpr failed");
        return -1;
    }
    return 1;
}
