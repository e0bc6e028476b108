// A drawing sink: where the drawing code's device calls go. The framebuffer
// device is one sink (dev_framebuffer_sink); a recording list of calls, made
// later on another sink, and a vector surface for PNG, SVG and PDF pictures are
// others. The operations are those of the framebuffer device (see device.h)
// with the same meaning; a sink keeps its own current position and colour.
// Plain function pointers and a context, so a sink is a value that can be
// passed to every drawing routine and copied freely.
#pragma once

#include "platform/device.h"

#include <cstdint>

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
};

// The framebuffer device as a sink: every operation is the dev_ call of the
// same name on the current video mode.
const dev_sink *dev_framebuffer_sink();
