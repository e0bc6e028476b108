#include "app/export.h"

#include "app/report.h"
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

bool app_export(pic_format format, const char *path, const picture_source &src,
                const export_options &options)
{
    dev_pixel_view pixels;
    if (!dev_sink_pixels(*src.screen, &pixels))
        return false;
    std::string error;
    bool ok;
    if (options.report || options.width > 0)
        ok = app_export_figure(format, path, src, options, &error);
    else
        ok = format == PIC_PNG ? write_png(path, pixels, &error)
                               : write_vector(format, path, src, pixels, &error);
    if (!ok)
        std::fprintf(stderr, "%s\n", error.c_str());
    return ok;
}

void app_export_files(const export_files &files, const picture_source &src,
                      const export_options &options)
{
    if (files.png)
        app_export(PIC_PNG, files.png, src, options);
    if (files.svg)
        app_export(PIC_SVG, files.svg, src, options);
    if (files.pdf)
        app_export(PIC_PDF, files.pdf, src, options);
}

namespace
{

std::string numbered(const char *base, int n, const char *extension)
{
    char number[16];
    std::snprintf(number, sizeof number, "-%03d.", n);
    return std::string(base != nullptr ? base : "svplot") + number + extension;
}

} // namespace

int app_next_export_number(const char *base)
{
    for (int n = 0;; ++n)
        if (!exists(numbered(base, n, "png")) && !exists(numbered(base, n, "svg")) &&
            !exists(numbered(base, n, "pdf")))
            return n;
}

void app_export_numbered(const picture_source &src, const export_options &options)
{
    const int n = app_next_export_number(options.base);
    const pic_format formats[3] = {PIC_PNG, PIC_SVG, PIC_PDF};
    const char *extensions[3] = {"png", "svg", "pdf"};
    std::string written;
    for (int k = 0; k < 3; ++k) {
        const std::string path = numbered(options.base, n, extensions[k]);
        if (app_export(formats[k], path.c_str(), src, options))
            written += (written.empty() ? "" : ", ") + path;
    }
    if (!written.empty())
        std::printf("Exported %s\n", written.c_str());
    std::fflush(stdout);
}
