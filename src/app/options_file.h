// The options file: options that apply to every run, read before the
// command line so that the command line wins where both set a value.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// What an options file's text stands for.
struct options_file_contents {
    // Each option, and its value as the next argument, in the file's order.
    std::vector<std::string> args;
    // Lines NAME=value of the variables SVPLOT_ADAPTER and SVPLOT_THREADS:
    // values for the run where the environment has none.
    std::vector<std::pair<std::string, std::string>> environment;
};

// One option per line, with its value after a blank (the rest of the line,
// quotes around it dropped), or one NAME=value; a # at the start of a line or
// after a blank begins a comment; blank lines are skipped. A line that cannot
// be taken (no option, an unknown one, a missing or bad value, --help) is
// reported on messages as "PATH:LINE: reason, line ignored" and left out; the
// other lines still count.
options_file_contents app_options_file_contents(const std::string &text, const char *path,
                                                std::FILE *messages);

// The arguments of a run: argv[0], the options file's arguments, then
// argv[1..argc-1], and a null pointer after them. Keeps its own copies,
// which the option pass may upper-case in place.
struct run_arguments {
    std::vector<std::string> from_file;
    std::vector<char *> argv;
    int argc = 0;
};

// Fills args from the command line and the options file (config_options_file),
// unless the command line gives --no-options-file, and sets the file's
// variables that the environment does not set. A --png, --svg or --pdf of
// the file is left out when the command line gives the same option. A file
// that is there but cannot be read, or one that SVPLOT_OPTIONS_FILE names and
// that is missing, is reported on standard error; the run goes on without it.
void app_run_arguments(int argc, char **argv, run_arguments *args);
