/*
 * Starts svplot as a separate process on an X display, then watches it from outside through its
 * exit status, its window and the files it writes. The process id from the start goes to the exit
 * wait, and the window id found by xdotool goes to the geometry query. The waits for exit and for
 * pages poll every 50 ms up to a limit, so they return soon after the awaited state appears.
 */
#include "window_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

std::string start_x_with_xdotool(xvfb_server *server, std::string *xdotool)
{
    if (!server->start())
        return "Xvfb is not installed: the real window is not tested";
    *xdotool = find_program("xdotool");
    if (xdotool->empty()) {
        server->stop();
        return "xdotool is not installed: no keys or mouse can be sent";
    }
    return "";
}

pid_t start_svplot_in(const std::string &dir, const std::string &display,
                      const std::vector<std::string> &args,
                      const std::map<std::string, std::string> &env, const std::string &err_file)
{
    // The argument list is built before the fork: the child only sets its
    // environment and files up and runs svplot.
    const std::string bin = svplot_bin();
    // execv wants pointers to non-const char but does not write through them, hence the casts. bin
    // and args outlive the fork, so the pointers hold in the child too.
    std::vector<char *> argv{const_cast<char *>(bin.c_str())};
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The folder is changed first, so that the relative names opened below land in dir. _exit
        // leaves without flushing the stdio buffers copied from the parent.
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        setenv("DISPLAY", display.c_str(), 1);
        for (const auto &[name, value] : env) {
            if (value == "\x01unset")
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Sharing one descriptor shares its file offset, so both streams append in turn; opening
        // out.txt twice would let them overwrite each other.
        const int err = err_file == "out.txt"
                            ? out
                            : open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(bin.c_str(), argv.data());
        // Reached only when execv fails.
        _exit(127);
    }
    return pid;
}

int wait_for_exit(pid_t pid, int seconds)
{
    // Twenty polls make a second, so 3 seconds give 60 polls; 0 kills the process without polling.
    for (int i = 0; i < seconds * 20; ++i) {
        int status = 0;
        // A process ended by SIGTERM (15) gives 143.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    // Collects the killed child, which would otherwise stay a zombie.
    waitpid(pid, nullptr, 0);
    return -1;
}

std::string find_svplot_window(const std::string &xdotool, const std::string &dir,
                               const std::map<std::string, std::string> &env)
{
    const program_result found =
        run_program({xdotool, "search", "--sync", "--name", "^svplot"}, dir, env, 30);
    if (found.status != 0)
        return "";
    // Several windows come one id to a line; without a newline the whole output is kept.
    return found.out.substr(0, found.out.find('\n'));
}

window_geometry get_window_geometry(const std::string &xdotool, const std::string &window,
                                    const std::string &dir,
                                    const std::map<std::string, std::string> &env)
{
    const program_result r =
        run_program({xdotool, "getwindowgeometry", "--shell", window}, dir, env);
    window_geometry g;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        const std::string key = line.substr(0, eq);
        // For "WIDTH=640" eq is 5 and atoi reads "640". Fields whose line never comes stay 0.
        const int value = eq == std::string::npos ? 0 : std::atoi(line.c_str() + eq + 1);
        if (key == "X")
            g.x = value;
        else if (key == "Y")
            g.y = value;
        else if (key == "WIDTH")
            g.w = value;
        else if (key == "HEIGHT")
            g.h = value;
    }
    return g;
}

bool wait_for_pages(const std::string &path, size_t pages, int seconds)
{
    for (int i = 0; i < seconds * 20; ++i) {
        // The pages are counted by their showpage, and the last is whole once
        // its closing lines are written.
        const std::string ps = read_file(path);
        size_t n = 0;
        for (size_t at = ps.find("showpage"); at != std::string::npos;
             at = ps.find("showpage", at + 1))
            ++n;
        // The size test comes first because size() - 4 would wrap around on a shorter file.
        if (n >= pages && ps.size() > 4 && ps.compare(ps.size() - 4, 4, "\r\n\r\n") == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
