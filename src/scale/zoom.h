// The time window that zooming and panning show across every panel: zoom by a
// factor around an epoch, pan, an epoch range picked by the mouse, the whole
// data again. All of it arithmetic on epochs; no drawing.
#pragma once

// The epochs shown from the left edge to the right edge of every panel.
struct time_window {
    float low;
    float high;
};

// What a window may cover: the epochs of all loaded data together, and the
// narrowest window allowed.
struct zoom_limits {
    float data_low;
    float data_high;
    float min_span;
};

constexpr float ZOOM_MIN_SPAN = 4.0f;      // epochs across a panel at the most
constexpr double ZOOM_KEY_FACTOR = 2.0;    // + and - zoom by this
constexpr double ZOOM_WHEEL_FACTOR = 1.25; // one wheel notch zooms by this

// Limits from the x ranges of the whole-file data boxes, low and high ends.
zoom_limits zoom_limits_of(float data_low, float data_high);
time_window zoom_whole(const zoom_limits &limits);
// True when the window covers all the data: nothing is zoomed.
bool zoom_is_whole(const time_window &window, const zoom_limits &limits);

// factor above 1 zooms in, below 1 out; the epoch anchor keeps its place
// across the panel. The result never goes below the narrowest span nor past
// the data.
time_window zoom_scale(const time_window &window, double factor, double anchor,
                       const zoom_limits &limits);
// The keys: in (or out) by 2 around the window's centre.
time_window zoom_in(const time_window &window, const zoom_limits &limits);
time_window zoom_out(const time_window &window, const zoom_limits &limits);
// notches > 0 zoom in, < 0 out, by 1.25 a notch around the epoch under the cursor.
time_window zoom_wheel(const time_window &window, int notches, double anchor,
                       const zoom_limits &limits);
// Moves the window by delta epochs (later epochs for delta > 0), its span kept.
time_window zoom_shift(const time_window &window, double delta, const zoom_limits &limits);
// Moves the window by half its span: halves = 1 to later epochs, -1 to earlier.
time_window zoom_pan(const time_window &window, int halves, const zoom_limits &limits);
// The epochs between a and b (either order), widened to the narrowest span
// around their middle when closer.
time_window zoom_range(double a, double b, const zoom_limits &limits);
