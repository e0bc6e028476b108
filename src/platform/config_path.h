// Where the options file lives. The environment names it; the app reads it.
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
