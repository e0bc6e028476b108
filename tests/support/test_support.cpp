/*
 * Runs child programs with their output captured, and gives the tests paths, temporary folders and
 * whole-file reading and writing. run_program connects three pipes, forks, lets exec_child turn
 * into the program, and collects both outputs until they close or time runs out; only then does it
 * reap the child and work out its status. Failures to set up pipes, folders or files are thrown as
 * exceptions, while a program's own failure is only reported in the result.
 */
#include "test_support.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace
{

long long now_ms()
{
    // The monotonic clock does not jump when the system time is set, so a deadline computed from
    // it holds.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

[[noreturn]] void exec_child(const std::vector<std::string> &args, const std::string &cwd,
                             const std::map<std::string, std::string> &env, int in_fd, int out_fd,
                             int err_fd)
{
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    // Only 0, 1 and 2 keep the pipes open: a program the child starts and
    // leaves running (a spooler) must not hold them.
    for (int fd : {in_fd, out_fd, err_fd})
        if (fd > 2)
            close(fd);
    // The folder is changed before execv, so a relative args[0] is looked up from cwd. Status 126
    // means the folder could not be entered, 127 that the program could not be started.
    if (chdir(cwd.c_str()) != 0)
        _exit(126);
    for (const auto &[name, value] : env) {
        if (value == "\x01unset")
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char *> argv;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

} // namespace

program_result run_program(const std::vector<std::string> &args, const std::string &cwd,
                           const std::map<std::string, std::string> &env, int timeout_seconds,
                           const std::string &input)
{
    int out_pipe[2], err_pipe[2], in_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0 || pipe(in_pipe) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid == 0) {
        // The child drops the parent's ends. If it kept the write end of its own input, it would
        // never see that input end.
        close(out_pipe[0]);
        close(err_pipe[0]);
        close(in_pipe[1]);
        exec_child(args, cwd, env, in_pipe[0], out_pipe[1], err_pipe[1]);
    }
    // The parent must close its copies of the write ends, or the reads below would never reach end
    // of file after the child exits.
    close(out_pipe[1]);
    close(err_pipe[1]);
    close(in_pipe[0]);
    // Small inputs fit the pipe; larger ones are not needed by the tests.
    if (!input.empty() && write(in_pipe[1], input.data(), input.size()) < 0)
        throw std::runtime_error("write to child failed");
    // Closing the pipe ends the child's input; with an empty input it reads end of file at once.
    close(in_pipe[1]);

    program_result result;
    const long long deadline = now_ms() + timeout_seconds * 1000LL;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_fds = 2;
    // Both pipes are drained in one loop, because a child blocked on a full error pipe would never
    // finish its output. The time left is worked out anew on each pass, so steady output does not
    // extend the limit.
    while (open_fds > 0) {
        const long long left = deadline - now_ms();
        if (left <= 0) {
            kill(pid, SIGKILL);
            result.timed_out = true;
            break;
        }
        if (poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[65536];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            // A hang-up can arrive with data still in the pipe, so a stream is finished only when
            // read returns nothing. poll ignores an entry whose descriptor is -1.
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            } else {
                (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
            }
        }
    }
    for (auto &f : fds)
        if (f.fd >= 0)
            close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gets 128 plus its number, so SIGKILL at the time limit gives 137.
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.status = 128 + WTERMSIG(status);
    return result;
}

std::string svplot_bin()
{
    return SVPLOT_BIN;
}

std::string inspect_bin()
{
    return SVPLOT_INSPECT_BIN;
}

std::string source_path(const std::string &relative)
{
    return std::string(SVPLOT_SOURCE_DIR) + "/" + relative;
}

std::string make_temp_dir()
{
    const char *base = std::getenv("TMPDIR");
    // mkdtemp replaces the X characters in place, so templ holds the real name afterwards. The
    // folder is left for the caller to remove.
    std::string templ = std::string(base != nullptr ? base : "/tmp") + "/svplot-test-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return templ;
}

void write_file(const std::string &path, const std::string &content)
{
    std::ofstream f(path, std::ios::binary);
    f << content;
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened gives an empty string and no error; wait_for_pages relies on this
// while the file does not exist yet.
std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool file_exists(const std::string &path)
{
    struct stat st {
    };
    return stat(path.c_str(), &st) == 0;
}
