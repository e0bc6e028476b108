// libcairo is loaded only when a PDF picture is first drawn, so that runs
// that write none start without it and the font and image libraries it pulls
// in. The vector picture calls cairo through this table of functions.
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>

// Every cairo function the vector picture calls.
#define SVPLOT_CAIRO_FUNCTIONS(X)                                                                  \
    X(clip)                                                                                        \
    X(close_path)                                                                                  \
    X(create)                                                                                      \
    X(destroy)                                                                                     \
    X(fill)                                                                                        \
    X(fill_preserve)                                                                               \
    X(get_scaled_font)                                                                             \
    X(glyph_free)                                                                                  \
    X(image_surface_create)                                                                        \
    X(image_surface_get_data)                                                                      \
    X(image_surface_get_stride)                                                                    \
    X(new_path)                                                                                    \
    X(paint)                                                                                       \
    X(restore)                                                                                     \
    X(save)                                                                                        \
    X(line_to)                                                                                     \
    X(move_to)                                                                                     \
    X(pdf_surface_create_for_stream)                                                               \
    X(rectangle)                                                                                   \
    X(scale)                                                                                       \
    X(scaled_font_text_to_glyphs)                                                                  \
    X(select_font_face)                                                                            \
    X(set_fill_rule)                                                                               \
    X(set_font_matrix)                                                                             \
    X(set_font_size)                                                                               \
    X(set_line_cap)                                                                                \
    X(set_line_join)                                                                               \
    X(set_line_width)                                                                              \
    X(set_source_rgb)                                                                              \
    X(show_page)                                                                                   \
    X(show_text)                                                                                   \
    X(show_text_glyphs)                                                                            \
    X(status_to_string)                                                                            \
    X(stroke)                                                                                      \
    X(surface_destroy)                                                                             \
    X(surface_finish)                                                                              \
    X(surface_flush)                                                                               \
    X(surface_status)                                                                              \
    X(text_cluster_free)                                                                           \
    X(text_extents)                                                                                \
    X(translate)

// One pointer per function, named as the function without its cairo_ prefix.
struct cairo_api {
#define SVPLOT_CAIRO_FIELD(name) decltype(&cairo_##name) name;
    SVPLOT_CAIRO_FUNCTIONS(SVPLOT_CAIRO_FIELD)
#undef SVPLOT_CAIRO_FIELD
};

// Loads libcairo on the first call and finds its functions. Returns nullptr
// when the library cannot be loaded or lacks one of them, with the reason in
// *why. Later calls give the same answer without retrying.
const cairo_api *cairo_load(const char **why);
