// The main routine of svplot: the phases of app/session.h in their order.
#pragma once

#include "app/process.h"
#include "io/plot_data.h"

#include <string>

int svplot_main(int argc, char **argv);

// The window's title: the program's name and the files it shows, cut short
// when there are many; control bytes of the names written as \xNN.
std::string app_window_title(plot_list list);
