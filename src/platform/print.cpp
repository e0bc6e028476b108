// The print spooler: lpr, looked up on the PATH and run directly (no shell),
// reads the page on its standard input.
#include "platform/print.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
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

// The wait given to print_spool is how long the spooler may take: to accept
// the next bytes of the page while it is being handed over, and to end once
// it has the whole page. A spooler that keeps to neither is reported; one
// that stalls before it has the page is ended (it could print no more than
// part of it), one that has it is left to finish on its own.

long long now_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

enum class sent { whole, refused, stalled };

// Sends all bytes down the pipe, set not to block, waiting for room at most
// wait_ms at a time.
sent send_all(int fd, const char *data, size_t size, int wait_ms)
{
    while (size > 0) {
        pollfd p{fd, POLLOUT, 0};
        const int ready = poll(&p, 1, wait_ms);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return sent::stalled;
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return sent::refused; // the reader went away
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return sent::whole;
}

// Waits for the spooler to end, at most wait_ms; false when it has not ended
// by then.
bool wait_for(pid_t pid, int *status, int wait_ms)
{
    const long long deadline = now_ms() + wait_ms;
    for (;;) {
        const pid_t waited = waitpid(pid, status, WNOHANG);
        if (waited == pid)
            return true;
        if (waited < 0 && errno != EINTR)
            return false;
        if (now_ms() >= deadline)
            return false;
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

} // namespace

int print_spool(const char *data, size_t size, int wait_ms)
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
    fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    const sent handed = send_all(fds[1], data, size, wait_ms);
    close(fds[1]);
    sigaction(SIGPIPE, &previous, nullptr);

    int status = 0;
    if (handed == sent::stalled) {
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        fail("lpr did not finish");
        return -1;
    }
    if (!wait_for(pid, &status, wait_ms)) {
        fail("lpr did not finish");
        return -1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || handed != sent::whole) {
        fail("lpr failed");
        return -1;
    }
    return 1;
}
