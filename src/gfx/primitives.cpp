#include "gfx/primitives.h"

#include "platform/device.h"

namespace
{

// The pen and the remembered colour shared by all drawing code.
int32_t pen_x = 0;
int32_t pen_y = 0;
int32_t pen_repeat = 0;
int32_t cur_color = 0;

// Pixels reach the device as their low 16 bits.
inline int16_t dev16(int32_t v)
{
    return static_cast<int16_t>(v);
}

} // namespace

int32_t gr_round(float v)
{
    const double s = static_cast<double>(v) + 0.5;
    // NaN and values beyond the 32-bit range become the integer-indefinite
    // value of the x86 conversion, whose low 16 bits are 0.
    if (!(s > -2147483649.0 && s < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(s);
}

void gr_moveto(float x, float y)
{
    pen_x = gr_round(x);
    pen_y = gr_round(y);
    pen_repeat = 0;
    dev_moveto(dev16(pen_x), dev16(pen_y));
}

void gr_lineto(float x, float y)
{
    const int32_t px = gr_round(x), py = gr_round(y);
    if (px == pen_x && py == pen_y) {
        if (pen_repeat)
            return;
        pen_repeat = 1;
    }
    dev_lineto(dev16(px), dev16(py));
    pen_x = px;
    pen_y = py;
}

gr_pen_state gr_get_pen()
{
    return {pen_x, pen_y, pen_repeat};
}

void gr_set_pen(const gr_pen_state &pen)
{
    pen_x = pen.x;
    pen_y = pen.y;
    pen_repeat = pen.repeat;
    dev_moveto(dev16(pen_x), dev16(pen_y));
}

void gr_box(const gr_rect *rect, int colour)
{
    const int previous = dev_get_color();
    dev_set_color(colour);
    const dev_point corners[4] = {
        {dev16(rect->x_low), dev16(rect->y_low)},
        {dev16(rect->x_high), dev16(rect->y_low)},
        {dev16(rect->x_high), dev16(rect->y_high)},
        {dev16(rect->x_low), dev16(rect->y_high)},
    };
    dev_fill_polygon(4, corners);
    dev_set_color(previous);
}

void gr_set_color(int colour)
{
    dev_set_color(colour);
    cur_color = colour;
}

int gr_get_color()
{
    return cur_color;
}

void gr_set_bkcolor(long colour)
{
    dev_set_bkcolor(static_cast<uint32_t>(colour));
}

void gr_text(int32_t x, int32_t y, const char *text)
{
    dev_moveto(dev16(x), dev16(y));
    dev_outtext(text);
    dev_moveto(dev16(pen_x), dev16(pen_y));
}

int gr_text_width(const char *text)
{
    return dev_text_extent(text);
}

int gr_text_height()
{
    return dev_font_height();
}
