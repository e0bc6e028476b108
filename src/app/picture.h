// The picture: what the screen shows for the run's loaded files and view,
// drawn by one function for the first picture, the zoom, a resize and key M.
// The screen keeps the calls it was given (a recording tee, platform/
// call_list.h) and every output is made from them: the PNG and the dump from
// the screen's pixels, the SVG and PDF by making the same calls again.
#pragma once

#include "app/zoom_view.h"
#include "gfx/primitives.h"
#include "gfx/style.h"
#include "io/plot_data.h"

// Every panel of list as its view (views[k] of list[k]) shows it now, the
// marks, and while zoomed on a native screen wide enough, the range at the
// right end of the status line. The layout sets the views' screen boxes.
void app_draw_picture(gr_canvas &cv, const draw_style &style, const zoom_view &view, plot_list list,
                      panel_views *views);

// What an output is made from: the screen's sink (its record and its
// pixels) and, for a screen that keeps no record, what to draw the picture
// from.
struct picture_source {
    const dev_sink *screen;
    const draw_style *style;
    const zoom_view *view; // null: nothing zoomed
    plot_list list;
    const panel_views *views; // views[k] of list[k]
};

// Makes the picture on out: the screen's recorded calls when it keeps them,
// otherwise the picture drawn anew.
void app_replay_picture(const picture_source &src, const dev_sink &out);
