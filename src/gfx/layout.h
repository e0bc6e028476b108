// The screen: status line, one panel per file stacked top to bottom, titles.
#pragma once

#include "io/plot_data.h"

// Clears the screen, writes the status line, lays out and draws every panel
// (setting each file's screen_box). The caller draws the marks afterwards.
void plt_draw_all(plot_list list);
void plt_title(const plot_file *file);
void plt_clear_panel(const plot_file *file);
