// The harness of the window tests: svplot started in the background on a
// private X server, xdotool to find its window and drive it, waits for the
// files it writes, and the same files loaded in this process for a replay.
#pragma once

#include "io/plot_data.h"
#include "test_support.h"
#include "x11_support.h"

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// Starts Xvfb and looks up xdotool; "" when both are there, else why the
// window cannot be tested (the server is stopped again then).
std::string start_x_with_xdotool(xvfb_server *server, std::string *xdotool);

// svplot with the arguments, started in dir on the display and left running:
// standard input from /dev/null, standard output to out.txt and standard
// error to err_file in dir (out.txt too when err_file is "out.txt"). env is
// set as for run_program ("\x01unset" removes a variable).
pid_t start_svplot_in(const std::string &dir, const std::string &display,
                      const std::vector<std::string> &args,
                      const std::map<std::string, std::string> &env = {},
                      const std::string &err_file = "err.txt");

// Waits up to the limit for the process to end; its exit status, or -1 after
// it has been killed.
int wait_for_exit(pid_t pid, int seconds);

// The first window whose name starts with "svplot", waited for; "" when none
// appears.
std::string find_svplot_window(const std::string &xdotool, const std::string &dir,
                               const std::map<std::string, std::string> &env);

struct window_geometry {
    int x = 0, y = 0, w = 0, h = 0;
};

window_geometry get_window_geometry(const std::string &xdotool, const std::string &window,
                                    const std::string &dir,
                                    const std::map<std::string, std::string> &env);

// Waits until the PostScript file holds at least the given number of pages,
// the last one complete (its closing lines written).
bool wait_for_pages(const std::string &path, size_t pages, int seconds);
