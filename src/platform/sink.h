// A drawing sink: where the drawing code's device calls go. The framebuffer
// device is one sink (dev_framebuffer_sink); a recording list of calls, made
// later on another sink, and a vector surface for PNG, SVG and PDF pictures are
// others. The operations are those of the framebuffer device (see device.h)
// with the same meaning; a sink keeps its own current position and colour.
// Plain function pointers and a context, so a sink is a value that can be
// passed to every drawing routine and copied freely.
#pragma once

#include "platform/device.h"

#include <cstddef>
#include <cstdint>

struct dev_call;      // platform/call_list.h
struct dev_call_list; // platform/call_list.h

struct dev_sink {
    void *self; // the sink's own state, handed to every operation
    // Screen size in pixels.
    int (*width)(void *self);
    int (*height)(void *self);
    // Sets the drawing colour and returns the previous one (masked as the device does).
    int (*set_color)(void *self, int colour);
    int (*get_color)(void *self);
    uint32_t (*set_bkcolor)(void *self, uint32_t colour);
    void (*moveto)(void *self, int16_t x, int16_t y);
    void (*lineto)(void *self, int16_t x, int16_t y);
    void (*fill_rect)(void *self, int x0, int y0, int x1, int y1);
    void (*fill_polygon)(void *self, int n, const dev_point *points);
    // Text at the current position, in the sink's font.
    void (*outtext)(void *self, const char *text);
    int (*text_extent)(void *self, const char *text);
    int (*font_height)(void *self);

    // Optional capabilities: null where the sink has none, and code that
    // uses one asks for it first.
    //
    // Row bands: a line from (x0, y0) to (x1, y1) and a filled box in the
    // given colour, drawn only on the rows row_lo to row_hi, there pixel for
    // pixel as moveto, lineto and fill_rect draw them; position and colour
    // stay. Calls on rows apart may be made at once from several threads.
    void (*line_in_rows)(void *self, int x0, int y0, int x1, int y1, int colour, int row_lo,
                         int row_hi);
    void (*fill_rect_in_rows)(void *self, int x0, int y0, int x1, int y1, int colour, int row_lo,
                              int row_hi);
    // A pixel view: width x height colour indices, row by row from the top,
    // and the 8-bit red, green and blue each index shows; false when the sink
    // holds no pixels now.
    bool (*pixels)(void *self, struct dev_pixel_view *view);
    // For a sink that keeps a record of what it draws: calls that were
    // painted through its row bands, handed over after painting in the order
    // they are painted in, the n calls in colour.
    void (*painted_in_rows)(void *self, const dev_call *calls, size_t n, int colour);
    // The record such a sink keeps: the calls that make its picture as it is.
    const dev_call_list *(*recorded)(void *self);
};

struct dev_pixel_view {
    const uint8_t *pixels = nullptr;
    int width = 0;
    int height = 0;
    int colours = 0;          // indices are below this
    uint8_t rgb[256][3] = {}; // what each index shows
};

// The sink's pixels when it has a pixel view and holds pixels now.
bool dev_sink_pixels(const dev_sink &sink, dev_pixel_view *view);

// The framebuffer device as a sink: every operation is the dev_ call of the
// same name on the current video mode; it paints in row bands and has a
// pixel view (dev_pixels, the shown colours of dev_display_rgb).
const dev_sink *dev_framebuffer_sink();
