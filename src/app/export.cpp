#include "app/export.h"

#include "gfx/layout.h"
#include "gfx/primitives.h"
#include "gfx/traces.h"
#include "platform/device.h"
#include "platform/font.h"
#include "platform/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

// The vector picture's colours: the screen's own, masked by its mode, with
// the background printed white and the foreground black (as the dump prints
// them), so that the picture reads on paper.
pic_vector_setup vector_setup(pic_format format, const draw_style &style)
{
    dev_videoconfig vc{};
    dev_get_videoconfig(&vc);
    pic_vector_setup setup{};
    setup.format = format;
    setup.width = vc.numxpixels;
    setup.height = vc.numypixels;
    setup.font_scale = dev_font_height() / FONT_HEIGHT;
    setup.colours = vc.numcolors;
    for (int i = 0; i < vc.numcolors; ++i)
        dev_display_rgb(i, setup.rgb[i]);
    const int mask = vc.numcolors - 1;
    for (int c = 0; c < 3; ++c) {
        setup.rgb[style.fg_colour & mask][c] = 0;
        setup.rgb[style.bg_colour & mask][c] = 255;
    }
    return setup;
}

bool write_png(const char *path, std::string *error)
{
    dev_videoconfig vc{};
    dev_get_videoconfig(&vc);
    uint8_t rgb[256][3] = {};
    for (int i = 0; i < vc.numcolors; ++i)
        dev_display_rgb(i, rgb[i]);
    return pic_write_png(path, dev_pixels(), vc.numxpixels, vc.numypixels, rgb, vc.numcolors,
                         error);
}

bool write_vector(pic_format format, const char *path, const draw_style &style, plot_list list,
                  std::string *error)
{
    pic_vector *picture = pic_vector_begin(vector_setup(format, style), error);
    if (!picture) {
        *error = std::string("Could not write ") + path + ": " + *error;
        return false;
    }
    const dev_sink sink = pic_vector_sink(picture);
    gr_canvas canvas = gr_make_canvas(&sink);
    plt_draw_all(canvas, style, list);
    plt_marks(canvas, style, list);
    return pic_vector_end(picture, path, error);
}

bool exists(const std::string &path)
{
    struct stat st {
    };
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

bool app_export(pic_format format, const char *path, const draw_style &style, plot_list list)
{
    if (dev_pixels() == nullptr)
        return false;
    std::string error;
    const bool ok = format == PIC_PNG ? write_png(path, &error)
                                      : write_vector(format, path, style, list, &error);
    if (!ok)
        std::fprintf(stderr, "%s\n", error.c_str());
    return ok;
}

void app_export_files(const export_files &files, const draw_style &style, plot_list list)
{
    if (files.png)
        app_export(PIC_PNG, files.png, style, list);
    if (files.svg)
        app_export(PIC_SVG, files.svg, style, list);
    if (files.pdf)
        app_export(PIC_PDF, files.pdf, style, list);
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

namespace
{

// Takes svplot-NNN.png and svplot-NNN.pdf for this run with exclusive
// creation, from the first free number on: a run that took a name first keeps
// it, and this one moves on to the next number. False, after one line naming
// the file and the reason, when a name cannot be made at all (a folder that
// cannot be written).
bool claim_export_number(char (&png)[32], char (&pdf)[32])
{
    for (int n = app_next_export_number();; ++n) {
        std::snprintf(png, sizeof png, "svplot-%03d.png", n);
        std::snprintf(pdf, sizeof pdf, "svplot-%03d.pdf", n);
        int err = platform_claim_file(png);
        if (err == 0) {
            err = platform_claim_file(pdf);
            if (err == 0)
                return true;
            ::unlink(png);
        }
        if (err != EEXIST) {
            std::fprintf(stderr, "Could not write %s: %s\n", err == 0 ? pdf : png,
                         std::strerror(err));
            return false;
        }
    }
}

} // namespace

void app_export_numbered(const draw_style &style, plot_list list)
{
    if (dev_pixels() == nullptr)
        return;
    char png[32], pdf[32];
    if (!claim_export_number(png, pdf))
        return;
    const bool png_ok = app_export(PIC_PNG, png, style, list);
    const bool pdf_ok = app_export(PIC_PDF, pdf, style, list);
    // A picture that failed leaves its name empty: it is given back.
    if (!png_ok)
        ::unlink(png);
    if (!pdf_ok)
        ::unlink(pdf);
    if (png_ok && pdf_ok)
        std::printf("Exported %s, %s\n", png, pdf);
    else if (png_ok || pdf_ok)
        std::printf("Exported %s\n", png_ok ? png : pdf);
    std::fflush(stdout);
}

namespace
{

bool same_file(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What an export at path would write over, or "": an input, morlen.ps, or
// the picture of an export before it (names of the same final file, or two
// names of one existing file).
std::string clash_of(const char *path, const std::vector<const char *> &inputs,
                     const std::vector<std::pair<const char *, const char *>> &before)
{
    const std::string final_path = platform_final_path(path);
    struct stat it {
    };
    const bool exists = ::stat(path, &it) == 0;
    auto same = [&](const char *other) {
        struct stat st {
        };
        return platform_final_path(other) == final_path ||
               (exists && ::stat(other, &st) == 0 && same_file(it, st));
    };
    for (const char *input : inputs)
        if (same(input))
            return "an input file";
    if (same("morlen.ps"))
        return "morlen.ps";
    for (const auto &[name, other] : before)
        if (same(other))
            return std::string(name) + "'s picture";
    return "";
}

} // namespace

void app_refuse_own_files(export_files *files, const std::vector<const char *> &inputs)
{
    const std::pair<const char *, const char **> pictures[] = {
        {"--PNG", &files->png}, {"--SVG", &files->svg}, {"--PDF", &files->pdf}};
    std::vector<std::pair<const char *, const char *>> kept;
    for (const auto &[name, path] : pictures) {
        if (*path == nullptr)
            continue;
        const std::string clash = clash_of(*path, inputs, kept);
        if (!clash.empty()) {
            std::fprintf(stderr, "%s %s would write over %s, ignored\n", name, *path,
                         clash.c_str());
            *path = nullptr;
        } else {
            kept.emplace_back(name, *path);
        }
    }
}
