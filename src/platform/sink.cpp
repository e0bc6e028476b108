/*
 * Adapts the device's global dev_ calls to the dev_sink table, so that code drawing through a sink
 * can reach the framebuffer. The adapters ignore their context pointer, as the device holds the
 * state.
 */
#include "platform/sink.h"

namespace
{

int fb_width(void *)
{
    dev_videoconfig config{};
    // Read on each call and not kept, so the size follows a change of video mode.
    dev_get_videoconfig(&config);
    return config.numxpixels;
}

int fb_height(void *)
{
    dev_videoconfig config{};
    dev_get_videoconfig(&config);
    return config.numypixels;
}

int fb_set_color(void *, int colour)
{
    return dev_set_color(colour);
}

int fb_get_color(void *)
{
    return dev_get_color();
}

uint32_t fb_set_bkcolor(void *, uint32_t colour)
{
    return dev_set_bkcolor(colour);
}

void fb_moveto(void *, int16_t x, int16_t y)
{
    dev_moveto(x, y);
}

void fb_lineto(void *, int16_t x, int16_t y)
{
    dev_lineto(x, y);
}

void fb_fill_rect(void *, int x0, int y0, int x1, int y1)
{
    dev_fill_rect(x0, y0, x1, y1);
}

void fb_fill_polygon(void *, int n, const dev_point *points)
{
    dev_fill_polygon(n, points);
}

void fb_outtext(void *, const char *text)
{
    dev_outtext(text);
}

int fb_text_extent(void *, const char *text)
{
    return dev_text_extent(text);
}

int fb_font_height(void *)
{
    return dev_font_height();
}

// Filled by position, so the order must match the fields of dev_sink; the leading null is self.
const dev_sink framebuffer = {
    nullptr,        fb_width,       fb_height,      fb_set_color, fb_get_color,
    fb_set_bkcolor, fb_moveto,      fb_lineto,      fb_fill_rect, fb_fill_polygon,
    fb_outtext,     fb_text_extent, fb_font_height,
};

} // namespace

const dev_sink *dev_framebuffer_sink()
{
    return &framebuffer;
}
