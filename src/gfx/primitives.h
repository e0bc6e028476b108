// The drawing primitives: float positions rounded to pixels, a shared pen that
// suppresses repeated lines to its own pixel, the remembered drawing colour,
// filled boxes and text that leaves the pen where it was.
#pragma once

#include <cstdint>

// A rectangle of pixels, in the field order of a plot_box.
struct gr_rect {
    int32_t x_high;
    int32_t x_low;
    int32_t y_high;
    int32_t y_low;
};

void gr_moveto(float x, float y);
void gr_lineto(float x, float y);
void gr_box(const gr_rect *rect, int colour);
void gr_set_color(int colour);
int gr_get_color();
void gr_set_bkcolor(long colour);
void gr_text(int32_t x, int32_t y, const char *text);
int gr_text_width(const char *text);
int gr_text_height();

// A float coordinate as a pixel: add 0.5 and truncate toward zero.
int32_t gr_round(float v);

// The shared pen, for drawing code that does the pen's work itself for many
// points at a time (the traces): the pixel last moved or drawn to and whether
// a line to that pixel has been drawn since the last move.
struct gr_pen_state {
    int32_t x;
    int32_t y;
    int32_t repeat;
};

gr_pen_state gr_get_pen();
// Sets the pen and moves the device's current position to it, as a move or
// line to that pixel leaves them.
void gr_set_pen(const gr_pen_state &pen);
