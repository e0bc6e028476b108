/*
 * Decodes PNG files into rgb_image, renders SVG and PDF files to PNG with external tools so that
 * they take the same path, and compares the results. A rendering made at a larger scale is first
 * brought back to picture size by sample_at_centres, then match_pixels counts how much of the
 * wanted drawing is present. The reading and rendering functions report failure by returning false
 * with the reason in *why.
 */
#include "picture_support.h"

#include "test_support.h"
#include "x11_support.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

bool read_png(const std::string &path, rgb_image *out, std::string *why)
{
    // cairo returns a surface even on failure, with the error as its status, so the failing path
    // has to destroy it too.
    cairo_surface_t *s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        *why = path + ": " + cairo_status_to_string(cairo_surface_status(s));
        cairo_surface_destroy(s);
        return false;
    }
    cairo_surface_flush(s);
    out->width = cairo_image_surface_get_width(s);
    out->height = cairo_image_surface_get_height(s);
    // The stride is in bytes and may be larger than width * 4, so each row is located by it and
    // not by the width.
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char *data = cairo_image_surface_get_data(s);
    out->rgb.resize(static_cast<size_t>(out->width) * out->height);
    for (int y = 0; y < out->height; ++y) {
        const auto *row =
            reinterpret_cast<const uint32_t *>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < out->width; ++x)
            out->rgb[static_cast<size_t>(y) * out->width + x] = row[x] & 0xFFFFFF;
    }
    cairo_surface_destroy(s);
    return true;
}

namespace
{

// Runs args[0] after looking up its full path, which run_program needs because it does not search
// PATH. The tool runs in the folder "/", so file names among the arguments must be absolute.
bool run_tool(std::vector<std::string> args, std::string *why)
{
    const std::string program = find_program(args[0].c_str());
    if (program.empty()) {
        *why = args[0] + " is not installed";
        return false;
    }
    args[0] = program;
    const program_result r = run_program(args, "/");
    if (r.status != 0) {
        *why = args[0] + " failed: " + r.err;
        return false;
    }
    return true;
}

} // namespace

bool render_svg(const std::string &path, rgb_image *out, std::string *why)
{
    const std::string png = path + ".rendered.png";
    // A white page under the picture, as a viewer shows it.
    return run_tool({"rsvg-convert", "-b", "white", "-o", png, path}, why) &&
           read_png(png, out, why);
}

bool render_pdf(const std::string &path, double dpi, rgb_image *out, std::string *why)
{
    const std::string base = path + ".rendered";
    char r[32];
    // With -singlefile pdftoppm adds no page number to the name, so the output is exactly base +
    // ".png".
    std::snprintf(r, sizeof r, "%.6f", dpi);
    return run_tool({"pdftoppm", "-r", r, "-png", "-singlefile", path, base}, why) &&
           read_png(base + ".png", out, why);
}

rgb_image sample_at_centres(const rgb_image &rendered, int w, int h, double k, double dx, double dy)
{
    rgb_image out;
    out.width = w;
    out.height = h;
    out.rgb.assign(static_cast<size_t>(w) * h, 0xFFFFFF);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The centre of the pixel is scaled and shifted: with k = 2 and dx = 10, x = 3 reads
            // column 3.5 * 2 + 10 = 17. floor keeps a position such as -0.3 outside the picture,
            // where a bare cast would make it column 0. Pixels that fall outside stay white.
            const int u = static_cast<int>(std::floor((x + 0.5) * k + dx));
            const int v = static_cast<int>(std::floor((y + 0.5) * k + dy));
            if (u >= 0 && v >= 0 && u < rendered.width && v < rendered.height)
                out.rgb[static_cast<size_t>(y) * w + x] = rendered.at(u, v);
        }
    return out;
}

// The match goes one way: drawing in got where want is white is not counted, and calling it with
// the pictures swapped checks that direction. A reach of 1 searches the 3 x 3 pixels around each
// position, clipped to the edges of got.
picture_match match_pixels(const rgb_image &want, const rgb_image &got, int reach, int levels)
{
    auto near = [levels](uint32_t a, uint32_t b) {
        for (int shift = 0; shift <= 16; shift += 8)
            if (std::abs(int(a >> shift & 255) - int(b >> shift & 255)) > levels)
                return false;
        return true;
    };
    picture_match m;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            const uint32_t c = want.at(x, y);
            if (c == 0xFFFFFF)
                continue;
            ++m.checked;
            const int gx = x, gy = y;
            bool found = false;
            for (int j = -reach; j <= reach && !found; ++j)
                for (int i = -reach; i <= reach && !found; ++i) {
                    const int u = gx + i, v = gy + j;
                    found = u >= 0 && v >= 0 && u < got.width && v < got.height &&
                            near(got.at(u, v), c);
                }
            m.found += found;
            // checked already includes this pixel, so checked - found is the number of misses with
            // this one. Only the first five are described, which keeps the message short.
            if (!found && m.checked - m.found <= 5) {
                char at[48];
                std::snprintf(at, sizeof at, "(%d,%d) %06X, near it:", x, y, c);
                m.misses.append(at);
                for (int j = -reach; j <= reach; ++j)
                    for (int i = -reach; i <= reach; ++i)
                        if (x + i >= 0 && y + j >= 0 && x + i < got.width && y + j < got.height) {
                            std::snprintf(at, sizeof at, " %06X", got.at(x + i, y + j));
                            m.misses.append(at);
                        }
                m.misses.append("; ");
            }
        }
    return m;
}
