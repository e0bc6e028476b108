// Traces and event marks of the panels.
//
// Every position is computed from the panel's data-to-screen map, kept as a
// single-precision float and turned into a pixel as the primitives do. The
// reference drawing hands every position to the primitives; the fast drawing,
// used for a redraw of a day of 1-second epochs, does the primitives' work
// itself and paints the same pixels with far fewer device calls (see
// draw_trace_fast). Each point is touched once. With many points the fast
// drawing works out the device calls of the traces in parallel on the
// worker threads and then makes them in the order of the traces; the lists
// of calls keep their room from one picture to the next.
#include "gfx/traces.h"

#include "gfx/primitives.h"
#include "gfx/segments.h"
#include "gfx/shown_points.h"
#include "platform/workers.h"
#include "scale/map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{

using panel_map = plot_map;

panel_map map_of(const plot_file *file)
{
    return plt_map_of(file);
}

// The colour cycle of one panel: the k-th trace that is on gets entry k of
// trace_colours (wrapping at n_trace_colours); with mono the colour current on
// entry stays.
struct colour_cycle {
    gr_canvas &cv;
    const draw_style &style;
    int index = 0;

    void start()
    {
        index = 0;
        if (!style.mono)
            gr_set_color(cv, style.trace_colours[index]);
    }
    void next()
    {
        ++index;
        if (index >= style.n_trace_colours || index >= STYLE_MAX_TRACE_COLOURS)
            index = 0;
        if (!style.mono)
            gr_set_color(cv, style.trace_colours[index]);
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
    return p.right >= sx - 0.5 && p.left <= sx + 0.5 && p.bottom >= sy - 0.5 && p.top <= sy + 0.5;
}

// The small square with both diagonals around a point, each side pulled in to
// the plot area's edge when it would lie outside.
struct square {
    float l, r, b, t;
};

inline square square_around(const area &p, float sx, float sy)
{
    const float r = sx + 1.0f, l = sx - 1.0f, b = sy + 1.0f, t = sy - 1.0f;
    return {p.left > l - 0.5 ? p.left : l, p.right >= r + 0.5 ? r : p.right,
            p.bottom >= b + 0.5 ? b : p.bottom, p.top > t - 0.5 ? p.top : t};
}

inline void draw_square(gr_canvas &cv, const area &p, float sx, float sy)
{
    const square q = square_around(p, sx, sy);
    const float l = q.l, r = q.r, b = q.b, t = q.t;
    gr_lineto(cv, l, b);
    gr_lineto(cv, r, b);
    gr_lineto(cv, r, t);
    gr_lineto(cv, l, t);
    gr_lineto(cv, l, b);
    gr_lineto(cv, r, b);
    gr_lineto(cv, l, t);
    gr_lineto(cv, r, t);
}

void draw_trace(gr_canvas &cv, const sv_trace &trace, const panel_map &m, const area &p,
                bool with_squares)
{
    bool pen_up = true;
    const float *xs = trace.x;
    const float *ys = trace.y;
    const int n = trace.n_points;
    for (int i = 0; i < n; ++i) {
        float sx, sy;
        plt_to_screen(m, xs[i], ys[i], &sx, &sy);
        if (!inside(p, sx, sy)) {
            pen_up = true;
            continue;
        }
        if (pen_up) {
            gr_moveto(cv, sx, sy);
            pen_up = false;
        } else {
            gr_lineto(cv, sx, sy);
        }
        if (with_squares)
            draw_square(cv, p, sx, sy);
        // Back to the point: right after a move this draws the lone point.
        gr_lineto(cv, sx, sy);
    }
}

area area_of(const plot_file *file)
{
    return {file->screen_box.x_high, file->screen_box.x_low, file->screen_box.y_high,
            file->screen_box.y_low};
}

// ---------------------------------------------------------------- fast drawing
//
// A trace is drawn in one colour, and painting a pixel twice in one colour is
// painting it once: the picture after a trace depends only on the set of
// pixels its lines cover, not on their order. The fast drawing computes that
// set with the pen rules of the primitives and paints it in few device calls:
//
// - Runs of lines within one column are joined into one vertical span before
//   they are painted, and so are the 3x3 blocks of neighbouring squares in one
//   column (blocks whose rows touch or overlap make one rectangle).
// - A square whose rounded sides are those of the 3x3 block around its point
//   is that block: its eight lines, with the line out from the point and the
//   one back to it, run along the block's outline and across it through the
//   point, none of them to the pen's own pixel, so they leave the pen on the
//   point with its repeat flag as it was. Other squares (cut by an
//   edge, or pulled out of shape by the rounding) are drawn line by line.
// - A line paints only pixels between its ends, so a line between two points
//   whose full blocks cover all of those adds nothing. A line of a single step
//   paints just its two ends.
// - A line to the pen's own pixel repaints a painted pixel; it only sets the
//   repeat flag (except after a move, when the point itself is painted).
//
// The pen and its repeat flag follow the primitives exactly and are handed
// back to them at the end. Panels whose plot area lies far off the screen
// (beyond what 16-bit device coordinates hold) take the reference drawing.

// The device calls of the fast drawing go to the sink it is given: the
// canvas's own, or, while a trace is worked out on a worker thread, a
// recording sink whose self is that trace's list of calls.
struct dev_call {
    enum kind_t : int32_t { RECT, MOVE, LINE } kind;
    int32_t x0, y0, x1, y1;
};

inline void out_fill_rect(const dev_sink &out, int x0, int y0, int x1, int y1)
{
    out.fill_rect(out.self, x0, y0, x1, y1);
}

inline void out_moveto(const dev_sink &out, int16_t x, int16_t y)
{
    out.moveto(out.self, x, y);
}

inline void out_lineto(const dev_sink &out, int16_t x, int16_t y)
{
    out.lineto(out.self, x, y);
}

std::vector<dev_call> &calls_of(void *self)
{
    return *static_cast<std::vector<dev_call> *>(self);
}

// A sink that records the three calls the fast drawing makes (the others
// are never made through it and stay null).
dev_sink recording_sink(std::vector<dev_call> *calls)
{
    dev_sink s{};
    s.self = calls;
    s.fill_rect = [](void *self, int x0, int y0, int x1, int y1) {
        calls_of(self).push_back({dev_call::RECT, x0, y0, x1, y1});
    };
    s.moveto = [](void *self, int16_t x, int16_t y) {
        calls_of(self).push_back({dev_call::MOVE, x, y, 0, 0});
    };
    s.lineto = [](void *self, int16_t x, int16_t y) {
        calls_of(self).push_back({dev_call::LINE, x, y, 0, 0});
    };
    return s;
}

void make_calls(const dev_sink &out, const std::vector<dev_call> &calls)
{
    for (const dev_call &c : calls) {
        if (c.kind == dev_call::RECT)
            out.fill_rect(out.self, c.x0, c.y0, c.x1, c.y1);
        else if (c.kind == dev_call::MOVE)
            out.moveto(out.self, static_cast<int16_t>(c.x0), static_cast<int16_t>(c.y0));
        else
            out.lineto(out.self, static_cast<int16_t>(c.x0), static_cast<int16_t>(c.y0));
    }
}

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

    void add(const dev_sink &out, int cx, int ya, int yb)
    {
        if (open && cx == x && ya <= y1 + 1 && yb >= y0 - 1) {
            y0 = std::min(y0, ya);
            y1 = std::max(y1, yb);
            return;
        }
        flush(out);
        open = true;
        x = cx;
        y0 = ya;
        y1 = yb;
    }
    void flush(const dev_sink &out)
    {
        if (open)
            out_fill_rect(out, x - half, y0, x + half, y1);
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
inline void line_to(const dev_sink &out, gr_pen_state &pen, int32_t x, int32_t y)
{
    if (x == pen.x && y == pen.y) {
        if (pen.repeat)
            return;
        pen.repeat = 1;
    }
    out_moveto(out, static_cast<int16_t>(pen.x), static_cast<int16_t>(pen.y));
    out_lineto(out, static_cast<int16_t>(x), static_cast<int16_t>(y));
    pen.x = x;
    pen.y = y;
}

// A square line by line and back to its point, the pen on the point.
void square_lines(const dev_sink &out, gr_pen_state &pen, const area &p, float sx, float sy)
{
    const square q = square_around(p, sx, sy);
    const int32_t l = pixel_of(q.l), r = pixel_of(q.r), b = pixel_of(q.b), t = pixel_of(q.t);
    line_to(out, pen, l, b);
    line_to(out, pen, r, b);
    line_to(out, pen, r, t);
    line_to(out, pen, l, t);
    line_to(out, pen, l, b);
    line_to(out, pen, r, b);
    line_to(out, pen, l, t);
    line_to(out, pen, r, t);
    line_to(out, pen, pixel_of(sx), pixel_of(sy));
}

// Whether every inside point, its square and every line between them has
// device coordinates of 16 bits, so that no coordinate wraps.
bool fast_fits(const area &p)
{
    constexpr float LIMIT = 16000.0f;
    const float v[4] = {p.right, p.left, p.bottom, p.top};
    for (float e : v)
        if (!(e >= -LIMIT && e <= LIMIT))
            return false;
    return true;
}

// The points of a trace a chunk at a time: pixels and whether the point is
// inside and its square is the full 3x3 block. These loops have no branches,
// so that they run on several points at once.
constexpr int CHUNK = 512;
constexpr int32_t INSIDE = 1, FULL = 2;

constexpr int GROUP = 8;

struct chunk {
    int32_t px[CHUNK], py[CHUNK];
    int32_t flags[CHUNK];
    // Groups of eight points in a row, all interior (see interior_limits) and in
    // one column, each within three rows of the one before: their lowest and
    // highest rows and whether two of them in a row share a pixel. grouped is
    // the number of points the groups cover (a multiple of eight).
    int grouped;
    bool group_ok[CHUNK / GROUP];
    bool group_repeat[CHUNK / GROUP];
    int32_t group_lo[CHUNK / GROUP], group_hi[CHUNK / GROUP];
};

// One point as the vector loop below does it. With b = d = 0 the terms b*y
// and d*x only turn the position into no number when the other coordinate is
// none, and such a point is outside anyway (its other position is no number
// or infinite); leaving them out changes at most the sign of a zero position,
// which has the same pixel, tests and square.
template <bool with_squares>
inline int32_t point_flags(float fx, float fy, const panel_map &m, const area &p, int32_t *px,
                           int32_t *py)
{
    const float sx = static_cast<float>(double(m.a) * fx + double(m.c));
    const float sy = static_cast<float>(double(m.e) * fy + double(m.f));
    const bool in =
        (p.right >= sx - 0.5) & (p.left <= sx + 0.5) & (p.bottom >= sy - 0.5) & (p.top <= sy + 0.5);
    // Outside points are never rounded: their positions may be no number.
    const float x = in ? sx : 0.0f, y = in ? sy : 0.0f;
    *px = pixel_of(x);
    *py = pixel_of(y);
    int32_t flags = in ? INSIDE : 0;
    if constexpr (with_squares) {
        const square q = square_around(p, x, y);
        const bool full = (pixel_of(q.l) == *px - 1) & (pixel_of(q.r) == *px + 1) &
                          (pixel_of(q.t) == *py - 1) & (pixel_of(q.b) == *py + 1);
        flags |= in & full ? FULL : 0;
    }
    return flags;
}

template <bool with_squares>
void fill_scalar(chunk &c, const float *xs, const float *ys, int from, int n, const panel_map &m,
                 const area &p)
{
    if (from == 0)
        c.grouped = 0;
    for (int j = from; j < n; ++j)
        c.flags[j] = point_flags<with_squares>(xs[j], ys[j], m, p, &c.px[j], &c.py[j]);
}

// The interior points of a panel: those well inside the plot area, whose pixels
// can be had in single precision and, with squares, whose squares are the
// full 3x3 block. A point is interior when lo <= sx <= hi on both axes and, with
// squares, sx + 1 is exact in single precision; then:
// - without squares: lo = max(0.5, left - 0.5) and hi = right + 0.5, so sx is
//   inside (sx - 0.5 is exact in double for sx >= 0.5), and sx + 0.5 rounded
//   to single precision has the same whole part as in double (sx >= 0.5);
// - with squares: lo = max(2, left + 1.5) and hi = right - 1.5, so that
//   sx - 1 (exact for sx >= 2) is not pulled to the left edge (sx - 1 >=
//   left + 0.5) and the exact sx + 1 is not pulled to the right edge (sx + 1
//   <= right - 0.5): the sides round to the pixels either side of sx's.
// This holds when the four limits are themselves exact in single precision,
// as they are for plot areas of whole pixels.
struct interior_limits {
    float x_lo, x_hi, y_lo, y_hi;
    bool exact;
};

interior_limits limits_of(const area &p, bool with_squares)
{
    const double in = with_squares ? 1.5 : -0.5;
    const double v[4] = {
        std::max(with_squares ? 2.0 : 0.5, double(p.left) + in), double(p.right) - in,
        std::max(with_squares ? 2.0 : 0.5, double(p.top) + in), double(p.bottom) - in};
    interior_limits l{float(v[0]), float(v[1]), float(v[2]), float(v[3]), true};
    const float f[4] = {l.x_lo, l.x_hi, l.y_lo, l.y_hi};
    for (int i = 0; i < 4; ++i)
        l.exact = l.exact && double(f[i]) == v[i];
    return l;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define FAST_AVX 1
// Eight positions in single precision from the map, formed in double as
// point_flags forms them.
[[gnu::target("avx2")]] inline __m256 positions8(__m256 v, __m256d scale, __m256d offset)
{
    const __m256d lo = _mm256_cvtps_pd(_mm256_castps256_ps128(v));
    const __m256d hi = _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
    const __m128 flo = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(scale, lo), offset));
    const __m128 fhi = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(scale, hi), offset));
    return _mm256_insertf128_ps(_mm256_castps128_ps256(flo), fhi, 1);
}

// The lowest (max false) or highest (max true) of eight rows.
template <bool max> [[gnu::target("avx2")]] inline int32_t extreme8(__m256i v)
{
    __m256i w = v;
    for (int step = 0; step < 3; ++step) {
        const __m256i other = step == 0   ? _mm256_permute2x128_si256(w, w, 1)
                              : step == 1 ? _mm256_shuffle_epi32(w, _MM_SHUFFLE(1, 0, 3, 2))
                                          : _mm256_shuffle_epi32(w, _MM_SHUFFLE(2, 3, 0, 1));
        w = max ? _mm256_max_epi32(w, other) : _mm256_min_epi32(w, other);
    }
    return _mm256_cvtsi256_si32(w);
}

// Eight points at a time on processors with 256-bit vectors: interior points
// and their group here, the others one by one with point_flags.
template <bool with_squares>
[[gnu::target("avx2")]] void fill_avx(chunk &c, const float *xs, const float *ys, int n,
                                      const panel_map &m, const area &p, const interior_limits &lim)
{
    const __m256d a = _mm256_set1_pd(m.a), cc = _mm256_set1_pd(m.c);
    const __m256d e = _mm256_set1_pd(m.e), f = _mm256_set1_pd(m.f);
    const __m256 x_lo = _mm256_set1_ps(lim.x_lo), x_hi = _mm256_set1_ps(lim.x_hi);
    const __m256 y_lo = _mm256_set1_ps(lim.y_lo), y_hi = _mm256_set1_ps(lim.y_hi);
    const __m256 half = _mm256_set1_ps(0.5f), one = _mm256_set1_ps(1.0f);
    const __m256i interior_flags = _mm256_set1_epi32(with_squares ? INSIDE | FULL : INSIDE);
    const __m256i zero = _mm256_setzero_si256(), four = _mm256_set1_epi32(4);
    const __m256i before = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6); // each lane's forerunner
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m256 sx = positions8(_mm256_loadu_ps(xs + j), a, cc);
        const __m256 sy = positions8(_mm256_loadu_ps(ys + j), e, f);
        const __m256 interior_x =
            _mm256_and_ps(_mm256_cmp_ps(sx, x_lo, _CMP_GE_OQ), _mm256_cmp_ps(sx, x_hi, _CMP_LE_OQ));
        const __m256 interior_y =
            _mm256_and_ps(_mm256_cmp_ps(sy, y_lo, _CMP_GE_OQ), _mm256_cmp_ps(sy, y_hi, _CMP_LE_OQ));
        __m256 interior = _mm256_and_ps(interior_x, interior_y);
        if constexpr (with_squares) {
            // (s + 1) - s is exact for s >= 2: it is 1 when s + 1 is exact.
            const __m256 dx = _mm256_sub_ps(_mm256_add_ps(sx, one), sx);
            const __m256 dy = _mm256_sub_ps(_mm256_add_ps(sy, one), sy);
            interior = _mm256_and_ps(interior, _mm256_and_ps(_mm256_cmp_ps(dx, one, _CMP_EQ_OQ),
                                                             _mm256_cmp_ps(dy, one, _CMP_EQ_OQ)));
        }
        const __m256i px = _mm256_cvttps_epi32(_mm256_add_ps(sx, half));
        const __m256i py = _mm256_cvttps_epi32(_mm256_add_ps(sy, half));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(c.px + j), px);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(c.py + j), py);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(c.flags + j), interior_flags);
        const int mask = _mm256_movemask_ps(interior);
        const int g = j / GROUP;
        if (mask != 0xFF) {
            c.group_ok[g] = false;
            for (int k = 0; k < 8; ++k)
                if (!(mask & (1 << k)))
                    c.flags[j + k] = point_flags<with_squares>(xs[j + k], ys[j + k], m, p,
                                                               &c.px[j + k], &c.py[j + k]);
            continue;
        }
        // The group: one column, and with squares steps of three rows at most.
        __m256i ok = _mm256_cmpeq_epi32(px, _mm256_permutevar8x32_epi32(px, zero));
        __m256i step = _mm256_sub_epi32(py, _mm256_permutevar8x32_epi32(py, before));
        if constexpr (with_squares)
            ok = _mm256_and_si256(ok, _mm256_cmpgt_epi32(four, _mm256_abs_epi32(step)));
        c.group_ok[g] = _mm256_movemask_ps(_mm256_castsi256_ps(ok)) == 0xFF;
        c.group_repeat[g] =
            (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(step, zero))) & 0xFE) != 0;
        c.group_lo[g] = extreme8<false>(py);
        c.group_hi[g] = extreme8<true>(py);
    }
    c.grouped = j;
    fill_scalar<with_squares>(c, xs, ys, j, n, m, p);
}
#endif

// The lines and squares of the points that are not in the common case (see
// draw_trace_fast), with the pen rules of the primitives.
struct trace_state {
    int32_t pen_x, pen_y, repeat;
    bool pen_up = true;
    bool prev_full = false; // the pen's point has its full block
    bool any = false;       // some point was inside
    column_run spans{0}, blocks{1};
};

template <bool with_squares>
void draw_point(const dev_sink &out, trace_state &st, int32_t x, int32_t y, bool full, float fx,
                float fy, const panel_map &m, const area &p)
{
    auto squares_lines = [&] {
        float sx, sy;
        plt_to_screen(m, fx, fy, &sx, &sy);
        gr_pen_state t{st.pen_x, st.pen_y, st.repeat};
        square_lines(out, t, p, sx, sy);
        st.pen_x = t.x;
        st.pen_y = t.y;
        st.repeat = t.repeat;
    };
    if (st.pen_up) {
        // A move; the point is painted by the line back to it or by its
        // square.
        st.pen_up = false;
        st.any = true;
        st.pen_x = x;
        st.pen_y = y;
        st.repeat = 0;
        if constexpr (!with_squares) {
            st.spans.add(out, x, y, y);
            st.repeat = 1;
        } else if (full) {
            st.blocks.add(out, x, y - 1, y + 1);
        } else {
            squares_lines();
        }
        st.prev_full = full;
        return;
    }
    const int dx = x - st.pen_x, dy = y - st.pen_y;
    if (dx == 0 && dy == 0) {
        st.repeat = 1; // a line to the pen's own pixel, painted already
    } else if (!with_squares || !(st.prev_full && full) || !within_blocks(dx, dy)) {
        if (dx == 0) {
            st.spans.add(out, x, std::min(y, st.pen_y), std::max(y, st.pen_y));
        } else if (!with_squares && std::abs(dx) <= 1 && std::abs(dy) <= 1) {
            st.spans.add(out, x, y, y); // a single step: the new end pixel only
        } else {
            gr_pen_state t{st.pen_x, st.pen_y, st.repeat};
            line_to(out, t, x, y);
            st.repeat = t.repeat;
            if constexpr (!with_squares)
                st.spans.add(out, x, y, y); // painted; keeps the pen's pixel in the span
        }
    } // else the line lies within the blocks of both points
    st.pen_x = x;
    st.pen_y = y;
    if constexpr (!with_squares) {
        st.repeat = 1; // the line back to the point is to the pen's pixel
    } else if (full) {
        if (!(dx == 0 && dy == 0 && st.prev_full))
            st.blocks.add(out, x, y - 1, y + 1);
    } else {
        squares_lines();
    }
    st.prev_full = full;
}

// The common case of many epochs to a column: points in the pen's column
// right after it. Without squares the open span holds the pen's pixel, so the
// line to such a point only widens it. With squares, when the pen's point and
// the new one have full blocks three rows apart at most, the new block touches
// the open band of blocks (which holds the pen's block) and covers the line:
// the band widens. Takes points from j on, a group of eight at a time where it
// can, while they are of this kind; returns the first point that is not.
template <bool with_squares> int run_in_column(trace_state &st, const chunk &c, int j, int count)
{
    constexpr int32_t interior = with_squares ? INSIDE | FULL : INSIDE;
    constexpr int32_t pad = with_squares ? 1 : 0; // rows a block reaches past its point
    const int32_t x = st.pen_x;
    column_run &run = with_squares ? st.blocks : st.spans;
    int32_t y = st.pen_y, y0 = run.y0, y1 = run.y1, repeat = st.repeat;
    auto near = [&](int32_t v) { return !with_squares || std::abs(v - y) <= 3; };
    for (;;) {
        if (j % GROUP == 0 && j < c.grouped && c.group_ok[j / GROUP] && c.px[j] == x &&
            near(c.py[j])) {
            const int g = j / GROUP;
            repeat |= c.group_repeat[g] || c.py[j] == y;
            y0 = std::min(y0, c.group_lo[g] - pad);
            y1 = std::max(y1, c.group_hi[g] + pad);
            y = c.py[j + GROUP - 1];
            j += GROUP;
            continue;
        }
        if (j < count && c.flags[j] == interior && c.px[j] == x && near(c.py[j])) {
            repeat |= c.py[j] == y;
            y = c.py[j];
            y0 = std::min(y0, y - pad);
            y1 = std::max(y1, y + pad);
            ++j;
            continue;
        }
        break;
    }
    st.pen_y = y;
    run.y0 = y0;
    run.y1 = y1;
    if constexpr (with_squares)
        st.repeat = repeat; // without squares it is set already
    return j;
}

// One trace, with the pen of the primitives; drew is set when any point was
// inside (the pen then needs handing back to them). Runs in one column go
// through run_in_column, every other point through draw_point.
template <bool with_squares>
void draw_trace_fast(const dev_sink &out, const sv_trace &trace, const panel_map &m, const area &p,
                     gr_pen_state &pen, bool &drew)
{
    thread_local chunk c;
#if FAST_AVX
    static const bool avx = __builtin_cpu_supports("avx2");
#endif
    const interior_limits lim = limits_of(p, with_squares);
    trace_state st;
    st.pen_x = pen.x;
    st.pen_y = pen.y;
    st.repeat = pen.repeat;
    const int n = trace.n_points;
    for (int base = 0; base < n; base += CHUNK) {
        const int count = std::min(CHUNK, n - base);
        const float *xs = trace.x + base, *ys = trace.y + base;
#if FAST_AVX
        if (avx && lim.exact)
            fill_avx<with_squares>(c, xs, ys, count, m, p, lim);
        else
#endif
            fill_scalar<with_squares>(c, xs, ys, 0, count, m, p);
        int j = 0;
        while (j < count) {
            if (!st.pen_up && (!with_squares || st.prev_full))
                j = run_in_column<with_squares>(st, c, j, count);
            if (j == count)
                break;
            const int32_t f = c.flags[j];
            if (!(f & INSIDE))
                st.pen_up = true;
            else
                draw_point<with_squares>(out, st, c.px[j], c.py[j], (f & FULL) != 0,
                                         trace.x[base + j], trace.y[base + j], m, p);
            ++j;
        }
    }
    st.spans.flush(out);
    st.blocks.flush(out);
    if (st.any) {
        pen = {st.pen_x, st.pen_y, st.repeat};
        drew = true;
    }
}

// One event mark: a square around the point, a stem and the boxed character
// near the top of the plot area, or near its bottom when the point is too
// close to the top for the box to stand above it.
void draw_mark(gr_canvas &cv, const sv_trace &trace, const sv_mark &mark, const plot_file *file,
               const panel_map &m, const area &p)
{
    const char text[2] = {mark.mark_char, '\0'};
    const float cw = static_cast<float>(gr_text_width(cv, text) + 6);
    const float ch = static_cast<float>(gr_text_height(cv) + 6);

    if (mark.point_index < 0 || mark.point_index >= trace.n_points)
        return;
    const float x = trace.x[mark.point_index];
    const float y = trace.y[mark.point_index];
    if (!(file->data_box.x_low <= x && x <= file->data_box.x_high))
        return;

    float sx, sy;
    plt_to_screen(m, x, y, &sx, &sy);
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

    gr_moveto(cv, sx + 1.0f, sy - 3.0f);
    gr_lineto(cv, sx + 3.0f, sy - 3.0f);
    gr_lineto(cv, sx + 3.0f, sy + 3.0f);
    gr_lineto(cv, sx - 3.0f, sy + 3.0f);
    gr_lineto(cv, sx - 3.0f, sy - 3.0f);
    gr_lineto(cv, sx, sy - 3.0f);

    if (box_at_top) {
        gr_lineto(cv, cx, ty);
    } else {
        gr_lineto(cv, cx, ty - ch);
        gr_moveto(cv, cx, ty);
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

    gr_lineto(cv, static_cast<float>(box_left), ty);
    gr_lineto(cv, static_cast<float>(box_left), ty - ch);
    gr_lineto(cv, static_cast<float>(box_right), ty - ch);
    gr_lineto(cv, static_cast<float>(box_right), ty);
    gr_lineto(cv, cx, ty);

    gr_text(cv, static_cast<int32_t>(box_left + 2 + 1), static_cast<int32_t>(double(ty) - ch + 3),
            text);
}

// One trace of the fast drawing, worked out on a worker thread: its device
// calls, and the pen it leaves when it drew anything.
struct trace_job {
    const sv_trace *trace = nullptr;
    std::vector<dev_call> calls;
    gr_pen_state pen{};
    bool drew = false;
};

struct traces_work {
    std::vector<trace_job> jobs;
    std::vector<int> order; // the jobs by size, largest first
    panel_map m;
    area p;
    bool with_squares;
};

void trace_task(void *arg, int k)
{
    traces_work *w = static_cast<traces_work *>(arg);
    trace_job &job = w->jobs[static_cast<size_t>(w->order[static_cast<size_t>(k)])];
    job.calls.clear();
    job.drew = false;
    // Every trace begins with a move, so the pen it starts with only stays
    // when it draws nothing; that pen is then not taken.
    job.pen = gr_pen_state{0, 0, 0};
    const dev_sink out = recording_sink(&job.calls);
    each_segment(*job.trace, [&](const sv_trace &part) {
        if (w->with_squares)
            draw_trace_fast<true>(out, part, w->m, w->p, job.pen, job.drew);
        else
            draw_trace_fast<false>(out, part, w->m, w->p, job.pen, job.drew);
    });
}

// Below this many points the threads cost more than they save.
constexpr long long SPLIT_MIN_POINTS = 50000;

// The fast drawing of the traces that are on, worked out in parallel and
// then handed to the device trace by trace, in order and each in its colour.
void draw_traces_split(const dev_sink &out, const plot_file *file, const panel_map &m,
                       const area &p, bool with_squares, gr_pen_state &pen, bool &drew,
                       colour_cycle &colours)
{
    static traces_work w; // drawing has a single thread; the lists keep their room
    size_t n = 0;
    for (int k = 0; k < file->sv_count; ++k) {
        if (!file->traces[k].on)
            continue;
        if (w.jobs.size() <= n)
            w.jobs.emplace_back();
        w.jobs[n++].trace = &file->traces[k];
    }
    w.m = m;
    w.p = p;
    w.with_squares = with_squares;
    // The largest traces first, so that no thread ends with a large one alone.
    w.order.resize(n);
    for (size_t j = 0; j < n; ++j)
        w.order[j] = static_cast<int>(j);
    std::stable_sort(w.order.begin(), w.order.end(), [&](int a, int b) {
        return w.jobs[static_cast<size_t>(a)].trace->n_points >
               w.jobs[static_cast<size_t>(b)].trace->n_points;
    });
    workers_run(static_cast<int>(n), trace_task, &w);
    for (size_t j = 0; j < n; ++j) {
        make_calls(out, w.jobs[j].calls);
        if (w.jobs[j].drew) {
            pen = w.jobs[j].pen;
            drew = true;
        }
        colours.next();
    }
}

void draw_traces(gr_canvas &cv, const draw_style &style, const plot_file *file, bool fast,
                 bool split)
{
    shown_points window;
    file = plt_shown_points(file, &window);
    const int saved = gr_get_color(cv);
    const panel_map m = map_of(file);
    const area p = area_of(file);
    const bool with_squares = style.squares;
    const dev_sink &out = *cv.sink;
    // The fast drawing leaves out the map's cross terms, which are always 0.
    fast = fast && fast_fits(p) && m.b == 0 && m.d == 0;
    gr_pen_state pen = gr_get_pen(cv);
    bool drew = false;
    colour_cycle colours{cv, style};
    colours.start();
    long long points = 0;
    int on = 0;
    for (int k = 0; k < file->sv_count; ++k) {
        if (file->traces[k].on) {
            points += file->traces[k].n_points;
            ++on;
        }
    }
    if (fast && !split && on > 1 && points >= SPLIT_MIN_POINTS && workers_count() > 1) {
        workers_start(workers_count());
        split = true;
    }
    if (fast && split) {
        draw_traces_split(out, file, m, p, with_squares, pen, drew, colours);
    } else {
        for (int k = 0; k < file->sv_count; ++k) {
            const sv_trace &trace = file->traces[k];
            if (!trace.on)
                continue;
            each_segment(trace, [&](const sv_trace &part) {
                if (fast && with_squares)
                    draw_trace_fast<true>(out, part, m, p, pen, drew);
                else if (fast)
                    draw_trace_fast<false>(out, part, m, p, pen, drew);
                else
                    draw_trace(cv, part, m, p, with_squares);
            });
            colours.next();
        }
    }
    if (drew)
        gr_set_pen(cv, pen);
    gr_set_color(cv, saved);
}

} // namespace

void plt_traces(gr_canvas &cv, const draw_style &style, const plot_file *file)
{
    draw_traces(cv, style, file, true, false);
}

void plt_traces_split(gr_canvas &cv, const draw_style &style, const plot_file *file)
{
    draw_traces(cv, style, file, true, true);
}

void plt_traces_reference(gr_canvas &cv, const draw_style &style, const plot_file *file)
{
    draw_traces(cv, style, file, false, false);
}

void plt_marks(gr_canvas &cv, const draw_style &style, plot_list list)
{
    if (!style.show_marks || list == nullptr)
        return;
    for (plot_list it = list; *it != nullptr; ++it) {
        const plot_file *file = *it;
        const int saved = gr_get_color(cv);
        const panel_map m = map_of(file);
        const area p = area_of(file);
        colour_cycle colours{cv, style};
        colours.start();
        for (int k = 0; k < file->sv_count; ++k) {
            const sv_trace &trace = file->traces[k];
            if (!trace.on)
                continue;
            for (int j = 0; j < trace.n_marks; ++j)
                draw_mark(cv, trace, trace.marks[j], file, m, p);
            colours.next();
        }
        gr_set_color(cv, saved);
    }
}
