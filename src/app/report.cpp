/*
 * Turns the picture on screen into a PNG, SVG or PDF by one of three routes. Without the report
 * option, a PNG is written from the screen's own pixels, while the other formats replay the
 * drawing on a vector sink with the screen's palette. With it, a style is worked out first, a
 * figure is built from the files and the current views, and the writer for the format gets that
 * figure. The views on screen are only read, since the replay lays out a copy.
 */
#include "app/report.h"

#include "app/settings.h"
#include "gfx/report.h"
#include "platform/device.h"
#include "platform/figure.h"
#include "platform/font.h"

#include <algorithm>

namespace
{

// Landscape pages in points, and their margin: 30 pt is 10.6 mm.
constexpr float A4_W = 841.89f, A4_H = 595.28f;
constexpr float LETTER_W = 792.0f, LETTER_H = 612.0f;
constexpr float PAGE_MARGIN = 30.0f;

// The size in pixels of a PNG or SVG export: --size, else the screen's.
void pixel_size(const picture_source &src, const export_options &options, int *w, int *h)
{
    *w = options.width;
    *h = options.height;
    // Both sides must be positive: with 800 by 0 the pair is dropped and the screen's size, or the
    // default, replaces both.
    if (*w > 0 && *h > 0)
        return;
    dev_pixel_view view;
    if (dev_sink_pixels(*src.screen, &view)) {
        *w = view.width;
        *h = view.height;
    } else {
        *w = DEV_NATIVE_DEFAULT_WIDTH;
        *h = DEV_NATIVE_DEFAULT_HEIGHT;
    }
}

// The screen's picture laid out again at the size asked for, on a vector sink.
bool draw_again(pic_format format, const char *path, const picture_source &src,
                const export_options &options, std::string *error)
{
    dev_pixel_view screen;
    dev_sink_pixels(*src.screen, &screen);
    pic_vector_setup setup{};
    setup.format = format;
    setup.width = options.width;
    setup.height = options.height;
    setup.font_scale = dev_native_font_scale(options.width, options.height);
    setup.colours = screen.colours;
    for (int i = 0; i < screen.colours; ++i)
        std::copy(screen.rgb[i], screen.rgb[i] + 3, setup.rgb[i]);
    // Wraps a colour number into a palette whose size is a power of two: with 2 colours the mask
    // is 1, so colour 15 lands on entry 1.
    const int mask = screen.colours - 1;
    for (int c = 0; c < 3; ++c) {
        // Black on white replaces the screen's own pair; the background is set second, so it wins
        // if both numbers wrap to one entry.
        setup.rgb[src.style->fg_colour & mask][c] = 0;
        setup.rgb[src.style->bg_colour & mask][c] = 255;
    }
    pic_vector *picture = pic_vector_begin(setup, error);
    if (!picture) {
        *error = std::string("Could not write ") + path + ": " + *error;
        return false;
    }
    const dev_sink sink = pic_vector_sink(picture);
    gr_canvas canvas = gr_make_canvas(&sink);
    const zoom_view whole{};
    // Laid out at the size asked for: the screen's views keep their boxes.
    panel_views views = *src.views;
    app_draw_picture(canvas, *src.style, src.view != nullptr ? *src.view : whole, src.list, &views);
    return pic_vector_end(picture, path, error);
}

} // namespace

report_style app_report_style(pic_format format, const picture_source &src,
                              const export_options &options, int *px_w, int *px_h)
{
    report_style style;
    pixel_size(src, options, px_w, px_h);
    if (format == PIC_PDF) {
        style.width = options.letter ? LETTER_W : A4_W;
        style.height = options.letter ? LETTER_H : A4_H;
        style.margin = PAGE_MARGIN;
    } else {
        // Points at the resolution asked for, else at 96 pixels an inch.
        const float pt_per_px = 72.0f / static_cast<float>(options.dpi > 0 ? options.dpi : 96);
        // At 96 pixels an inch a pixel is 0.75 pt, so 800 by 600 pixels give 600 by 450 pt and a
        // margin of 11.25 pt; the margin never drops below 6 pt.
        style.width = static_cast<float>(*px_w) * pt_per_px;
        style.height = static_cast<float>(*px_h) * pt_per_px;
        style.margin = std::max(6.0f, 0.025f * std::min(style.width, style.height));
    }
    if (options.title != nullptr)
        style.title = options.title;
    if (options.ylabel != nullptr)
        style.ylabel = options.ylabel;
    style.show_marks = src.style->show_marks;
    style.mono = src.style->mono;
    style.by_system = options.by_system;
    return style;
}

bool app_export_figure(pic_format format, const char *path, const picture_source &src,
                       const export_options &options, std::string *error)
{
    if (!options.report) {
        if (format == PIC_PNG) { // the screen's pixels, whatever the size asked for
            dev_pixel_view view;
            dev_sink_pixels(*src.screen, &view);
            return pic_write_png(path, view.pixels, view.width, view.height, view.rgb, view.colours,
                                 error);
        }
        return draw_again(format, path, src, options, error);
    }
    int px_w = 0, px_h = 0;
    const report_style style = app_report_style(format, src, options, &px_w, &px_h);
    const figure f = report_figure(src.list, *src.views, style);
    if (format == PIC_PDF)
        return fig_write_pdf(f, path, error);
    // The resolution is passed on as given, so 0 stays 0 here although the style was sized at 96.
    if (format == PIC_PNG)
        return fig_write_png(f, path, px_w, px_h, options.dpi, error);
    // Without a full size the SVG writer gets 0 by 0, though the style's points still come from
    // the screen's pixels.
    const bool sized = options.width > 0 && options.height > 0;
    return pic_write_file(path, fig_svg(f, sized ? px_w : 0, sized ? px_h : 0), error);
}
