// Pictures of the screen in files.
//
// Sections: writing a file whole; the PNG writer; the vector picture (its
// state, the pixels it has covered, the sink's operations, begin and end).
// The vector picture decides what is drawn, and leaves out what covers only
// pixels covered already; its writers (platform/picture_pdf.cpp on cairo,
// platform/picture_svg.cpp our own) only write it.
#include "platform/picture.h"

#include "platform/font.h"

#include "platform/picture_backends.h"
#include "platform/replace_file.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// ---------------------------------------------------------------- files

bool pic_write_file(const char *path, const std::string &bytes, std::string *error)
{
    const int err = platform_replace_file(path, bytes);
    if (err == 0)
        return true;
    *error = std::string("Could not write ") + path + ": " +
             (err == ENXIO ? "not a regular file" : std::strerror(err));
    return false;
}

// ---------------------------------------------------------------- PNG

namespace
{

void put_u32(std::string &out, uint32_t v)
{
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
    out.append(b, 4);
}

void put_chunk(std::string &out, const char type[4], const std::string &data)
{
    put_u32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.append(type, 4);
    out += data;
    const auto *p = reinterpret_cast<const Bytef *>(out.data() + start);
    put_u32(out, static_cast<uint32_t>(crc32(0, p, static_cast<uInt>(out.size() - start))));
}

// The rows of an image for the IDAT chunk: each row (row_bytes of pixels)
// after its filter byte 0 (none), deflated; false with the reason in error.
bool pack_rows(const uint8_t *pixels, size_t row_bytes, int height, const char *path,
               std::string *packed, std::string *error)
{
    const size_t row = row_bytes + 1;
    std::vector<Bytef> raw(row * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw[y * row] = 0;
        std::memcpy(&raw[y * row + 1], pixels + static_cast<size_t>(y) * row_bytes, row_bytes);
    }
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    packed->assign(packed_size, '\0');
    if (compress2(reinterpret_cast<Bytef *>(packed->data()), &packed_size, raw.data(),
                  static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
        *error = std::string("Could not write ") + path + ": " + std::strerror(ENOMEM);
        return false;
    }
    packed->resize(packed_size);
    return true;
}

} // namespace

bool pic_write_png(const char *path, const uint8_t *pixels, int width, int height,
                   const uint8_t (*rgb)[3], int n_colours, std::string *error)
{
    // Every row: one index a pixel.
    std::string packed;
    if (!pack_rows(pixels, static_cast<size_t>(width), height, path, &packed, error))
        return false;

    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put_u32(header, static_cast<uint32_t>(width));
    put_u32(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x03\x00\x00\x00", 5); // 8-bit indices, deflate, no interlace
    put_chunk(out, "IHDR", header);
    std::string plte;
    for (int i = 0; i < n_colours; ++i)
        plte.append(reinterpret_cast<const char *>(rgb[i]), 3);
    put_chunk(out, "PLTE", plte);
    put_chunk(out, "IDAT", packed);
    put_chunk(out, "IEND", std::string());
    return pic_write_file(path, out, error);
}

bool pic_write_png_rgb(const char *path, const uint8_t *rgb, int width, int height, int dpi,
                       std::string *error)
{
    std::string packed;
    if (!pack_rows(rgb, static_cast<size_t>(width) * 3, height, path, &packed, error))
        return false;
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put_u32(header, static_cast<uint32_t>(width));
    put_u32(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, deflate, no interlace
    put_chunk(out, "IHDR", header);
    if (dpi > 0) {
        // Pixels per metre on both axes, the unit byte 1 (the metre).
        const uint32_t per_metre = static_cast<uint32_t>(dpi / 0.0254 + 0.5);
        std::string phys;
        put_u32(phys, per_metre);
        put_u32(phys, per_metre);
        phys += '\x01';
        put_chunk(out, "pHYs", phys);
    }
    put_chunk(out, "IDAT", packed);
    put_chunk(out, "IEND", std::string());
    return pic_write_file(path, out, error);
}

// ---------------------------------------------------------------- vector picture

struct pic_vector {
    pic_vector_setup setup;
    pic_pdf *pdf = nullptr; // one of the two writers
    pic_svg *svg = nullptr;

    int colour = 15;
    uint32_t background = 0;
    int16_t pos_x = 0;
    int16_t pos_y = 0;

    // The pixels covered in the current colour: covered[i] == run for each,
    // run counting up at every change of colour.
    std::vector<uint32_t> covered;
    uint32_t run = 1;
    // Drawing of the current colour not yet painted: lines in the writer's
    // path, boxes here, both painted when the colour changes or text comes.
    bool path_open = false;
    int16_t path_x = 0; // where the path ends
    int16_t path_y = 0;
    std::vector<int> boxes; // x, y, w, h
};

namespace
{

pic_rgb current_rgb(const pic_vector *p)
{
    return p->setup.rgb[p->colour];
}

// Paints what is held of the current colour.
void flush(pic_vector *p)
{
    if (!p->path_open && p->boxes.empty())
        return;
    if (p->pdf)
        pdf_paint(p->pdf, current_rgb(p), p->path_open, p->boxes);
    else
        svg_paint(p->svg, current_rgb(p), p->path_open, p->boxes);
    p->path_open = false;
    p->boxes.clear();
}

// Marks the pixels on screen of a line (both ends included) as covered;
// true when one of them was not covered yet.
bool cover_line(pic_vector *p, int x0, int y0, int x1, int y1)
{
    const int w = p->setup.width, h = p->setup.height;
    const int dx = x1 - x0, dy = y1 - y0;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    bool fresh = false;
    for (int i = 0; i <= steps; ++i) {
        const int x =
            steps
                ? x0 + static_cast<int>((2LL * i * dx + (dx >= 0 ? steps : -steps)) / (2LL * steps))
                : x0;
        const int y =
            steps
                ? y0 + static_cast<int>((2LL * i * dy + (dy >= 0 ? steps : -steps)) / (2LL * steps))
                : y0;
        if (x < 0 || y < 0 || x >= w || y >= h)
            continue;
        uint32_t &c = p->covered[static_cast<size_t>(y) * w + x];
        if (c != p->run) {
            c = p->run;
            fresh = true;
        }
    }
    return fresh;
}

// The same for the columns xa..xb and rows ya..yb, already on screen.
bool cover_box(pic_vector *p, int xa, int ya, int xb, int yb)
{
    bool fresh = false;
    for (int y = ya; y <= yb; ++y) {
        uint32_t *c = &p->covered[static_cast<size_t>(y) * p->setup.width];
        for (int x = xa; x <= xb; ++x)
            if (c[x] != p->run) {
                c[x] = p->run;
                fresh = true;
            }
    }
    return fresh;
}

int op_width(void *self)
{
    return static_cast<pic_vector *>(self)->setup.width;
}

int op_height(void *self)
{
    return static_cast<pic_vector *>(self)->setup.height;
}

int op_set_color(void *self, int colour)
{
    auto *p = static_cast<pic_vector *>(self);
    const int previous = p->colour;
    const int masked = colour & (p->setup.colours - 1);
    if (masked != p->colour) {
        flush(p);
        p->colour = masked;
        ++p->run;
    }
    return previous;
}

int op_get_color(void *self)
{
    return static_cast<pic_vector *>(self)->colour;
}

uint32_t op_set_bkcolor(void *self, uint32_t colour)
{
    auto *p = static_cast<pic_vector *>(self);
    const uint32_t previous = p->background;
    p->background = colour; // the page shows the background as the setup's colour 0
    return previous;
}

void op_moveto(void *self, int16_t x, int16_t y)
{
    auto *p = static_cast<pic_vector *>(self);
    p->pos_x = x;
    p->pos_y = y;
}

void op_fill_rect(void *self, int x0, int y0, int x1, int y1)
{
    auto *p = static_cast<pic_vector *>(self);
    const int xa = std::max(std::min(x0, x1), 0);
    const int xb = std::min(std::max(x0, x1), p->setup.width - 1);
    const int ya = std::max(std::min(y0, y1), 0);
    const int yb = std::min(std::max(y0, y1), p->setup.height - 1);
    if (xa > xb || ya > yb || !cover_box(p, xa, ya, xb, yb))
        return;
    p->boxes.insert(p->boxes.end(), {xa, ya, xb - xa + 1, yb - ya + 1});
}

void op_lineto(void *self, int16_t x, int16_t y)
{
    auto *p = static_cast<pic_vector *>(self);
    if (x == p->pos_x && y == p->pos_y) { // a line on one pixel is that pixel
        op_fill_rect(self, x, y, x, y);
        return;
    }
    if (cover_line(p, p->pos_x, p->pos_y, x, y)) {
        // A run of connected segments stays one path.
        if (!p->path_open || p->path_x != p->pos_x || p->path_y != p->pos_y) {
            if (p->pdf)
                pdf_move_to(p->pdf, p->pos_x, p->pos_y);
            else
                svg_move_to(p->svg, p->pos_x, p->pos_y);
        }
        if (p->pdf)
            pdf_line_to(p->pdf, x, y);
        else
            svg_line_to(p->svg, x, y);
        p->path_open = true;
        p->path_x = x;
        p->path_y = y;
    }
    p->pos_x = x;
    p->pos_y = y;
}

void op_fill_polygon(void *self, int n, const dev_point *pts)
{
    auto *p = static_cast<pic_vector *>(self);
    if (n < 3)
        return;
    // A box given by its four corners is a box of whole pixels.
    if (n == 4 && pts[0].y == pts[1].y && pts[1].x == pts[2].x && pts[2].y == pts[3].y &&
        pts[3].x == pts[0].x) {
        op_fill_rect(self, pts[0].x, pts[0].y, pts[2].x, pts[2].y);
        return;
    }
    flush(p);
    if (p->pdf)
        pdf_polygon(p->pdf, current_rgb(p), n, pts);
    else
        svg_polygon(p->svg, current_rgb(p), n, pts);
}

void op_outtext(void *self, const char *text)
{
    auto *p = static_cast<pic_vector *>(self);
    const size_t len = std::strlen(text);
    const int cell = FONT_WIDTH * p->setup.font_scale;
    flush(p);
    std::string shown(text, len);
    if (p->pdf) {
        // Each character in its own cell, as on screen; characters the font
        // has no letter for (controls, bytes above 126) stand as '?'.
        for (char &c : shown)
            if (c < 32 || c > 126)
                c = '?';
        pdf_text(p->pdf, current_rgb(p), p->pos_x, p->pos_y, shown);
    } else {
        svg_text(p->svg, current_rgb(p), p->pos_x, p->pos_y, shown);
    }
    p->pos_x = static_cast<int16_t>(p->pos_x + static_cast<int64_t>(len % 65536) * cell);
}

int op_text_extent(void *self, const char *text)
{
    const int cell = FONT_WIDTH * static_cast<pic_vector *>(self)->setup.font_scale;
    const size_t len = std::strlen(text);
    return static_cast<int>(std::min<size_t>(len, 0x7FFFFFFF / cell) * cell);
}

int op_font_height(void *self)
{
    return FONT_HEIGHT * static_cast<pic_vector *>(self)->setup.font_scale;
}

} // namespace

pic_vector *pic_vector_begin(const pic_vector_setup &setup, std::string *error)
{
    pic_vector_setup checked = setup;
    checked.font_scale = std::max(1, setup.font_scale);
    if (setup.colours < 2 || setup.colours > 256 || (setup.colours & (setup.colours - 1)) != 0)
        checked.colours = 16;
    pic_pdf *pdf = nullptr;
    if (setup.format == PIC_PDF && !(pdf = pdf_begin(checked, error)))
        return nullptr;
    auto *p = new pic_vector;
    p->setup = checked;
    p->pdf = pdf;
    if (!pdf)
        p->svg = svg_begin(checked);
    p->colour = p->setup.colours - 1;
    p->covered.assign(static_cast<size_t>(setup.width) * setup.height, 0);
    return p;
}

dev_sink pic_vector_sink(pic_vector *picture)
{
    return dev_sink{picture,        op_width,       op_height,      op_set_color, op_get_color,
                    op_set_bkcolor, op_moveto,      op_lineto,      op_fill_rect, op_fill_polygon,
                    op_outtext,     op_text_extent, op_font_height, nullptr,      nullptr,
                    nullptr,        nullptr,        nullptr};
}

bool pic_vector_end(pic_vector *p, const char *path, std::string *error)
{
    flush(p);
    std::string bytes;
    bool ok = true;
    if (p->pdf) {
        std::string reason;
        ok = pdf_end(p->pdf, &bytes, &reason);
        if (!ok)
            *error = std::string("Could not write ") + path + ": " + reason;
    } else {
        bytes = svg_end(p->svg);
    }
    delete p;
    return ok && pic_write_file(path, bytes, error);
}
