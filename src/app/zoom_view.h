// What the screen shows while zooming: one time window for every panel, the
// distance range over the shown points or over the whole file, the window
// title with the range and the readout. The zoom writes the panels' views
// only; with nothing zoomed every panel shows its view's whole ranges, the
// file as loaded.
#pragma once

#include "gfx/primitives.h"
#include "gfx/style.h"
#include "io/panel_view.h"
#include "scale/time_ticks.h"
#include "scale/zoom.h"

#include <string>
#include <vector>

// The window is in the epochs of the first panel. The panels with a time axis
// show the same times (those of the first such panel), the panels without one
// the same epochs. When both kinds stand in one run, the kind of the first
// panel takes the window as it is, and the other kind the same part of its
// own data: each zoom or pan moves both by the same fraction.
struct zoom_view {
    bool zoomed = false;
    bool visible_y = true; // key Y: the distance range of the shown points or of the whole file
    bool common_y = false; // -YTOGETHER: one distance range for all panels
    time_window window{};
    time_window drag_from{}; // the window where the current pan drag began
    zoom_limits limits{};
    std::vector<time_base> bases; // every file's time base (off: epochs only)
    size_t time_ref = 0;     // the first panel with a time base, whose epochs timed panels share
    bool mixed = false;      // panels with and without a time base in one run
    double other_low = 0.0;  // the whole data of the panels of the other kind than the
    double other_high = 0.0; // first, in their shared epochs
    bool degrees = false;    // the first panel's x is elevation: the window is in degrees
    std::string base_title;  // the window title without range and readout
    std::string readout;     // the readout's text, empty when none
    bool has_cursor = false; // the cursor's last position over the window
    float cursor_x = 0.0f;
    float cursor_y = 0.0f;
};

// Takes what every panel's view (views[k] of list[k]) shows now as its whole
// ranges, shown again when nothing is zoomed; with common_y the panels keep
// one distance range while zoomed.
void zoom_view_init(zoom_view *view, plot_list list, panel_views *views,
                    const std::string &base_title, bool common_y = false);
// Writes the data box and the ticks of every panel's view for the zoom.
void zoom_view_apply(const zoom_view &view, plot_list list, panel_views *views);
// Takes window as the view's window (the whole data ends the zoom). True when
// what the screen shows has changed.
bool zoom_view_set(zoom_view *view, const time_window &window);
// Applies the view and draws the whole screen again, marks included; on a
// native screen wide enough, the range at the end of the status line.
void zoom_view_redraw(gr_canvas &cv, const draw_style &style, const zoom_view &view, plot_list list,
                      panel_views *views);

// Epochs of file k for epochs of the first panel, and back.
double zoom_view_to_file(const zoom_view &view, size_t k, double epoch);
double zoom_view_from_file(const zoom_view &view, size_t k, double epoch);

// "1234-1381": the window's epochs, with a decimal when it is narrow; with a
// time axis on the first panel its times, "10:17:00-10:19:27"; against
// elevation its degrees, "22-68 deg".
std::string zoom_range_text(const zoom_view &view);
// The window title: the base title, the range while zoomed, the readout.
std::string zoom_view_title(const zoom_view &view);
