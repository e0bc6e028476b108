#include "app/export.h"

#include "app/report.h"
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
    // lstat does not follow links, so a symbolic link whose target is gone still counts as a taken
    // name.
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

bool app_export(pic_format format, const char *path, const picture_source &src,
                const export_options &asked)
{
    dev_pixel_view pixels;
    if (!dev_sink_pixels(*src.screen, &pixels))
        return false;
    // The report figure has time and elevation axes only: a sky plot drawn
    // there would be its points joined along an axis of epochs. It is
    // written as the screen shows it, and the run says so.
    export_options options = asked;
    if (options.report && src.list != nullptr && src.list[0] != nullptr &&
        src.list[0]->x_axis.kind == axis_kind::polar) {
        options.report = false;
        std::fprintf(
            stderr, "%s: --STYLE report draws no sky plot, written as the screen shows it\n", path);
    }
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

namespace
{

// Takes BASE-NNN.png, BASE-NNN.svg and BASE-NNN.pdf for this run with
// exclusive creation, from the first free number on: a run that took a name
// first keeps it, and this one moves on to the next number. False, after one
// line naming the file and the reason, when a name cannot be made at all (a
// folder that cannot be written).
bool claim_export_number(const char *base, const char *const (&extensions)[3],
                         std::string (&paths)[3])
{
    for (int n = app_next_export_number(base);; ++n) {
        int err = 0;
        int k = 0;
        for (; k < 3 && err == 0; ++k) {
            paths[k] = numbered(base, n, extensions[k]);
            err = platform_claim_file(paths[k].c_str());
        }
        if (err == 0)
            return true;
        // The names taken before the one that failed are given back.
        for (int j = 0; j + 1 < k; ++j)
            ::unlink(paths[j].c_str());
        if (err != EEXIST) {
            std::fprintf(stderr, "Could not write %s: %s\n", paths[k - 1].c_str(),
                         std::strerror(err));
            return false;
        }
    }
}

} // namespace

void app_export_numbered(const picture_source &src, const export_options &options)
{
    dev_pixel_view pixels;
    if (!dev_sink_pixels(*src.screen, &pixels))
        return;
    const pic_format formats[3] = {PIC_PNG, PIC_SVG, PIC_PDF};
    const char *const extensions[3] = {"png", "svg", "pdf"};
    std::string paths[3];
    if (!claim_export_number(options.base, extensions, paths))
        return;
    std::string written;
    for (int k = 0; k < 3; ++k) {
        if (app_export(formats[k], paths[k].c_str(), src, options))
            written += (written.empty() ? "" : ", ") + paths[k];
        else
            ::unlink(paths[k].c_str()); // a picture that failed gives its name back
    }
    if (!written.empty())
        std::printf("Exported %s\n", written.c_str());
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
