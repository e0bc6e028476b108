/*
 * Forwards drawing calls to the canvas's sink, narrowing pixels to 16 bits on the way. The canvas
 * keeps the pen at 32 bits, and that copy decides whether a line is sent and where the sink's
 * position returns after text.
 */
#include "gfx/primitives.h"

namespace
{

// Pixels reach the sink as their low 16 bits.
inline int16_t dev16(int32_t v)
{
    // Keeps the low 16 bits, so 65541 arrives as 5.
    return static_cast<int16_t>(v);
}

} // namespace

gr_canvas gr_make_canvas(const dev_sink *sink)
{
    // Keeps the pointer without calling the sink, which must outlive the canvas.
    return gr_canvas{sink, gr_pen_state{0, 0, 0}, 0};
}

void gr_moveto(gr_canvas &c, float x, float y)
{
    c.pen = {gr_round(x), gr_round(y), 0};
    c.sink->moveto(c.sink->self, dev16(c.pen.x), dev16(c.pen.y));
}

void gr_lineto(gr_canvas &c, float x, float y)
{
    const int32_t px = gr_round(x), py = gr_round(y);
    if (px == c.pen.x && py == c.pen.y) {
        // The first line to the pen's own pixel goes out, later ones are dropped; a line elsewhere
        // leaves the flag as it is, and gr_moveto clears it.
        if (c.pen.repeat)
            return;
        c.pen.repeat = 1;
    }
    c.sink->lineto(c.sink->self, dev16(px), dev16(py));
    c.pen.x = px;
    c.pen.y = py;
}

gr_pen_state gr_get_pen(gr_canvas &c)
{
    return c.pen;
}

void gr_set_pen(gr_canvas &c, const gr_pen_state &pen)
{
    c.pen = pen;
    c.sink->moveto(c.sink->self, dev16(pen.x), dev16(pen.y));
}

void gr_box(gr_canvas &c, const gr_rect *rect, int colour)
{
    const dev_sink &s = *c.sink;
    // Asks the sink, not the canvas, so the remembered colour stays untouched.
    const int previous = s.get_color(s.self);
    s.set_color(s.self, colour);
    const dev_point corners[4] = {
        {dev16(rect->x_low), dev16(rect->y_low)},
        {dev16(rect->x_high), dev16(rect->y_low)},
        {dev16(rect->x_high), dev16(rect->y_high)},
        {dev16(rect->x_low), dev16(rect->y_high)},
    };
    s.fill_polygon(s.self, 4, corners);
    s.set_color(s.self, previous);
}

void gr_set_color(gr_canvas &c, int colour)
{
    c.sink->set_color(c.sink->self, colour);
    c.colour = colour;
}

int gr_get_color(gr_canvas &c)
{
    return c.colour;
}

void gr_set_bkcolor(gr_canvas &c, long colour)
{
    c.sink->set_bkcolor(c.sink->self, static_cast<uint32_t>(colour));
}

void gr_text(gr_canvas &c, int32_t x, int32_t y, const char *text)
{
    const dev_sink &s = *c.sink;
    s.moveto(s.self, dev16(x), dev16(y));
    s.outtext(s.self, text);
    // Text moved the sink's position; without this the next line would start there.
    s.moveto(s.self, dev16(c.pen.x), dev16(c.pen.y));
}

int gr_text_width(gr_canvas &c, const char *text)
{
    return c.sink->text_extent(c.sink->self, text);
}

int gr_text_height(gr_canvas &c)
{
    return c.sink->font_height(c.sink->self);
}

int gr_screen_width(gr_canvas &c)
{
    return c.sink->width(c.sink->self);
}

int gr_screen_height(gr_canvas &c)
{
    return c.sink->height(c.sink->self);
}
