// Pictures of the screen in files: PNG from the framebuffer's pixels, and SVG
// or PDF drawn as vectors through a drawing sink, so that the drawing code
// makes the same calls for a vector picture as for the screen.
#pragma once

#include "platform/sink.h"

#include <cstdint>
#include <string>

enum pic_format : int {
    PIC_PNG,
    PIC_SVG,
    PIC_PDF,
};

// Writes width x height colour indices (row by row from the top) as an
// indexed PNG, each index shown as rgb[index] (8-bit red, green, blue).
// False after a failure, with the one-line reason in *error and no file cut
// short left behind.
bool pic_write_png(const char *path, const uint8_t *pixels, int width, int height,
                   const uint8_t (*rgb)[3], int n_colours, std::string *error);

// Writes width x height pixels of 8-bit red, green and blue (row by row from
// the top) as an RGB PNG, with dpi as its resolution in a pHYs chunk when
// dpi > 0. Failures as pic_write_png's.
bool pic_write_png_rgb(const char *path, const uint8_t *rgb, int width, int height, int dpi,
                       std::string *error);

// A vector picture being drawn: an SVG with a viewBox of width x height, or
// a landscape A4 PDF page that the picture fills (its shape kept, centred).
struct pic_vector;

struct pic_vector_setup {
    pic_format format; // PIC_SVG or PIC_PDF
    int width;         // the screen's size in pixels
    int height;
    int font_scale; // the screen's 8x8 font is drawn at this whole scale
    int colours;    // colour indices are masked with colours - 1, as the screen masks them
    // What each colour index is drawn in (8-bit red, green, blue).
    uint8_t rgb[256][3];
};

// Starts a picture; the sink's operations draw into it as the framebuffer
// device draws into its pixels: lines from pixel centre to pixel centre one
// pixel wide, boxes of whole pixels, text in a monospace font in the cells of
// the screen's font. Drawing that would only cover again pixels that the
// current colour has covered since it was set is left out. The PDF is drawn
// by cairo: null when cairo cannot be had, with the reason in *error. The
// SVG is written by our own writer, its text as <text> elements.
pic_vector *pic_vector_begin(const pic_vector_setup &setup, std::string *error);
dev_sink pic_vector_sink(pic_vector *picture);
// Finishes the picture and writes it to path. False after a failure, with
// the one-line reason in *error and no file left behind. Frees the picture
// either way.
bool pic_vector_end(pic_vector *picture, const char *path, std::string *error);

// The file's bytes written whole to path, as the pictures are: the reason of a
// failure in *error ("Could not write PATH: reason"). The file is replaced
// whole (platform/replace_file.h): a failure leaves path as it was, and a
// device, pipe or folder of that name is never opened.
bool pic_write_file(const char *path, const std::string &bytes, std::string *error);
