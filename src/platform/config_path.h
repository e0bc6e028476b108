// Where the options file lives, and the variables it may set: the
// environment is known here only; the app reads the file.
#pragma once

#include <string>

// The options file of this process: the path and whether the user named it
// (SVPLOT_OPTIONS_FILE), in which case a missing file is worth a message; a
// file found at the usual place is optional and its absence says nothing.
struct options_file_place {
    std::string path; // empty: there is no place to look (no HOME)
    bool named = false;
};

// SVPLOT_OPTIONS_FILE when it is set and not empty; else
// $XDG_CONFIG_HOME/svplot/options when that is an absolute path; else
// $HOME/.config/svplot/options.
options_file_place config_options_file();

// Sets the environment variable to value unless the environment has it:
// what a run is started with wins over the options file. Called before any
// thread starts, and before the variable is first read.
void config_default_variable(const char *name, const char *value);
