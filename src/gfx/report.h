// The report figure: the panels of the files as they are shown now (the SVs
// that are on, the window of the data boxes), laid out for print: a title,
// panels with ticks and horizontal axis titles, traces in the report palette
// with line widths in points, marks as small labelled glyphs and a legend
// box with line swatches. What the screen shows beyond the data (the key
// help, the stacked letters) is left out.
#pragma once

#include "io/panel_view.h"
#include "platform/figure.h"

#include <string>
#include <vector>

struct report_style {
    float width = 0.0f; // the figure's size in points
    float height = 0.0f;
    float margin = 0.0f; // the least room at every edge of the page
    std::string title;   // empty: the files' names without their folders
    std::string ylabel;  // empty: each file's quantity and unit ("Distance (m)")
    bool show_marks = true;
    bool mono = false;      // every trace black
    bool by_system = false; // one hue family per constellation, shades by number
};

// The report palette: at least 40 colours, each of contrast 3:1 or more on
// white, neighbours far apart in hue.
const std::vector<fig_rgb> &report_palette();
// The contrast ratio of a colour against white (1 to 21).
double report_contrast_on_white(fig_rgb c);
// The colour of an SV by its system (--colour-by system): a hue family per
// constellation, a shade by number, of contrast 3:1 or more on white.
fig_rgb report_system_colour(sv_id id);

// The file name without its folders.
std::string report_base_name(const char *path);

// A tick label of value v on ticks step apart: as many decimals as the step
// needs, and never "-0".
std::string report_tick_label(double v, double step);

// The figure of the files of list as their views show them (views[k] for
// list[k]).
figure report_figure(plot_list list, const panel_views &views, const report_style &style);
