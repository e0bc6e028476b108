#include "app/export.h"

#include "platform/font.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace
{

// The vector picture's colours: the screen's own, masked by its mode, with
// the background printed white and the foreground black (as the dump prints
// them), so that the picture reads on paper.
pic_vector_setup vector_setup(pic_format format, const draw_style &style,
                              const dev_pixel_view &screen, int font_height)
{
    pic_vector_setup setup{};
    setup.format = format;
    setup.width = screen.width;
    setup.height = screen.height;
    setup.font_scale = font_height / FONT_HEIGHT;
    setup.colours = screen.colours;
    for (int i = 0; i < screen.colours; ++i)
        for (int c = 0; c < 3; ++c)
            setup.rgb[i][c] = screen.rgb[i][c];
    const int mask = screen.colours - 1;
    for (int c = 0; c < 3; ++c) {
        setup.rgb[style.fg_colour & mask][c] = 0;
        setup.rgb[style.bg_colour & mask][c] = 255;
    }
    return setup;
}

bool write_png(const char *path, const dev_pixel_view &view, std::string *error)
{
    return pic_write_png(path, view.pixels, view.width, view.height, view.rgb, view.colours, error);
}

bool write_vector(pic_format format, const char *path, const picture_source &src,
                  const dev_pixel_view &screen, std::string *error)
{
    const int font_height = src.screen->font_height(src.screen->self);
    pic_vector *picture =
        pic_vector_begin(vector_setup(format, *src.style, screen, font_height), error);
    if (!picture) {
        *error = std::string("Could not write ") + path + ": " + *error;
        return false;
    }
    app_replay_picture(src, pic_vector_sink(picture));
    return pic_vector_end(picture, path, error);
}

bool exists(const std::string &path)
{
    struct stat st {
    };
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

bool app_export(pic_format format, const char *path, const picture_source &src)
{
    dev_pixel_view pixels;
    if (!dev_sink_pixels(*src.screen, &pixels))
        return false;
    std::string error;
    const bool ok = format == PIC_PNG ? write_png(path, pixels, &error)
                                      : write_vector(format, path, src, pixels, &error);
    if (!ok)
        std::fprintf(stderr, "%s\n", error.c_str());
    return ok;
}

void app_export_files(const export_files &files, const picture_source &src)
{
    if (files.png)
        app_export(PIC_PNG, files.png, src);
    if (files.svg)
        app_export(PIC_SVG, files.svg, src);
    if (files.pdf)
        app_export(PIC_PDF, files.pdf, src);
}

int app_next_export_number()
{
    char png[32], pdf[32];
    int n = 0;
    for (;; ++n) {
        std::snprintf(png, sizeof png, "svplot-%03d.png", n);
        std::snprintf(pdf, sizeof pdf, "svplot-%03d.pdf", n);
        if (!exists(png) && !exists(pdf))
            return n;
    }
}

void app_export_numbered(const picture_source &src)
{
    const int n = app_next_export_number();
    char png[32], pdf[32];
    std::snprintf(png, sizeof png, "svplot-%03d.png", n);
    std::snprintf(pdf, sizeof pdf, "svplot-%03d.pdf", n);
    const bool png_ok = app_export(PIC_PNG, png, src);
    const bool pdf_ok = app_export(PIC_PDF, pdf, src);
    if (png_ok && pdf_ok)
        std::printf("Exported %s, %s\n", png, pdf);
    else if (png_ok || pdf_ok)
        std::printf("Exported %s\n", png_ok ? png : pdf);
    std::fflush(stdout);
}
