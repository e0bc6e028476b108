// The options file: options that apply to every run, read before the
// command line so that the command line wins where both set a value.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The arguments that an options file's text stands for, in its order: each
// option, and its value as the next argument. One option per line, with its
// value after a blank (the rest of the line, quotes around it dropped); a #
// at the start of a line or after a blank begins a comment; blank lines are
// skipped. A line that cannot be taken (no option, an unknown one, a missing
// or bad value, --help) is reported on messages as "PATH:LINE: reason, line
// ignored" and left out; the other lines still count.
std::vector<std::string> app_options_file_arguments(const std::string &text, const char *path,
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
// unless the command line gives --no-options-file. A --png, --svg or --pdf of
// the file is left out when the command line gives the same option. A file
// that is there but cannot be read, or one that SVPLOT_OPTIONS_FILE names and
// that is missing, is reported on standard error; the run goes on without it.
void app_run_arguments(int argc, char **argv, run_arguments *args);
