// Which SV traces every panel shows, the first panel leading.
#pragma once

#include "gfx/primitives.h"
#include "gfx/style.h"
#include "io/panel_view.h"

enum sel_action : int {
    SEL_ALL = -1,
    SEL_NEXT = 1,
    SEL_PREV = 2,
    SEL_FIRST = 3,
    SEL_LAST = 4,
    SEL_NONE = 5, // keyboard loop only: the key needs no selection
    SEL_QUIT = 6, // keyboard loop only: the quit key
};

// Turns the SVs of every panel on and off for action, in the panels' views
// (views[k] of list[k]; the first panel leads, the others follow its SV by
// identity).
void app_select(plot_list list, panel_views *views, int action);
// app_select, then every panel redrawn in place (the status line, scales and
// labels as they are) and the marks.
void plt_select(gr_canvas &cv, const draw_style &style, plot_list list, panel_views *views,
                int action);
