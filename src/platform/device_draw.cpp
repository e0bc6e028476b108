// The software framebuffer device: the drawing into its pixels.
//
// Sections: spans and lines (the clipped Bresenham walk), boxes and the
// characters wholly on the screen; the dev_ calls that draw: the pen, lines,
// polygons and boxes, text in the 8x8 font (scaled on native screens),
// pixels.
#include "platform/device.h"

#include "platform/device_state.h"
#include "platform/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// ---- spans, lines and boxes -------------------------------------------------

inline void put(int x, int y, uint8_t c)
{
    dev_state.pixels[static_cast<size_t>(y) * dev_state.width + x] = c;
}

void hspan(int xa, int xb, int y, uint8_t c)
{
    if (y < 0 || y >= dev_state.height)
        return;
    if (xa > xb)
        std::swap(xa, xb);
    xa = std::max(xa, 0);
    xb = std::min(xb, dev_state.width - 1);
    if (xa <= xb)
        std::memset(&dev_state.pixels[static_cast<size_t>(y) * dev_state.width + xa], c,
                    static_cast<size_t>(xb - xa + 1));
}

// Bresenham along the major axis: a line of `major` steps (major >= minor >= 1)
// moves k(i) = round-half-down(i * minor / major) along the minor axis at step
// i. first_at_least(K) is the first step with k >= K, last_at_most(K) the
// last step with k <= K.
struct bresenham {
    int64_t major;
    int64_t minor;
    int64_t k(int64_t i) const
    {
        return (2 * i * minor + major - 1) / (2 * major);
    }
    int64_t first_at_least(int64_t K) const
    {
        if (K <= 0)
            return 0;
        int64_t i = (2 * major * K - major + 1 + 2 * minor - 1) / (2 * minor);
        while (i > 0 && k(i - 1) >= K)
            --i;
        while (k(i) < K)
            ++i;
        return i;
    }
    int64_t last_at_most(int64_t K) const
    {
        if (K >= minor)
            return major;
        int64_t i = (2 * major * K + major) / (2 * minor);
        while (i > 0 && k(i) > K)
            --i;
        while (i < major && k(i + 1) <= K)
            ++i;
        return i;
    }
};

// Draws the part within [a_lo, a_hi] x [b_lo, b_hi] of the line from (a0,
// b0) to (a0 + major, b0 + sb * minor) in a coordinate frame where a is the
// major axis; a_stride and b_stride are the framebuffer steps. The pixels
// drawn are those of the whole line that lie in the window.
void major_line(int a0, int b0, int major, int minor, int sb, int a_lo, int a_hi, int b_lo,
                int b_hi, int64_t a_stride, int64_t b_stride, uint8_t c)
{
    const int b1 = b0 + sb * minor;
    int64_t lo = 0;
    int64_t hi = major;
    // A line wholly in the window (most are) needs no clipping, and starts
    // its steps at the first of them.
    const bool inside =
        a0 >= a_lo && a0 + major <= a_hi && std::min(b0, b1) >= b_lo && std::max(b0, b1) <= b_hi;
    if (!inside) {
        bresenham br{major, minor};
        lo = std::max<int64_t>(0, a_lo - a0);
        hi = std::min<int64_t>(major, a_hi - a0);
        if (lo > hi)
            return;
        int64_t klo = sb > 0 ? b_lo - b0 : b0 - b_hi;
        int64_t khi = sb > 0 ? b_hi - b0 : b0 - b_lo;
        klo = std::max<int64_t>(klo, 0);
        khi = std::min<int64_t>(khi, minor);
        if (klo > khi)
            return;
        lo = std::max(lo, br.first_at_least(klo));
        hi = std::min(hi, br.last_at_most(khi));
        if (lo > hi)
            return;
    }

    const int64_t two_major = 2 * major, two_minor = 2 * minor;
    // From step lo: q = 2 lo minor + major - 1, whose quotient by 2 major is
    // the minor steps made so far and whose remainder is the error; at step
    // 0 they are 0 and major - 1, without a division.
    int64_t q = 2 * lo * minor + major - 1;
    int64_t r = lo == 0 ? major - 1 : q % two_major;
    int64_t b = lo == 0 ? b0 : b0 + sb * (q / two_major);
    int64_t idx = (a0 + lo) * a_stride + b * b_stride;
    const int64_t b_step = sb * b_stride;
    uint8_t *p = dev_state.pixels.data();
    for (int64_t i = lo; i <= hi; ++i) {
        p[idx] = c;
        idx += a_stride;
        r += two_minor;
        if (r >= two_major) {
            r -= two_major;
            idx += b_step;
        }
    }
}

// A solid line with both end pixels, clipped to the screen's rows from
// row_lo to row_hi (and its columns). The pixels drawn do not depend on the
// direction in which the line is given, nor on the rows it is clipped to.
void draw_line(int x0, int y0, int x1, int y1, uint8_t c, int row_lo, int row_hi)
{
    row_lo = std::max(row_lo, 0);
    row_hi = std::min(row_hi, dev_state.height - 1);
    if (row_lo > row_hi)
        return;
    if (y0 == y1) {
        if (y0 >= row_lo && y0 <= row_hi)
            hspan(x0, x1, y0, c);
        return;
    }
    if (x0 == x1) {
        if (x0 < 0 || x0 >= dev_state.width)
            return;
        const int ya = std::max(std::min(y0, y1), row_lo);
        const int yb = std::min(std::max(y0, y1), row_hi);
        // The pixel pointer and the row's length held apart from the screen's
        // state, which a store through a byte pointer could change as far as
        // the compiler knows (a reload and a multiplication each pixel).
        if (ya > yb)
            return;
        const size_t width = static_cast<size_t>(dev_state.width);
        uint8_t *p =
            dev_state.pixels.data() + static_cast<size_t>(ya) * width + static_cast<size_t>(x0);
        for (int y = ya; y <= yb; ++y, p += width)
            *p = c;
        return;
    }
    int adx = std::abs(x1 - x0), ady = std::abs(y1 - y0);
    if (adx >= ady) { // x-major, from the left end
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        major_line(x0, y0, adx, ady, y1 > y0 ? 1 : -1, 0, dev_state.width - 1, row_lo, row_hi, 1,
                   dev_state.width, c);
    } else { // y-major, from the top end
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        major_line(y0, x0, ady, adx, x1 > x0 ? 1 : -1, row_lo, row_hi, 0, dev_state.width - 1,
                   dev_state.width, 1, c);
    }
}

void draw_line(int x0, int y0, int x1, int y1, uint8_t c)
{
    draw_line(x0, y0, x1, y1, c, 0, dev_state.height - 1);
}

// The filled rectangle between two corners, on the rows from row_lo to
// row_hi of the screen.
void fill_rect(int x0, int y0, int x1, int y1, uint8_t c, int row_lo, int row_hi)
{
    const int xa = std::max(std::min(x0, x1), 0);
    const int xb = std::min(std::max(x0, x1), dev_state.width - 1);
    const int ya = std::max(std::min(y0, y1), std::max(row_lo, 0));
    const int yb = std::min(std::max(y0, y1), std::min(row_hi, dev_state.height - 1));
    if (xa > xb || ya > yb)
        return;
    const size_t n = static_cast<size_t>(xb - xa + 1);
    // The row's length held apart from the screen's state (see draw_line).
    const size_t width = static_cast<size_t>(dev_state.width);
    uint8_t *row = &dev_state.pixels[static_cast<size_t>(ya) * width + xa];
    if (n == 1) { // a column's span, the commonest call of the trace drawing
        for (int y = ya; y <= yb; ++y, row += width)
            *row = c;
        return;
    }
    for (int y = ya; y <= yb; ++y, row += width) {
        if (n <= 8) // narrow columns, as of trace points: no call per row
            for (size_t i = 0; i < n; ++i)
                row[i] = c;
        else
            std::memset(row, c, n);
    }
}

// A character whose cell lies wholly on the screen (the marks' characters,
// the labels), the same pixels as the clipped loop of dev_outtext: only the
// set bits of each glyph row are visited, each a run of s pixels on s rows,
// with no test of the screen's edges.
void glyph_inside(const uint8_t *g, int x0, int y0, int s, uint8_t c)
{
    for (int r = 0; r < FONT_HEIGHT; ++r) {
        const unsigned bits = g[r];
        if (bits == 0)
            continue;
        for (int k = 0; k < s; ++k) {
            uint8_t *row = &dev_state.pixels[static_cast<size_t>(y0 + r * s + k) * dev_state.width +
                                             static_cast<size_t>(x0)];
            for (unsigned rest = bits; rest != 0; rest &= rest - 1) {
                const int b = 7 - __builtin_ctz(rest); // bit 0x80 is the cell's left column
                for (int j = 0; j < s; ++j)
                    row[b * s + j] = c;
            }
        }
    }
}

} // namespace

// ---- the dev_ calls that draw -----------------------------------------------

void dev_moveto(int16_t x, int16_t y)
{
    dev_state.pos_x = x;
    dev_state.pos_y = y;
}

void dev_lineto(int16_t x, int16_t y)
{
    if (dev_state.mode)
        draw_line(dev_state.pos_x, dev_state.pos_y, x, y, static_cast<uint8_t>(dev_state.colour));
    dev_state.pos_x = x;
    dev_state.pos_y = y;
}

// Scanline fill at pixel centres (even-odd rule), then the edges themselves
// as lines so that every edge pixel belongs to the polygon.
void dev_fill_polygon(int n, const dev_point *points)
{
    if (!dev_state.mode || n < 3)
        return;
    const uint8_t c = static_cast<uint8_t>(dev_state.colour);
    int ymin = points[0].y, ymax = points[0].y;
    for (int i = 1; i < n; ++i) {
        ymin = std::min<int>(ymin, points[i].y);
        ymax = std::max<int>(ymax, points[i].y);
    }
    ymin = std::max(ymin, 0);
    ymax = std::min(ymax, dev_state.height - 1);
    std::vector<double> xs;
    for (int y = ymin; y <= ymax; ++y) {
        xs.clear();
        for (int i = 0; i < n; ++i) {
            const dev_point &a = points[i], &b = points[(i + 1) % n];
            if (a.y == b.y)
                continue;
            const dev_point &lo = a.y < b.y ? a : b, &hi = a.y < b.y ? b : a;
            if (y < lo.y || y >= hi.y) // half-open so shared corners count once
                continue;
            xs.push_back(lo.x + static_cast<double>(y - lo.y) * (hi.x - lo.x) / (hi.y - lo.y));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t j = 0; j + 1 < xs.size(); j += 2) {
            double l = std::ceil(xs[j]), r = std::floor(xs[j + 1]);
            if (l > r || r < 0 || l >= dev_state.width)
                continue;
            hspan(static_cast<int>(std::max(l, 0.0)),
                  static_cast<int>(std::min(r, dev_state.width - 1.0)), y, c);
        }
    }
    for (int i = 0; i < n; ++i) {
        const dev_point &a = points[i], &b = points[(i + 1) % n];
        draw_line(a.x, a.y, b.x, b.y, c);
    }
}

void dev_fill_rect(int x0, int y0, int x1, int y1)
{
    if (dev_state.mode)
        fill_rect(x0, y0, x1, y1, static_cast<uint8_t>(dev_state.colour), 0, dev_state.height - 1);
}

void dev_line_in_rows(int x0, int y0, int x1, int y1, int colour, int row_lo, int row_hi)
{
    if (dev_state.mode)
        draw_line(x0, y0, x1, y1, static_cast<uint8_t>(colour), row_lo, row_hi);
}

void dev_fill_rect_in_rows(int x0, int y0, int x1, int y1, int colour, int row_lo, int row_hi)
{
    if (dev_state.mode)
        fill_rect(x0, y0, x1, y1, static_cast<uint8_t>(colour), row_lo, row_hi);
}

void dev_outtext(const char *text)
{
    const size_t len = std::strlen(text);
    const int s = dev_state.font_scale;
    const int cw = FONT_WIDTH * s, ch = FONT_HEIGHT * s;
    if (dev_state.mode) {
        const uint8_t c = static_cast<uint8_t>(dev_state.colour);
        const int y0 = dev_state.pos_y;
        for (size_t i = 0; i < len; ++i) {
            int64_t x0 = dev_state.pos_x + static_cast<int64_t>(i) * cw;
            if (x0 >= dev_state.width)
                break;
            if (x0 + cw <= 0 || y0 + ch <= 0 || y0 >= dev_state.height)
                continue;
            const uint8_t *g = font_glyph(static_cast<unsigned char>(text[i]));
            if (x0 >= 0 && x0 + cw <= dev_state.width && y0 >= 0 && y0 + ch <= dev_state.height) {
                glyph_inside(g, static_cast<int>(x0), y0, s, c);
                continue;
            }
            for (int r = 0; r < ch; ++r) {
                int y = y0 + r;
                const uint8_t bits = g[r / s];
                if (y < 0 || y >= dev_state.height || !bits)
                    continue;
                for (int b = 0; b < cw; ++b) {
                    int64_t x = x0 + b;
                    if ((bits & (0x80 >> (b / s))) && x >= 0 && x < dev_state.width)
                        put(static_cast<int>(x), y, c);
                }
            }
        }
    }
    // The position wraps like every 16-bit coordinate.
    dev_state.pos_x =
        static_cast<int16_t>(dev_state.pos_x + static_cast<int64_t>(len % 65536) * cw);
}

int dev_text_extent(const char *text)
{
    const int cw = FONT_WIDTH * dev_state.font_scale;
    size_t len = std::strlen(text);
    return static_cast<int>(std::min<size_t>(len, 0x7FFFFFFF / cw) * cw);
}

int dev_font_height()
{
    return FONT_HEIGHT * dev_state.font_scale;
}

int dev_get_pixel(int16_t x, int16_t y)
{
    if (!dev_state.mode || x < 0 || y < 0 || x >= dev_state.width || y >= dev_state.height)
        return -1;
    return dev_state.pixels[static_cast<size_t>(y) * dev_state.width + x];
}
