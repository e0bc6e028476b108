/*
 * Adapts the device's global drawing calls to the sink table, so drawing code given a sink can
 * paint on the framebuffer. Each adapter ignores its context pointer, because position, colour and
 * video mode live in the device itself. Callers get one constant table, and test for pixels
 * through a helper that also accepts sinks without that capability.
 */
#include "platform/sink.h"

namespace
{

int fb_width(void *)
{
    // Asked afresh on each call, so no size is cached here that a mode change could make stale.
    dev_videoconfig config{};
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

void fb_line_in_rows(void *, int x0, int y0, int x1, int y1, int colour, int row_lo, int row_hi)
{
    dev_line_in_rows(x0, y0, x1, y1, colour, row_lo, row_hi);
}

void fb_fill_rect_in_rows(void *, int x0, int y0, int x1, int y1, int colour, int row_lo,
                          int row_hi)
{
    dev_fill_rect_in_rows(x0, y0, x1, y1, colour, row_lo, row_hi);
}

bool fb_pixels(void *, dev_pixel_view *view)
{
    dev_videoconfig config{};
    dev_get_videoconfig(&config);
    view->pixels = dev_pixels();
    // On this early return the view's size, colour count and rgb entries keep what the caller had
    // in them.
    if (view->pixels == nullptr)
        return false;
    view->width = config.numxpixels;
    view->height = config.numypixels;
    view->colours = config.numcolors;
    // The rgb table has 256 rows, so the loop stops there even if the mode reports more colours.
    for (int i = 0; i < config.numcolors && i < 256; ++i)
        dev_display_rgb(i, view->rgb[i]);
    return true;
}

// Entries are matched to dev_sink's fields by position alone: swapping two of the same type, such
// as fb_moveto and fb_lineto, would still compile. The closing nulls are painted_in_rows and
// recorded, as this sink keeps no record.
const dev_sink framebuffer = {
    nullptr,        fb_width,       fb_height,      fb_set_color,    fb_get_color,
    fb_set_bkcolor, fb_moveto,      fb_lineto,      fb_fill_rect,    fb_fill_polygon,
    fb_outtext,     fb_text_extent, fb_font_height, fb_line_in_rows, fb_fill_rect_in_rows,
    fb_pixels,      nullptr,        nullptr,
};

} // namespace

bool dev_sink_pixels(const dev_sink &sink, dev_pixel_view *view)
{
    return sink.pixels != nullptr && sink.pixels(sink.self, view);
}

const dev_sink *dev_framebuffer_sink()
{
    return &framebuffer;
}
