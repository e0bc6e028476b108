// Traces and event marks of the panels.
//
// Every position is computed from the panel's data-to-screen map, kept as a
// single-precision float and turned into a pixel as the primitives do. The
// plain drawing hands every position to the primitives; the quick drawing,
// used for a redraw of a day of 1-second epochs, does the primitives' work
// itself and paints the same pixels with far fewer device calls (see
// draw_trace_quick). Neither allocates, and each point is touched once.
#include "gfx/traces.h"

#include "app/settings.h"
#include "gfx/primitives.h"
#include "platform/device.h"
#include "scale/frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

struct panel_map {
    float a, b, c, d, e, f;
};

panel_map map_of(const plot_file *file)
{
    panel_map m{};
    plt_map(&file->screen_box, &file->data_box, &m.a, &m.b, &m.c, &m.d, &m.e, &m.f);
    return m;
}

// Column and row of a data point, formed in double and stored as floats. The
// zero terms are kept so that a point with a non-number coordinate maps to a
// non-number position.
inline void to_screen(const panel_map &m, float x, float y, float *sx, float *sy)
{
    *sx = static_cast<float>(double(m.a) * x + double(m.b) * y + double(m.c));
    *sy = static_cast<float>(double(m.d) * x + double(m.e) * y + double(m.f));
}

// The colour cycle of one panel: the k-th trace that is on gets entry k of
// trace_colours (wrapping at n_trace_colours); with mono the colour current on
// entry stays.
struct colour_cycle {
    int index = 0;
    bool mono = plot_settings[::mono] != 0;

    void start()
    {
        index = 0;
        if (!mono)
            gr_set_color(plot_settings[trace_colours + index]);
    }
    void next()
    {
        ++index;
        if (index >= n_trace_colours || index >= 15)
            index = 0;
        if (!mono)
            gr_set_color(plot_settings[trace_colours + index]);
    }
};

// The plot area as floats: right, left, bottom and top of the screen box.
struct area {
    float right, left, bottom, top;
};

// A point lies inside when it is within half a pixel of the plot area; a
// non-number coordinate fails every comparison and is outside.
inline bool inside(const area &p, float sx, float sy)
{
    return p.right >= sx - 0.5 && p.left <= sx + 0.5 && p.bottom >= sy - 0.5 &&
           p.top <= sy + 0.5;
}

// The small square with both diagonals around a point, each side pulled in to
// the plot area's edge when it would lie outside.
struct square {
    float l, r, b, t;
};

inline square square_around(const area &p, float sx, float sy)
{
    square q{sx - 1.0f, sx + 1.0f, sy + 1.0f, sy - 1.0f};
    if (!(p.right >= q.r + 0.5))
        q.r = p.right;
    if (p.left > q.l - 0.5)
        q.l = p.left;
    if (!(p.bottom >= q.b + 0.5))
        q.b = p.bottom;
    if (p.top > q.t - 0.5)
        q.t = p.top;
    return q;
}

inline void draw_square(const area &p, float sx, float sy)
{
    const square q = square_around(p, sx, sy);
    const float l = q.l, r = q.r, b = q.b, t = q.t;
    gr_lineto(l, b);
    gr_lineto(r, b);
    gr_lineto(r, t);
    gr_lineto(l, t);
    gr_lineto(l, b);
    gr_lineto(r, b);
    gr_lineto(l, t);
    gr_lineto(r, t);
}

void draw_trace(const sv_trace &trace, const panel_map &m, const area &p, bool with_squares)
{
    bool pen_up = true;
    const float *xs = trace.x;
    const float *ys = trace.y;
    const int n = trace.n_points;
    for (int i = 0; i < n; ++i) {
        float sx, sy;
        to_screen(m, xs[i], ys[i], &sx, &sy);
        if (!inside(p, sx, sy)) {
            pen_up = true;
            continue;
        }
        if (pen_up) {
            gr_moveto(sx, sy);
            pen_up = false;
        } else {
            gr_lineto(sx, sy);
        }
        if (with_squares)
            draw_square(p, sx, sy);
        // Back to the point: right after a move this draws the lone point.
        gr_lineto(sx, sy);
    }
}

area area_of(const plot_file *file)
{
    return {file->screen_box.x_high, file->screen_box.x_low, file->screen_box.y_high,
            file->screen_box.y_low};
}

// ---------------------------------------------------------------- quick drawing
//
// A trace is drawn in one colour, and painting a pixel twice in one colour is
// painting it once: the picture after a trace depends only on the set of
// pixels its lines cover, not on their order. The quick drawing computes that
// set with the pen rules of the primitives and paints it in few device calls:
//
// - Runs of lines within one column are joined into one vertical span before
//   they are painted, and so are the 3x3 blocks of neighbouring squares in one
//   column (blocks whose rows touch or overlap make one rectangle).
// - A square whose rounded sides are those of the 3x3 block around its point
//   is that block: its eight lines are the block's outline and two diagonals
//   through the point, none of them to the pen's own pixel, so they leave the
//   pen on the point with its repeat flag as it was. Other squares (cut by an
//   edge, or pulled out of shape by the rounding) are drawn line by line.
// - A line paints only pixels between its ends, so a line between two points
//   whose full blocks cover all of those adds nothing. A line of a single step
//   paints just its two ends.
// - A line to the pen's own pixel repaints a painted pixel; it only sets the
//   repeat flag (except after a move, when the point itself is painted).
//
// The pen and its repeat flag follow the primitives exactly and are handed
// back to them at the end. Panels whose plot area lies far off the screen
// (beyond what 16-bit device coordinates hold) take the plain drawing.

// A pixel of a position on the plot area, as the primitives round it.
inline int32_t pixel_of(float v)
{
    return static_cast<int32_t>(static_cast<double>(v) + 0.5);
}

// Pixels painted but not yet handed to the device: a column (half 0) or a
// band of three columns (half 1) around column x, rows y0 to y1.
struct column_run {
    int half;
    bool open = false;
    int x = 0, y0 = 0, y1 = 0;

    void add(int cx, int ya, int yb)
    {
        if (open && cx == x && ya <= y1 + 1 && yb >= y0 - 1) {
            y0 = std::min(y0, ya);
            y1 = std::max(y1, yb);
            return;
        }
        flush();
        open = true;
        x = cx;
        y0 = ya;
        y1 = yb;
    }
    void flush()
    {
        if (open)
            dev_fill_rect(x - half, y0, x + half, y1);
        open = false;
    }
};

// Whether the 3x3 blocks around two points cover every pixel between them:
// the points are at most one column (row) apart and at most three rows
// (columns). A line paints only pixels between its ends, so such a line adds
// nothing to the blocks.
inline bool within_blocks(int dx, int dy)
{
    const int ax = std::abs(dx), ay = std::abs(dy);
    return (ax <= 1 && ay <= 3) || (ay <= 1 && ax <= 3);
}

// A line from the pen, as gr_lineto draws it.
inline void line_to(gr_pen_state &pen, int32_t x, int32_t y)
{
    if (x == pen.x && y == pen.y) {
        if (pen.repeat)
            return;
        pen.repeat = 1;
    }
    dev_moveto(static_cast<int16_t>(pen.x), static_cast<int16_t>(pen.y));
    dev_lineto(static_cast<int16_t>(x), static_cast<int16_t>(y));
    pen.x = x;
    pen.y = y;
}

// A square line by line and back to its point, the pen on the point.
void square_lines(gr_pen_state &pen, const area &p, float sx, float sy)
{
    const square q = square_around(p, sx, sy);
    const int32_t l = pixel_of(q.l), r = pixel_of(q.r), b = pixel_of(q.b), t = pixel_of(q.t);
    line_to(pen, l, b);
    line_to(pen, r, b);
    line_to(pen, r, t);
    line_to(pen, l, t);
    line_to(pen, l, b);
    line_to(pen, r, b);
    line_to(pen, l, t);
    line_to(pen, r, t);
    line_to(pen, pixel_of(sx), pixel_of(sy));
}

// Whether every inside point, its square and every line between them has
// device coordinates of 16 bits, so that no coordinate wraps.
bool quick_fits(const area &p)
{
    constexpr float LIMIT = 16000.0f;
    const float v[4] = {p.right, p.left, p.bottom, p.top};
    for (float e : v)
        if (!(e >= -LIMIT && e <= LIMIT))
            return false;
    return true;
}

// The points of a trace a chunk at a time: positions, pixels and whether the
// point is inside and its square is the full 3x3 block. This loop has no
// branches to speak of, so that it can run on several points at once.
constexpr int CHUNK = 512;
constexpr uint8_t INSIDE = 1, FULL = 2;

struct chunk {
    float sx[CHUNK], sy[CHUNK];
    int32_t px[CHUNK], py[CHUNK];
    uint8_t flags[CHUNK];
};

void fill_chunk(chunk &c, const float *xs, const float *ys, int n, const panel_map &m,
                const area &p, bool with_squares)
{
    for (int j = 0; j < n; ++j) {
        float sx, sy;
        to_screen(m, xs[j], ys[j], &sx, &sy);
        const bool in = (p.right >= sx - 0.5) & (p.left <= sx + 0.5) & (p.bottom >= sy - 0.5) &
                        (p.top <= sy + 0.5);
        // Outside points are never rounded: their positions may be no number.
        const float x = in ? sx : 0.0f, y = in ? sy : 0.0f;
        const int32_t px = pixel_of(x), py = pixel_of(y);
        bool full = false;
        if (with_squares) {
            const square q = square_around(p, x, y);
            full = (pixel_of(q.l) == px - 1) & (pixel_of(q.r) == px + 1) &
                   (pixel_of(q.t) == py - 1) & (pixel_of(q.b) == py + 1);
        }
        c.sx[j] = sx;
        c.sy[j] = sy;
        c.px[j] = px;
        c.py[j] = py;
        c.flags[j] = static_cast<uint8_t>((in ? INSIDE : 0) | (in && full ? FULL : 0));
    }
}

// One trace, with the pen of the primitives; drew is set when any point was
// inside (the pen then needs handing back).
void draw_trace_quick(const sv_trace &trace, const panel_map &m, const area &p,
                      bool with_squares, gr_pen_state &pen, bool &drew)
{
    static chunk c; // one at a time: drawing has a single thread
    column_run spans{0}, blocks{1};
    bool pen_up = true;
    bool prev_full = false; // the pen's point has its full block
    const int n = trace.n_points;
    for (int base = 0; base < n; base += CHUNK) {
        const int count = std::min(CHUNK, n - base);
        fill_chunk(c, trace.x + base, trace.y + base, count, m, p, with_squares);
        for (int j = 0; j < count; ++j) {
            const uint8_t f = c.flags[j];
            if (!(f & INSIDE)) {
                pen_up = true;
                continue;
            }
            const int32_t x = c.px[j], y = c.py[j];
            const bool full = (f & FULL) != 0;
            if (pen_up) {
                // A move; the point is painted by the line back to it or by
                // its square.
                pen_up = false;
                drew = true;
                pen = {x, y, 0};
                if (!with_squares) {
                    spans.add(x, y, y);
                    pen.repeat = 1;
                } else if (full) {
                    blocks.add(x, y - 1, y + 1);
                } else {
                    square_lines(pen, p, c.sx[j], c.sy[j]);
                }
                prev_full = full;
                continue;
            }
            const int dx = x - pen.x, dy = y - pen.y;
            if (dx == 0 && dy == 0) {
                // A line to the pen's own pixel, painted already.
                pen.repeat = 1;
            } else if (!with_squares || !(prev_full && full) || !within_blocks(dx, dy)) {
                if (dx == 0)
                    spans.add(x, std::min(y, pen.y), std::max(y, pen.y));
                else if (!with_squares && std::abs(dx) <= 1 && std::abs(dy) <= 1)
                    spans.add(x, y, y); // a single step: the new end pixel only
                else
                    line_to(pen, x, y);
                pen.x = x;
                pen.y = y;
            } else {
                pen.x = x; // within the blocks of both points
                pen.y = y;
            }
            if (!with_squares) {
                pen.repeat = 1; // the line back to the point is to the pen's pixel
            } else if (full) {
                if (!(dx == 0 && dy == 0 && prev_full))
                    blocks.add(x, y - 1, y + 1);
            } else {
                square_lines(pen, p, c.sx[j], c.sy[j]);
            }
            prev_full = full;
        }
    }
    spans.flush();
    blocks.flush();
}

// One event mark: a square around the point, a stem and the boxed character
// near the top of the plot area, or near its bottom when the point is too
// close to the top for the box to stand above it.
void draw_mark(const sv_trace &trace, const sv_mark &mark, const plot_file *file,
               const panel_map &m, const area &p)
{
    const char text[2] = {mark.mark_char, '\0'};
    const float cw = static_cast<float>(gr_text_width(text) + 6);
    const float ch = static_cast<float>(gr_text_height() + 6);

    if (mark.point_index < 0 || mark.point_index >= trace.n_points)
        return;
    const float x = trace.x[mark.point_index];
    const float y = trace.y[mark.point_index];
    if (!(file->data_box.x_low <= x && x <= file->data_box.x_high))
        return;

    float sx, sy;
    to_screen(m, x, y, &sx, &sy);
    // A value that maps to no finite row has no place to be drawn at.
    if (!std::isfinite(sx) || !std::isfinite(sy))
        return;
    const float cx = sx;

    const bool box_at_top = sy > p.top + ch + 8.0f;
    float ty;
    if (box_at_top) {
        ty = p.top + ch + 2.0f;
    } else {
        int v = static_cast<int>((double(p.bottom) - p.top) * 0.1);
        if (v > 10)
            v = 10;
        ty = (p.bottom - 2.0f) - static_cast<float>(v);
    }

    gr_moveto(sx + 1.0f, sy - 3.0f);
    gr_lineto(sx + 3.0f, sy - 3.0f);
    gr_lineto(sx + 3.0f, sy + 3.0f);
    gr_lineto(sx - 3.0f, sy + 3.0f);
    gr_lineto(sx - 3.0f, sy - 3.0f);
    gr_lineto(sx, sy - 3.0f);

    if (box_at_top) {
        gr_lineto(cx, ty);
    } else {
        gr_lineto(cx, ty - ch);
        gr_moveto(cx, ty);
    }

    // The box is centred on the stem, but near the left or right edge of the
    // plot area it is moved inwards so that it stays within the panel; the
    // stem stays at its point's column.
    double box_left = double(cx) - cw * 0.5;
    if (box_left < p.left)
        box_left = p.left;
    else if (box_left + cw > p.right)
        box_left = p.right - double(cw);
    const double box_right = box_left + cw;

    gr_lineto(static_cast<float>(box_left), ty);
    gr_lineto(static_cast<float>(box_left), ty - ch);
    gr_lineto(static_cast<float>(box_right), ty - ch);
    gr_lineto(static_cast<float>(box_right), ty);
    gr_lineto(cx, ty);

    gr_text(static_cast<int32_t>(box_left + 2 + 1), static_cast<int32_t>(double(ty) - ch + 3),
            text);
}

} // namespace

namespace {

void draw_traces(const plot_file *file, bool quick)
{
    const int saved = gr_get_color();
    const panel_map m = map_of(file);
    const area p = area_of(file);
    const bool with_squares = plot_settings[squares] != 0;
    quick = quick && quick_fits(p);
    gr_pen_state pen = gr_get_pen();
    bool drew = false;
    colour_cycle colours;
    colours.start();
    for (int k = 0; k < file->sv_count; ++k) {
        const sv_trace &trace = file->traces[k];
        if (!trace.on)
            continue;
        if (quick)
            draw_trace_quick(trace, m, p, with_squares, pen, drew);
        else
            draw_trace(trace, m, p, with_squares);
        colours.next();
    }
    if (drew)
        gr_set_pen(pen);
    gr_set_color(saved);
}

} // namespace

void plt_traces(const plot_file *file)
{
    draw_traces(file, true);
}

void plt_traces_plain(const plot_file *file)
{
    draw_traces(file, false);
}

void plt_marks(plot_list list)
{
    if (plot_settings[show_marks] == 0 || list == nullptr)
        return;
    for (plot_list it = list; *it != nullptr; ++it) {
        const plot_file *file = *it;
        const int saved = gr_get_color();
        const panel_map m = map_of(file);
        const area p = area_of(file);
        colour_cycle colours;
        colours.start();
        for (int k = 0; k < file->sv_count; ++k) {
            const sv_trace &trace = file->traces[k];
            if (!trace.on)
                continue;
            for (int j = 0; j < trace.n_marks; ++j)
                draw_mark(trace, trace.marks[j], file, m, p);
            colours.next();
        }
        gr_set_color(saved);
    }
}
