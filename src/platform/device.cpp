// The software framebuffer device.
//
// Sections: the mode table and the device's state; the adapter from the
// environment and each mode's colours; lines (spans, the clipped Bresenham
// walk); the dev_ calls: modes and the native screen's size, colours,
// lines, polygons and boxes, text in the 8x8 font (scaled on native screens),
// pixels, the window.
#include "platform/device.h"

#include "platform/font.h"
#include "platform/memory.h"
#include "platform/window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

namespace
{

struct mode_info {
    int mode;
    int width;
    int height;
    int colours;
    bool programmable; // palette entries can be remapped
    bool background;   // set-background-colour changes what pixel value 0 shows
};

constexpr mode_info MODES[] = {
    {4, 320, 200, 4, false, true},   // CGA, high-intensity cyan/magenta/white
    {11, 720, 350, 2, false, false}, // Hercules, black and white
    {15, 640, 350, 4, false, true},  // EGA with a monochrome monitor, 4 grey levels
    {16, 640, 350, 16, true, true},  // EGA colour
    {18, 640, 480, 16, true, true},  // VGA
    {19, 320, 200, 256, true, true}, // MCGA
};
// The native mode: its size is the device's native size, not the table's.
constexpr mode_info NATIVE = {DEV_NATIVE_MODE, 0, 0, 16, true, true};

// The 16 standard colours of the colour adapters, 0x00BBGGRR with 6-bit levels.
constexpr uint32_t STANDARD16[16] = {
    0x000000, 0x2A0000, 0x002A00, 0x2A2A00, 0x00002A, 0x2A002A, 0x00152A, 0x2A2A2A,
    0x151515, 0x3F1515, 0x153F15, 0x3F3F15, 0x15153F, 0x3F153F, 0x153F3F, 0x3F3F3F,
};

constexpr uint32_t pack6(int r, int g, int b)
{
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b) << 16;
}

// The screen's pixels, a byte each, in a block of memory_screen_block.
struct pixel_block {
    uint8_t *bytes = nullptr;
    size_t size = 0;
    uint8_t &operator[](size_t i)
    {
        return bytes[i];
    }
    uint8_t *data()
    {
        return bytes;
    }
};

struct device_state {
    const mode_info *mode = nullptr; // null in text mode
    pixel_block pixels;
    int screens_had = 0; // blocks of pixels set up so far
    int width = 0;
    int height = 0;
    int colour = 0;
    int16_t pos_x = 0;
    int16_t pos_y = 0;
    uint32_t shown[256] = {}; // colour value shown for each pixel value
    uint32_t background = 0;  // last value given to set-background-colour
    int font_scale = 1;       // each font pixel drawn as a font_scale square
    int native_width = DEV_NATIVE_DEFAULT_WIDTH;
    int native_height = DEV_NATIVE_DEFAULT_HEIGHT;
    bool use_window = false;
    std::string title = "svplot";

    bool adapter_read = false;
    int16_t adapter = DEV_NODISPLAY;
    int16_t monitor = 0;
};

device_state dev;

void read_adapter()
{
    struct entry {
        const char *name;
        int16_t adapter;
        int16_t monitor;
    };
    static const entry ADAPTERS[] = {
        {"vga", DEV_VGA, DEV_ANALOG_COLOR},           {"svga", DEV_SVGA, DEV_ANALOG_COLOR},
        {"ega", DEV_EGA, DEV_COLOR_MONITOR},          {"ega-mono", DEV_EGA, DEV_MONO_MONITOR},
        {"mcga", DEV_MCGA, DEV_ANALOG_COLOR},         {"cga", DEV_CGA, DEV_COLOR_MONITOR},
        {"hercules", DEV_HERCULES, DEV_MONO_MONITOR}, {"none", DEV_NODISPLAY, 0},
        {"native", DEV_NATIVE, DEV_ANALOG_COLOR},
    };
    dev.adapter_read = true;
    const char *value = std::getenv("SVPLOT_ADAPTER");
    if (!value)
        value = "vga";
    for (const entry &e : ADAPTERS) {
        if (::strcasecmp(value, e.name) == 0) { // any case, like the options
            dev.adapter = e.adapter;
            dev.monitor = e.monitor;
            return;
        }
    }
    std::fprintf(stderr, "SVPLOT_ADAPTER must be one of vga, svga, ega, ega-mono, mcga, cga, "
                         "hercules, none; using none\n");
    dev.adapter = DEV_NODISPLAY;
    dev.monitor = 0;
}

// What each pixel value shows right after a mode is set.
void load_default_colours(int mode)
{
    uint32_t *s = dev.shown;
    std::fill(s, s + 256, 0u);
    switch (mode) {
    case 4:
        s[1] = pack6(21, 63, 63); // light cyan
        s[2] = pack6(63, 21, 63); // light magenta
        s[3] = pack6(63, 63, 63); // white
        break;
    case 11:
        s[1] = pack6(63, 63, 63);
        break;
    case 15:
        s[1] = pack6(21, 21, 21);
        s[2] = pack6(42, 42, 42);
        s[3] = pack6(63, 63, 63);
        break;
    case 19: {
        std::copy(STANDARD16, STANDARD16 + 16, s);
        for (int i = 0; i < 16; ++i) { // 16 to 31: a grey ramp from black to white
            int v = (i * 63 + 7) / 15;
            s[16 + i] = pack6(v, v, v);
        }
        // 32 to 247: a 6 x 6 x 6 colour cube, red slowest; 248 to 255 stay black.
        static const int LEVEL[6] = {0, 13, 25, 38, 50, 63};
        for (int i = 0; i < 216; ++i)
            s[32 + i] = pack6(LEVEL[i / 36], LEVEL[i / 6 % 6], LEVEL[i % 6]);
        break;
    }
    default:
        std::copy(STANDARD16, STANDARD16 + 16, s);
        break;
    }
}

inline void put(int x, int y, uint8_t c)
{
    dev.pixels[static_cast<size_t>(y) * dev.width + x] = c;
}

void hspan(int xa, int xb, int y, uint8_t c)
{
    if (y < 0 || y >= dev.height)
        return;
    if (xa > xb)
        std::swap(xa, xb);
    xa = std::max(xa, 0);
    xb = std::min(xb, dev.width - 1);
    if (xa <= xb)
        std::memset(&dev.pixels[static_cast<size_t>(y) * dev.width + xa], c,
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
    uint8_t *p = dev.pixels.data();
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
    row_hi = std::min(row_hi, dev.height - 1);
    if (row_lo > row_hi)
        return;
    if (y0 == y1) {
        if (y0 >= row_lo && y0 <= row_hi)
            hspan(x0, x1, y0, c);
        return;
    }
    if (x0 == x1) {
        if (x0 < 0 || x0 >= dev.width)
            return;
        int ya = std::max(std::min(y0, y1), row_lo);
        int yb = std::min(std::max(y0, y1), row_hi);
        for (int y = ya; y <= yb; ++y)
            put(x0, y, c);
        return;
    }
    int adx = std::abs(x1 - x0), ady = std::abs(y1 - y0);
    if (adx >= ady) { // x-major, from the left end
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        major_line(x0, y0, adx, ady, y1 > y0 ? 1 : -1, 0, dev.width - 1, row_lo, row_hi, 1,
                   dev.width, c);
    } else { // y-major, from the top end
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        major_line(y0, x0, ady, adx, x1 > x0 ? 1 : -1, row_lo, row_hi, 0, dev.width - 1, dev.width,
                   1, c);
    }
}

void draw_line(int x0, int y0, int x1, int y1, uint8_t c)
{
    draw_line(x0, y0, x1, y1, c, 0, dev.height - 1);
}

// The filled rectangle between two corners, on the rows from row_lo to
// row_hi of the screen.
void fill_rect(int x0, int y0, int x1, int y1, uint8_t c, int row_lo, int row_hi)
{
    const int xa = std::max(std::min(x0, x1), 0);
    const int xb = std::min(std::max(x0, x1), dev.width - 1);
    const int ya = std::max(std::min(y0, y1), std::max(row_lo, 0));
    const int yb = std::min(std::max(y0, y1), std::min(row_hi, dev.height - 1));
    if (xa > xb || ya > yb)
        return;
    const size_t n = static_cast<size_t>(xb - xa + 1);
    uint8_t *row = &dev.pixels[static_cast<size_t>(ya) * dev.width + xa];
    if (n == 1) { // a column's span, the commonest call of the trace drawing
        for (int y = ya; y <= yb; ++y, row += dev.width)
            *row = c;
        return;
    }
    for (int y = ya; y <= yb; ++y, row += dev.width) {
        if (n <= 8) // narrow columns, as of trace points: no call per row
            for (size_t i = 0; i < n; ++i)
                row[i] = c;
        else
            std::memset(row, c, n);
    }
}

} // namespace

void dev_get_videoconfig(dev_videoconfig *config)
{
    if (!dev.adapter_read)
        read_adapter();
    config->numxpixels = static_cast<int16_t>(dev.width);
    config->numypixels = static_cast<int16_t>(dev.height);
    config->numcolors = static_cast<int16_t>(dev.mode ? dev.mode->colours : 0);
    config->adapter = dev.adapter;
    config->monitor = dev.monitor;
    config->mode = static_cast<int16_t>(dev.mode ? dev.mode->mode : DEV_DEFAULT_MODE);
}

void dev_reread_adapter()
{
    dev.adapter_read = false;
}

namespace
{

// A black screen of size pixels. The block of the mode before is kept when it
// has that size: giving its pages back and faulting in new ones would cost
// more than clearing it. With no memory left the run ends as when operator
// new finds none.
void set_pixels(size_t size)
{
    if (dev.pixels.bytes != nullptr && dev.pixels.size == size) {
        std::memset(dev.pixels.bytes, 0, size);
        return;
    }
    memory_release(dev.pixels.bytes);
    dev.pixels = pixel_block{};
    // The run's first screen may lie among the loaded data's pages; later
    // ones (a window of another size) come from the heap, which keeps what
    // it is given back.
    const size_t bytes = size > 0 ? size : 1;
    void *block = dev.screens_had > 0 ? std::calloc(bytes, 1) : memory_screen_block(bytes);
    ++dev.screens_had;
    if (block == nullptr) {
        if (std::new_handler handler = std::get_new_handler())
            handler(); // ends the run
        throw std::bad_alloc();
    }
    dev.pixels.bytes = static_cast<uint8_t *>(block);
    dev.pixels.size = size;
}

} // namespace

int dev_set_video_mode(int mode)
{
    if (mode == DEV_DEFAULT_MODE) {
        if (win_is_open())
            win_close();
        dev.mode = nullptr; // the pixels' block is kept for the next mode
        dev.width = dev.height = 0;
        dev.pos_x = dev.pos_y = 0;
        dev.font_scale = 1;
        return 1;
    }
    const mode_info *m = mode == DEV_NATIVE_MODE ? &NATIVE : nullptr;
    for (const mode_info &e : MODES)
        if (e.mode == mode)
            m = &e;
    if (!m)
        return 0;
    int width = m->width, height = m->height;
    if (m == &NATIVE) {
        width = dev.native_width;
        height = dev.native_height;
        if (dev.use_window && !win_open_native(&width, &height, dev.title.c_str()))
            return 0;
    } else if (dev.use_window && !win_open(m->width, m->height, dev.title.c_str())) {
        return 0;
    }
    dev.mode = m;
    dev.width = width;
    dev.height = height;
    dev.font_scale = m == &NATIVE ? dev_native_font_scale(width, height) : 1;
    set_pixels(static_cast<size_t>(width) * height);
    dev.colour = m->colours - 1; // a new mode draws in its highest colour
    dev.pos_x = dev.pos_y = 0;
    dev.background = 0;
    load_default_colours(mode);
    return 1;
}

void dev_set_native_size(int width, int height)
{
    dev.native_width = std::clamp(width, DEV_NATIVE_MIN_WIDTH, DEV_NATIVE_MAX_SIZE);
    dev.native_height = std::clamp(height, DEV_NATIVE_MIN_HEIGHT, DEV_NATIVE_MAX_SIZE);
}

int dev_native_font_scale(int width, int height)
{
    // 70 cells of 8 pixels: the status line and its margins at every scale.
    constexpr int COLUMNS = 70 * 8;
    return std::max(1, std::min(height / 600 + 1, width / COLUMNS));
}

int dev_window_size(int *width, int *height)
{
    return win_size(width, height) ? 1 : 0;
}

int dev_remap_all_palette(const uint32_t *colours)
{
    if (!dev.mode)
        return 0;
    if (!dev.mode->programmable)
        return 1; // nothing to change; not a failure
    for (int i = 0; i < 16; ++i)
        dev.shown[i] = colours[i] & 0x3F3F3F;
    return 1;
}

int dev_set_color(int colour)
{
    int previous = dev.colour;
    dev.colour = colour & ((dev.mode ? dev.mode->colours : 16) - 1);
    return previous;
}

int dev_get_color()
{
    return dev.colour;
}

uint32_t dev_set_bkcolor(uint32_t colour)
{
    uint32_t previous = dev.background;
    dev.background = colour;
    if (dev.mode && dev.mode->background)
        dev.shown[0] = colour & 0x3F3F3F;
    return previous;
}

void dev_moveto(int16_t x, int16_t y)
{
    dev.pos_x = x;
    dev.pos_y = y;
}

void dev_lineto(int16_t x, int16_t y)
{
    if (dev.mode)
        draw_line(dev.pos_x, dev.pos_y, x, y, static_cast<uint8_t>(dev.colour));
    dev.pos_x = x;
    dev.pos_y = y;
}

// Scanline fill at pixel centres (even-odd rule), then the edges themselves
// as lines so that every edge pixel belongs to the polygon.
void dev_fill_polygon(int n, const dev_point *points)
{
    if (!dev.mode || n < 3)
        return;
    const uint8_t c = static_cast<uint8_t>(dev.colour);
    int ymin = points[0].y, ymax = points[0].y;
    for (int i = 1; i < n; ++i) {
        ymin = std::min<int>(ymin, points[i].y);
        ymax = std::max<int>(ymax, points[i].y);
    }
    ymin = std::max(ymin, 0);
    ymax = std::min(ymax, dev.height - 1);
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
            if (l > r || r < 0 || l >= dev.width)
                continue;
            hspan(static_cast<int>(std::max(l, 0.0)),
                  static_cast<int>(std::min(r, dev.width - 1.0)), y, c);
        }
    }
    for (int i = 0; i < n; ++i) {
        const dev_point &a = points[i], &b = points[(i + 1) % n];
        draw_line(a.x, a.y, b.x, b.y, c);
    }
}

void dev_fill_rect(int x0, int y0, int x1, int y1)
{
    if (dev.mode)
        fill_rect(x0, y0, x1, y1, static_cast<uint8_t>(dev.colour), 0, dev.height - 1);
}

void dev_line_in_rows(int x0, int y0, int x1, int y1, int colour, int row_lo, int row_hi)
{
    if (dev.mode)
        draw_line(x0, y0, x1, y1, static_cast<uint8_t>(colour), row_lo, row_hi);
}

void dev_fill_rect_in_rows(int x0, int y0, int x1, int y1, int colour, int row_lo, int row_hi)
{
    if (dev.mode)
        fill_rect(x0, y0, x1, y1, static_cast<uint8_t>(colour), row_lo, row_hi);
}

void dev_outtext(const char *text)
{
    const size_t len = std::strlen(text);
    const int s = dev.font_scale;
    const int cw = FONT_WIDTH * s, ch = FONT_HEIGHT * s;
    if (dev.mode) {
        const uint8_t c = static_cast<uint8_t>(dev.colour);
        const int y0 = dev.pos_y;
        for (size_t i = 0; i < len; ++i) {
            int64_t x0 = dev.pos_x + static_cast<int64_t>(i) * cw;
            if (x0 >= dev.width)
                break;
            if (x0 + cw <= 0 || y0 + ch <= 0 || y0 >= dev.height)
                continue;
            const uint8_t *g = font_glyph(static_cast<unsigned char>(text[i]));
            for (int r = 0; r < ch; ++r) {
                int y = y0 + r;
                const uint8_t bits = g[r / s];
                if (y < 0 || y >= dev.height || !bits)
                    continue;
                for (int b = 0; b < cw; ++b) {
                    int64_t x = x0 + b;
                    if ((bits & (0x80 >> (b / s))) && x >= 0 && x < dev.width)
                        put(static_cast<int>(x), y, c);
                }
            }
        }
    }
    // The position wraps like every 16-bit coordinate.
    dev.pos_x = static_cast<int16_t>(dev.pos_x + static_cast<int64_t>(len % 65536) * cw);
}

int dev_text_extent(const char *text)
{
    const int cw = FONT_WIDTH * dev.font_scale;
    size_t len = std::strlen(text);
    return static_cast<int>(std::min<size_t>(len, 0x7FFFFFFF / cw) * cw);
}

int dev_font_height()
{
    return FONT_HEIGHT * dev.font_scale;
}

int dev_get_pixel(int16_t x, int16_t y)
{
    if (!dev.mode || x < 0 || y < 0 || x >= dev.width || y >= dev.height)
        return -1;
    return dev.pixels[static_cast<size_t>(y) * dev.width + x];
}

void dev_use_window(int on)
{
    dev.use_window = on != 0;
}

void dev_set_window_title(const char *title)
{
    dev.title = title ? title : "svplot";
    if (dev.use_window && win_is_open())
        win_set_title(dev.title.c_str());
}

void dev_present()
{
    if (!dev.mode || !dev.use_window || !win_is_open())
        return;
    uint32_t rgb[256];
    for (int i = 0; i < 256; ++i) {
        uint8_t c[3];
        dev_display_rgb(i, c);
        rgb[i] = static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
    }
    win_present(dev.pixels.data(), dev.width, dev.height, rgb);
}

const uint8_t *dev_pixels()
{
    return dev.mode ? dev.pixels.data() : nullptr;
}

void dev_display_rgb(int value, uint8_t rgb[3])
{
    if (!dev.mode) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        return;
    }
    uint32_t v = dev.shown[value & (dev.mode->colours - 1)];
    for (int i = 0; i < 3; ++i)
        rgb[i] = static_cast<uint8_t>((((v >> (8 * i)) & 0x3F) * 255 + 31) / 63);
}
