// Pictures of the screen in files.
//
// Sections: writing a file whole; the PNG writer; the vector picture (its
// state, the pixels it has covered, the sink's operations, begin and end).
#include "platform/picture.h"

#include "platform/font.h"

#include "platform/cairo_loader.h"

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
    auto fail = [&](int err) {
        *error = std::string("Could not write ") + path + ": " + std::strerror(err);
        return false;
    };
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(errno);
    size_t done = 0;
    int err = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    struct stat st {
    };
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0)
        return true;
    // A picture cut short is worth nothing; a device or a pipe is not ours to remove.
    if (regular)
        ::unlink(path);
    return fail(err);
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

} // namespace

bool pic_write_png(const char *path, const uint8_t *pixels, int width, int height,
                   const uint8_t (*rgb)[3], int n_colours, std::string *error)
{
    // Every row: filter byte 0 (none), then one index a pixel.
    const size_t row = static_cast<size_t>(width) + 1;
    std::vector<Bytef> raw(row * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw[y * row] = 0;
        std::memcpy(&raw[y * row + 1], pixels + static_cast<size_t>(y) * width,
                    static_cast<size_t>(width));
    }
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packed_size, '\0');
    if (compress2(reinterpret_cast<Bytef *>(packed.data()), &packed_size, raw.data(),
                  static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
        *error = std::string("Could not write ") + path + ": " + std::strerror(ENOMEM);
        return false;
    }
    packed.resize(packed_size);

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

// ---------------------------------------------------------------- vector picture

struct pic_vector {
    const cairo_api *cg; // the cairo functions
    pic_vector_setup setup;
    std::string bytes; // what the surface has written so far
    cairo_surface_t *surface = nullptr;
    cairo_t *cr = nullptr;

    int colour = 15;
    uint32_t background = 0;
    int16_t pos_x = 0;
    int16_t pos_y = 0;

    // The pixels covered in the current colour: covered[i] == run for each,
    // run counting up at every change of colour.
    std::vector<uint32_t> covered;
    uint32_t run = 1;
    // Drawing of the current colour not yet given to cairo: lines in its path,
    // boxes here, both painted when the colour changes or text comes.
    bool path_open = false;
    int16_t path_x = 0; // where the path ends
    int16_t path_y = 0;
    std::vector<int> boxes; // x, y, w, h

    // The monospace font: its size and where a glyph sits in a screen cell.
    double glyph_dx = 0;
    double baseline = 0;
};

namespace
{

cairo_status_t collect(void *closure, const unsigned char *data, unsigned int length)
{
    static_cast<pic_vector *>(closure)->bytes.append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void use_colour(pic_vector *p)
{
    const uint8_t *c = p->setup.rgb[p->colour];
    p->cg->set_source_rgb(p->cr, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0);
}

// Paints what is held of the current colour.
void flush(pic_vector *p)
{
    if (!p->path_open && p->boxes.empty())
        return;
    use_colour(p);
    if (p->path_open)
        p->cg->stroke(p->cr);
    p->path_open = false;
    for (size_t i = 0; i < p->boxes.size(); i += 4)
        p->cg->rectangle(p->cr, p->boxes[i], p->boxes[i + 1], p->boxes[i + 2], p->boxes[i + 3]);
    if (!p->boxes.empty())
        p->cg->fill(p->cr);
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
        if (!p->path_open || p->path_x != p->pos_x || p->path_y != p->pos_y)
            p->cg->move_to(p->cr, p->pos_x + 0.5, p->pos_y + 0.5);
        p->cg->line_to(p->cr, x + 0.5, y + 0.5);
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
    p->cg->move_to(p->cr, pts[0].x + 0.5, pts[0].y + 0.5);
    for (int i = 1; i < n; ++i)
        p->cg->line_to(p->cr, pts[i].x + 0.5, pts[i].y + 0.5);
    p->cg->close_path(p->cr);
    use_colour(p);
    p->cg->fill_preserve(p->cr); // the edges belong to the polygon, as on screen
    p->cg->stroke(p->cr);
}

void op_outtext(void *self, const char *text)
{
    auto *p = static_cast<pic_vector *>(self);
    const size_t len = std::strlen(text);
    const int cell = FONT_WIDTH * p->setup.font_scale;
    flush(p);
    use_colour(p);
    // Each character in its own cell, as on screen; characters the font has
    // no letter for (controls, bytes above 126) stand as '?'.
    std::string shown(text, len);
    for (char &c : shown)
        if (c < 32 || c > 126)
            c = '?';
    cairo_glyph_t *glyphs = nullptr;
    int n_glyphs = 0;
    cairo_text_cluster_t *clusters = nullptr;
    int n_clusters = 0;
    cairo_text_cluster_flags_t flags{};
    cairo_scaled_font_t *font = p->cg->get_scaled_font(p->cr);
    if (len > 0 && p->cg->scaled_font_text_to_glyphs(
                       font, 0, 0, shown.data(), static_cast<int>(len), &glyphs, &n_glyphs,
                       &clusters, &n_clusters, &flags) == CAIRO_STATUS_SUCCESS) {
        // Printable ASCII is one glyph a byte.
        for (int i = 0; i < n_glyphs; ++i) {
            glyphs[i].x = p->pos_x + static_cast<double>(i) * cell + p->glyph_dx;
            glyphs[i].y = p->pos_y + p->baseline;
        }
        p->cg->show_text_glyphs(p->cr, shown.data(), static_cast<int>(len), glyphs, n_glyphs,
                                clusters, n_clusters, flags);
        p->cg->glyph_free(glyphs);
        p->cg->text_cluster_free(clusters);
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

// The monospace font sized so that a capital is as tall as the screen
// font's (7 of its 8 rows) and standing on row 7, and widened so that one
// letter fills one cell: the text then reads as the screen's does, and a
// viewer picks it out in words.
void choose_font(pic_vector *p)
{
    const double s = p->setup.font_scale;
    p->cg->select_font_face(p->cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    p->cg->set_font_size(p->cr, 1.0);
    cairo_text_extents_t h{};
    p->cg->text_extents(p->cr, "H", &h);
    const double tall = h.height > 0 ? 7 * s / h.height : 9.6 * s;
    const double wide = h.x_advance > 0 ? FONT_WIDTH * s / h.x_advance : tall;
    const cairo_matrix_t m = {wide, 0, 0, tall, 0, 0};
    p->cg->set_font_matrix(p->cr, &m);
    p->glyph_dx = 0;
    p->baseline = 7 * s;
}

} // namespace

pic_vector *pic_vector_begin(const pic_vector_setup &setup, std::string *error)
{
    const char *why = nullptr;
    const cairo_api *cg = cairo_load(&why);
    if (!cg) {
        *error = why;
        return nullptr;
    }
    auto *p = new pic_vector;
    p->cg = cg;
    p->setup = setup;
    p->setup.font_scale = std::max(1, setup.font_scale);
    if (setup.colours < 2 || setup.colours > 256 || (setup.colours & (setup.colours - 1)) != 0)
        p->setup.colours = 16;
    p->colour = p->setup.colours - 1;
    const int w = setup.width, h = setup.height;
    p->covered.assign(static_cast<size_t>(w) * h, 0);
    if (setup.format == PIC_PDF) {
        // Landscape A4 in points; the picture as large as fits, centred.
        const double page_w = 841.89, page_h = 595.28;
        p->surface = p->cg->pdf_surface_create_for_stream(collect, p, page_w, page_h);
        p->cr = p->cg->create(p->surface);
        const double scale = std::min(page_w / w, page_h / h);
        p->cg->translate(p->cr, (page_w - w * scale) / 2, (page_h - h * scale) / 2);
        p->cg->scale(p->cr, scale, scale);
    } else {
        p->surface = p->cg->svg_surface_create_for_stream(collect, p, w, h);
        p->cg->svg_surface_set_document_unit(p->surface, CAIRO_SVG_UNIT_PX);
        p->cr = p->cg->create(p->surface);
    }
    // Nothing is drawn outside the screen, as on screen.
    p->cg->rectangle(p->cr, 0, 0, w, h);
    p->cg->clip(p->cr);
    p->cg->set_line_width(p->cr, 1.0);
    // Square caps reach half a pixel past each end: the end pixels are drawn,
    // and a line that stays on one pixel is that pixel.
    p->cg->set_line_cap(p->cr, CAIRO_LINE_CAP_SQUARE);
    p->cg->set_line_join(p->cr, CAIRO_LINE_JOIN_MITER);
    p->cg->set_fill_rule(p->cr, CAIRO_FILL_RULE_EVEN_ODD);
    choose_font(p);
    return p;
}

dev_sink pic_vector_sink(pic_vector *picture)
{
    return dev_sink{picture,        op_width,       op_height,     op_set_color, op_get_color,
                    op_set_bkcolor, op_moveto,      op_lineto,     op_fill_rect, op_fill_polygon,
                    op_outtext,     op_text_extent, op_font_height};
}

bool pic_vector_end(pic_vector *p, const char *path, std::string *error)
{
    flush(p);
    p->cg->show_page(p->cr);
    p->cg->destroy(p->cr);
    p->cg->surface_finish(p->surface);
    const cairo_status_t status = p->cg->surface_status(p->surface);
    p->cg->surface_destroy(p->surface);
    bool ok;
    if (status != CAIRO_STATUS_SUCCESS) {
        *error = std::string("Could not write ") + path + ": " + p->cg->status_to_string(status);
        ok = false;
    } else {
        ok = pic_write_file(path, p->bytes, error);
    }
    delete p;
    return ok;
}
