// The drawing primitives: float positions rounded to pixels, a pen that
// suppresses repeated lines to its own pixel, the remembered drawing colour,
// filled boxes and text that leaves the pen where it was. They draw on a
// canvas: a sink (where the device calls go) with its pen and colour.
#pragma once

#include "platform/sink.h"

#include <cstdint>

// A rectangle of pixels, in the field order of a plot_box.
struct gr_rect {
    int32_t x_high;
    int32_t x_low;
    int32_t y_high;
    int32_t y_low;
};

// The pen, for drawing code that does the pen's work itself for many points
// at a time (the traces): the pixel last moved or drawn to and whether a line
// to that pixel has been drawn since the last move.
struct gr_pen_state {
    int32_t x;
    int32_t y;
    int32_t repeat;
};

// What the primitives draw on: the sink, the pen and the colour last set
// through gr_set_color. A run draws the screen on one canvas from start to end.
struct gr_canvas {
    const dev_sink *sink;
    gr_pen_state pen;
    int32_t colour;
};

// A canvas on a sink, the pen at (0, 0) and the remembered colour 0.
gr_canvas gr_make_canvas(const dev_sink *sink);

void gr_moveto(gr_canvas &c, float x, float y);
void gr_lineto(gr_canvas &c, float x, float y);
void gr_box(gr_canvas &c, const gr_rect *rect, int colour);
void gr_set_color(gr_canvas &c, int colour);
int gr_get_color(gr_canvas &c);
void gr_set_bkcolor(gr_canvas &c, long colour);
void gr_text(gr_canvas &c, int32_t x, int32_t y, const char *text);
int gr_text_width(gr_canvas &c, const char *text);
int gr_text_height(gr_canvas &c);
// The sink's screen size in pixels.
int gr_screen_width(gr_canvas &c);
int gr_screen_height(gr_canvas &c);

// A float coordinate as a pixel: add 0.5 and truncate toward zero.
inline int32_t gr_round(float v)
{
    const double s = static_cast<double>(v) + 0.5;
    // NaN and values beyond the 32-bit range become the integer-indefinite
    // value of the x86 conversion, whose low 16 bits are 0.
    if (!(s > -2147483649.0 && s < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(s);
}

gr_pen_state gr_get_pen(gr_canvas &c);
// Sets the pen and moves the sink's current position to it, as a move or
// line to that pixel leaves them.
void gr_set_pen(gr_canvas &c, const gr_pen_state &pen);
