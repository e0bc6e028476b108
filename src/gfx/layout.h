// The screen: status line, one panel per file stacked top to bottom, titles.
#pragma once

#include "gfx/primitives.h"
#include "gfx/style.h"
#include "io/panel_view.h"

// The version date shown in the status line and in the closing line of a run.
extern const char VERSION_DATE[];

// Clears the screen, writes the status line, lays out and draws every panel
// (setting the screen box and title lines of each file's views[k] for
// list[k]). The caller draws the marks afterwards.
void plt_draw_all(gr_canvas &cv, const draw_style &style, plot_list list, panel_views *views);
// The panel's title: the file name and the SVs that are on; with a legend
// style, in their colours and wrapped (gfx/title_wrap.h).
void plt_title(gr_canvas &cv, const plot_file *file, const panel_view &view,
               const draw_style &style = draw_style{});
// Writes text at the right end of the status line, in the foreground colour,
// when it fits there two characters clear of the commands; a style that fits
// its texts writes the keys alone before it where the commands' words leave
// it no room. False when the screen is too narrow for it.
bool plt_status_note(gr_canvas &cv, const draw_style &style, const char *text);
void plt_clear_panel(gr_canvas &cv, const draw_style &style, const panel_view &view);
