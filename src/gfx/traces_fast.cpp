// The fast drawing of a trace: the pixels and the pen of the reference
// drawing (traces_reference.cpp), worked out a column at a time.
//
// A trace is drawn in one colour, and painting a pixel twice in one colour is
// painting it once: the picture after a trace depends only on the set of
// pixels its lines cover, not on their order. The fast drawing computes that
// set with the pen rules of the primitives and paints it in few device calls:
//
// - Runs of lines within one column are joined into one vertical span before
//   they are painted. With squares, the blocks and spans are painted a column
//   at a time, each pixel once (see column_window in traces_columns.h).
// - A square whose rounded sides are those of the 3x3 block around its point
//   is that block: its eight lines, with the line out from the point and the
//   one back to it, run along the block's outline and across it through the
//   point, none of them to the pen's own pixel, so they leave the pen on the
//   point with its repeat flag as it was. Other squares (cut by an edge, or
//   pulled out of shape by the rounding) are drawn line by line.
// - A line paints only pixels between its ends, so a line between two points
//   whose full blocks cover all of those adds nothing. A line of a single
//   step paints just its two ends. Lines across columns are drawn by the sink.
// - A line to the pen's own pixel repaints a painted pixel; it only sets the
//   repeat flag (except after a move, when the point itself is painted).
//
// The pen and its repeat flag follow the primitives exactly and are handed
// back at the end. Panels whose plot area lies far off the screen (beyond
// what 16-bit device coordinates hold) take the reference drawing.
//
// A trace with summaries (io/trace_summary.h) takes whole blocks of points
// that lie in the pen's column from their entries, and goes point by point
// only where no block qualifies (at a column's ends, around points outside),
// so that a picture of a long trace costs about its columns.
//
// Sections: the point stage (pixels and flags of a chunk of points, the
// vector loop in traces_fast_avx2.cpp); lines and squares by the pen rules;
// points one by one; runs in one column; whole blocks from the summaries;
// the trace.
#include "gfx/traces_fast.h"
#include "gfx/traces_columns.h"
#include "io/trace_summary.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{

// A pixel of a position on the plot area, as the primitives round it.
inline int32_t pixel_of(float v)
{
    return static_cast<int32_t>(static_cast<double>(v) + 0.5);
}

// One point as the vector loop does it. With b = d = 0 the terms b*y and
// d*x only turn the position into no number when the other coordinate is
// none, and such a point is outside anyway (its other position is no number
// or infinite); leaving them out changes at most the sign of a zero position,
// which has the same pixel, tests and square.
template <bool with_squares>
inline int32_t point_flags(float fx, float fy, const plot_map &m, const trace_area &p, int32_t *px,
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
    int32_t flags = in ? FAST_INSIDE : 0;
    if constexpr (with_squares) {
        const trace_square q = trace_square_around(p, x, y);
        // In the plot area's last column the square's right side is pulled
        // in to the point's own column: its pixels are the 2x3 block, which
        // the column window paints as a full one cut at that column (past
        // 2^24 epochs every later record lands there). The same holds for
        // the left side in the first column, where every point of the
        // window's first epochs lands (at the whole view, a column's worth
        // of every trace).
        const int32_t l = pixel_of(q.l), r = pixel_of(q.r);
        // Bitwise on 0/1 ints, not && on bools: no branch per point.
        const auto one = [](bool b) { return static_cast<int>(b); };
        const int full = (one(l == *px - 1) | (one(l == *px) & one(*px == pixel_of(p.left)))) &
                         (one(r == *px + 1) | (one(r == *px) & one(*px == pixel_of(p.right)))) &
                         one(pixel_of(q.t) == *py - 1) & one(pixel_of(q.b) == *py + 1);
        flags |= (one(in) & full) != 0 ? FAST_FULL : 0;
    }
    return flags;
}

template <bool with_squares>
void fill_points(fast_chunk &c, const float *xs, const float *ys, int from, int n,
                 const plot_map &m, const trace_area &p)
{
    for (int j = from; j < n; ++j)
        c.flags[j] = point_flags<with_squares>(xs[j], ys[j], m, p, &c.px[j], &c.py[j]);
}

// -------------------------------------------------- lines and squares by the pen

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
    out.moveto(out.self, static_cast<int16_t>(pen.x), static_cast<int16_t>(pen.y));
    out.lineto(out.self, static_cast<int16_t>(x), static_cast<int16_t>(y));
    pen.x = x;
    pen.y = y;
}

// A square line by line and back to its point, the pen on the point.
void square_lines(const dev_sink &out, gr_pen_state &pen, const trace_area &p, float sx, float sy)
{
    const trace_square q = trace_square_around(p, sx, sy);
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

// ------------------------------------------------------------ points one by one

// The lines and squares of the points that are not in the common case (see
// trace_draw_fast), with the pen rules of the primitives.
struct trace_state {
    int32_t pen_x, pen_y, repeat;
    bool pen_up = true;
    bool prev_full = false; // the pen's point has its full block
    bool any = false;       // some point was inside
    column_run spans;
    column_window blocks;
};

template <bool with_squares>
void draw_point(const dev_sink &out, trace_state &st, int32_t x, int32_t y, bool full, float fx,
                float fy, const plot_map &m, const trace_area &p)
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
            st.spans.add(x, y, y);
            st.repeat = 1;
        } else if (full) {
            st.blocks.add_centre(x, y);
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
            st.spans.add(x, std::min(y, st.pen_y), std::max(y, st.pen_y));
        } else if (!with_squares && std::abs(dx) <= 1 && std::abs(dy) <= 1) {
            st.spans.add(x, y, y); // a single step: the new end pixel only
        } else {
            gr_pen_state t{st.pen_x, st.pen_y, st.repeat};
            line_to(out, t, x, y);
            st.repeat = t.repeat;
            if constexpr (!with_squares)
                st.spans.add(x, y, y); // painted; keeps the pen's pixel in the span
        }
    } // else the line lies within the blocks of both points
    st.pen_x = x;
    st.pen_y = y;
    if constexpr (!with_squares) {
        st.repeat = 1; // the line back to the point is to the pen's pixel
    } else if (full) {
        if (!(dx == 0 && dy == 0 && st.prev_full))
            st.blocks.add_centre(x, y);
    } else {
        squares_lines();
    }
    st.prev_full = full;
}

// ------------------------------------------------------------ runs in one column

// The common case of many epochs to a column: points in the pen's column
// right after it. Takes points from j on, a group of eight at a time where it
// can, while they are of this kind; returns the first point that is not.
//
// Without squares the open span holds the pen's pixel, so the line to such a
// point only widens it.
int run_in_column_spans(trace_state &st, const fast_chunk &c, int j, int count)
{
    const int32_t x = st.pen_x;
    column_run &run = st.spans;
    int32_t y = st.pen_y, y0 = run.y0, y1 = run.y1;
    for (;;) {
        if (j % FAST_GROUP == 0 && j < c.grouped && c.group_ok[j / FAST_GROUP] && c.px[j] == x) {
            const int g = j / FAST_GROUP;
            y0 = std::min(y0, c.group_lo[g]);
            y1 = std::max(y1, c.group_hi[g]);
            y = c.py[j + FAST_GROUP - 1];
            j += FAST_GROUP;
            continue;
        }
        if (j < count && c.flags[j] == FAST_INSIDE && c.px[j] == x) {
            y = c.py[j];
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
            ++j;
            continue;
        }
        break;
    }
    st.pen_y = y; // the repeat flag is set already
    run.y0 = y0;
    run.y1 = y1;
    return j;
}

// The centre bits of a group of points whose rows lie in more than one word.
// Out of line: inlined, its work is merged with that of the group in one
// word, the commonest, which then keeps its eight rows on the stack.
[[gnu::noinline]] void mark_group(uint64_t *centres, int32_t row0, const int32_t *py)
{
    for (int k = 0; k < FAST_GROUP; ++k) {
        const unsigned r = static_cast<unsigned>(py[k] - row0);
        centres[r >> 6] |= uint64_t(1) << (r & 63);
    }
}

// With squares, when the pen's point and the new one have full blocks, the
// new block is one more centre bit of the column window, open at the pen's
// column (the pen's point has its block), and the line between them widens
// the open span, which holds the pen's pixel as above.
int run_in_column_squares(trace_state &st, const fast_chunk &c, int j, int count)
{
    constexpr int32_t interior = FAST_INSIDE | FAST_FULL;
    const int32_t x = st.pen_x;
    if (!(j < count && c.flags[j] == interior && c.px[j] == x))
        return j;
    column_run &run = st.spans;
    run.add(x, st.pen_y, st.pen_y); // painted already, by the pen point's block
    column_window &blocks = st.blocks;
    const int slot = blocks.slot;
    uint64_t *const centres = blocks.centres(slot);
    const int32_t row0 = blocks.row0;
    int32_t y = st.pen_y, y0 = run.y0, y1 = run.y1, repeat = st.repeat;
    auto mark = [centres, row0](int32_t v) {
        const unsigned r = static_cast<unsigned>(v - row0);
        centres[r >> 6] |= uint64_t(1) << (r & 63);
    };
    for (;;) {
        if (j % FAST_GROUP == 0 && j < c.grouped && c.group_ok[j / FAST_GROUP] && c.px[j] == x) {
            const int g = j / FAST_GROUP;
            repeat |= c.group_repeat[g] || c.py[j] == y;
            y0 = std::min(y0, c.group_lo[g]);
            y1 = std::max(y1, c.group_hi[g]);
            if (c.group_near[g]) {
                // Steps of three rows at most: the blocks make the band of
                // every row from the lowest centre to the highest.
                column_window::set_rows(centres, static_cast<unsigned>(c.group_lo[g] - row0),
                                        static_cast<unsigned>(c.group_hi[g] - row0));
            } else if (const unsigned lo = static_cast<unsigned>(c.group_lo[g] - row0),
                       hi = static_cast<unsigned>(c.group_hi[g] - row0);
                       lo >> 6 == hi >> 6) {
                // All eight in one word: their bits are gathered in a
                // register and stored once, not read and written eight times.
                uint64_t bits = 0;
                const int32_t *py = c.py + j;
                for (int k = 0; k < FAST_GROUP; ++k)
                    bits |= uint64_t(1) << (static_cast<unsigned>(py[k] - row0) & 63);
                centres[lo >> 6] |= bits;
            } else {
                mark_group(centres, row0, c.py + j);
            }
            y = c.py[j + FAST_GROUP - 1];
            j += FAST_GROUP;
            continue;
        }
        if (j < count && c.flags[j] == interior && c.px[j] == x) {
            repeat |= c.py[j] == y;
            y = c.py[j];
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
            mark(y);
            ++j;
            continue;
        }
        break;
    }
    st.pen_y = y;
    st.repeat = repeat;
    run.y0 = y0;
    run.y1 = y1;
    // Every centre of the run lies within the span.
    blocks.lo[slot] = std::min(blocks.lo[slot], y0);
    blocks.hi[slot] = std::max(blocks.hi[slot], y1);
    return j;
}

// ------------------------------------------------- whole blocks from the summaries

// A trace with summaries (io/trace_summary.h) takes whole blocks of points at
// once where a block lies in the pen's column and every point of it is of
// the kind run_in_column_* takes one by one: what those would do follows
// from the block's entry, so that a column of thousands of points costs a
// few entries. Blocks that do not qualify are looked at by their parts, down
// to the points.
struct summary_walk {
    const trace_summary *s = nullptr;
    long long offset = 0; // point 0 of the trace is point offset of the summary
    double e = 0, f = 0;  // the map's y terms; rows are as in point_flags
    double a = 0, c = 0;  // and its x terms
    bool vector = false;  // the vector loop runs (fast_avx2_usable)
};

inline float screen_y(const summary_walk &w, float v)
{
    return static_cast<float>(w.e * v + w.f);
}

inline float screen_x(const summary_walk &w, float v)
{
    return static_cast<float>(w.a * v + w.c);
}

// The row k where the square of a point from lo to hi (2 <= lo, hi < 2^16)
// could reach a row further down: 0 when none, -1 when more than one. s + 1
// rounded to single precision is exact but for s just below a power of two
// P, and there within half a float step of P, so that its pixel differs from
// the one after s's only for s within as much of P - 0.5 (kept well clear
// of: 2^-21 P, some float steps). The square of such a point then takes the
// rows k - 2 to k + 1, k = P, in place of k - 2 to k.
inline int odd_square_row(float lo, float hi)
{
    // Such a k lies from lo + 0.5 - 2^-5 to hi + 0.5 + 2^-5 (the margins
    // are under 2^-5): most blocks' rows hold no power of two in that
    // reach, which whole numbers tell at less cost than the search below.
    const auto from_k = static_cast<uint32_t>(double(lo) + 0.5 - 0x1p-5);
    const auto to_k = static_cast<uint32_t>(double(hi) + 0.5 + 0x1p-5);
    if (std::bit_floor(to_k) < from_k)
        return 0;
    // The first power of two whose P - 0.5 (less the widest margin, 2^-5)
    // is not below lo, or the next.
    const double from = std::max(4.0, std::ceil(double(lo) + 0.5 - 0x1p-5));
    double k = static_cast<double>(std::bit_ceil(static_cast<uint32_t>(from)));
    if (double(lo) > k - 0.5 + k * 0x1p-21)
        k *= 2; // its hair lies below lo
    if (double(hi) < k - 0.5 - k * 0x1p-21)
        return 0;
    return double(hi) < 2 * k - 0.5 - 2 * k * 0x1p-21 ? static_cast<int>(k) : -1;
}

inline int odd_square_row(float v)
{
    return odd_square_row(v, v);
}

// Blocks of up to this many points whose rows hold a row where a square may
// reach one further are tested point by point, eight at a time: fewer
// instructions than taking their parts, or their points through the point
// stage.
constexpr int ODD_TEST_POINTS = SUMMARY_LEAF * SUMMARY_FAN;

// Whether the square of none of the n values ys (a multiple of eight), at
// rows 2 and more, reaches the odd row: each position plus 1 is exact (see
// fast_limits); their rows into rows unless it is null. By the vector loop's
// routine where it runs.
bool no_odd_square(const summary_walk &w, const float *ys, int n, int32_t *rows = nullptr)
{
    if (w.vector)
        return fast_rows_avx2(ys, n, w.e, w.f, rows);
    bool exact = true;
    for (int j = 0; j < n; ++j) {
        const float v = screen_y(w, ys[j]);
        exact = exact && (v + 1.0f) - v == 1.0f;
        if (rows != nullptr)
            rows[j] = pixel_of(v);
    }
    return exact;
}

// With squares: whether the sides of the squares of points in column px,
// at screen x from sx0 to sx1 (at least 2, and with sx + 1 exact, tested
// apart), are those of the full block, cut at the plot area's edge in its
// first or last column, as point_flags finds them: the points are interior
// in x (see fast_limits), or inside the area in one of its first two or last
// two columns, where a side pulled in to the edge rounds to the edge's own
// column (next to the point's, or the point's own in the first and last).
inline bool squares_columns_full(float sx0, float sx1, const fast_limits &lim, const trace_area &p,
                                 int32_t px)
{
    if (sx0 >= lim.x_lo && sx1 <= lim.x_hi)
        return true;
    if (!(sx0 >= 2.0f))
        return false; // sx - 1 is exact from 2 on
    const int32_t first = pixel_of(p.left), last = pixel_of(p.right);
    const bool left = sx0 >= lim.x_lo ||
                      ((px == first || px == first + 1) && double(p.left) <= double(sx0) + 0.5);
    const bool right =
        sx1 <= lim.x_hi || ((px == last || px == last - 1) && double(p.right) >= double(sx1) - 0.5);
    return left && right;
}

// With squares: whether every point of a block in one column (screen
// ranges sx0..sx1, sy0..sy1) has the pixels of a full block or lies within
// the core's band; whether the core is dense, and then its band's rows
// r0..r1 (r0 > r1 when there is no core). A block whose core is not dense
// qualifies at level 0 (take_squares_block tests its points for the odd
// square); one whose band may miss an odd square's row, when none of its
// points has one.
bool squares_block_qualifies(const summary_walk &w, const summary_entry &b, float sx0, float sx1,
                             float sy0, float sy1, const fast_limits &lim, const trace_area &p,
                             int32_t px, const float *ys, int n, bool &dense, int32_t &r0,
                             int32_t &r1)
{
    // Points well inside (see fast_limits), whose squares are full blocks
    // but for values within a hair of a row just below a power of two (see
    // odd_square_row): the square of such a point reaches a row further
    // down, rows k - 2 to k + 1 of the columns either side.
    if (!(squares_columns_full(sx0, sx1, lim, p, px) && sy0 >= lim.y_lo && sy1 <= lim.y_hi) ||
        odd_square_row(sx0, sx1) != 0)
        return false;
    // Rows of neighbouring values at most three apart: then the blocks of
    // the core's centres make the band of every row between its ends. The
    // rows of two values differ by less than the map's scale times their
    // distance and one, and the float roundings add no more than a few
    // thousandths of a pixel.
    const bool core = b.core_lo <= b.core_hi;
    dense = !core || std::abs(w.e) * double(b.core_gap) <= 2.9;
    if (!dense) {
        // The points' centres one by one, tested by take_squares_block; only
        // at level 0, as the parts of a larger block are most often dense
        // (taking the rows of 256 points cost 5% more a zoom step).
        return n == SUMMARY_LEAF;
    }
    r0 = 0;
    r1 = -1;
    if (core) {
        r0 = pixel_of(screen_y(w, b.core_lo));
        r1 = pixel_of(screen_y(w, b.core_hi));
        if (r0 > r1)
            std::swap(r0, r1);
    }
    if (const int k = odd_square_row(sy0, sy1); k != 0) {
        // Such squares lie within the band's blocks when the band reaches
        // past them; the single values and the last point (whose square the
        // pen rules need whole) must not be of them.
        bool odd = !(r0 <= k - 1 && r1 >= k + 1) || odd_square_row(screen_y(w, b.y_last)) != 0;
        for (int t = 0; t < SUMMARY_TAILS; ++t)
            odd = odd || odd_square_row(screen_y(w, b.low[t])) != 0 ||
                  odd_square_row(screen_y(w, b.high[t])) != 0;
        // Else the band's blocks may miss a square's extra row, unless no
        // point has such a square.
        if (odd)
            return n <= ODD_TEST_POINTS && no_odd_square(w, ys, n);
    }
    return true;
}

// With squares: what run_in_column_squares would do with the block's points,
// from its entry: the span widened to its rows, and the centres of the band
// and of the single values in the column window; or, given the n values ys
// of a block whose core is not dense, the centre of each, or false with
// nothing done when one of them may have the odd square.
bool take_squares_block(trace_state &st, const summary_walk &w, const summary_entry &b, float sy0,
                        float sy1, int32_t r0, int32_t r1, const float *ys, int n)
{
    column_window &blocks = st.blocks;
    uint64_t *const centres = blocks.centres(blocks.slot);
    const int32_t row0 = blocks.row0;
    auto mark = [centres, row0](float v) {
        const unsigned r = static_cast<unsigned>(pixel_of(v) - row0);
        centres[r >> 6] |= uint64_t(1) << (r & 63);
    };
    if (ys != nullptr) {
        int32_t rows[SUMMARY_LEAF];
        if (!no_odd_square(w, ys, n, rows))
            return false; // nothing done: the block goes to its parts
        const unsigned lo = static_cast<unsigned>(pixel_of(sy0) - row0);
        if (lo >> 6 == static_cast<unsigned>(pixel_of(sy1) - row0) >> 6) {
            // All in one word: the bits gathered in a register.
            uint64_t bits = 0;
            for (int j = 0; j < n; ++j)
                bits |= uint64_t(1) << (static_cast<unsigned>(rows[j] - row0) & 63);
            centres[lo >> 6] |= bits;
        } else {
            for (int j = 0; j < n; ++j)
                column_window::set_bit(centres, static_cast<unsigned>(rows[j] - row0));
        }
    } else if (const int32_t y0 = pixel_of(sy0), y1 = pixel_of(sy1);
               r0 <= r1 && r0 - y0 <= 3 && y1 - r1 <= 3) {
        // The single values' rows lie between the band's ends and the
        // block's extremes (the map is monotonic), here at most three rows
        // apart: the blocks of the extremes, of the single values and of the
        // band cover rows y0 - 1 to y1 + 1 without a gap, as the blocks of
        // the band from y0 to y1 do. The column window paints a column from
        // the rows the blocks cover, so the one band paints the same.
        column_window::set_rows(centres, static_cast<unsigned>(y0 - row0),
                                static_cast<unsigned>(y1 - row0));
    } else {
        if (r0 <= r1)
            column_window::set_rows(centres, static_cast<unsigned>(r0 - row0),
                                    static_cast<unsigned>(r1 - row0));
        for (int t = 0; t < SUMMARY_TAILS; ++t) {
            mark(screen_y(w, b.low[t]));
            mark(screen_y(w, b.high[t]));
        }
    }
    column_run &run = st.spans;
    run.add(st.pen_x, st.pen_y, st.pen_y); // painted already, by the pen point's block
    const int32_t y0 = pixel_of(sy0), y1 = pixel_of(sy1);
    run.y0 = std::min(run.y0, y0);
    run.y1 = std::max(run.y1, y1);
    blocks.lo[blocks.slot] = std::min(blocks.lo[blocks.slot], y0);
    blocks.hi[blocks.slot] = std::max(blocks.hi[blocks.slot], y1);
    // Lines between points of one pixel set the repeat flag, which
    // take_blocks asks to be set already.
    return true;
}

// Takes the block of entry b, of the n points from ys in the summary's
// arrays, when it qualifies; false when it does not.
template <bool with_squares>
bool take_block(trace_state &st, const summary_walk &w, const summary_entry &b, const trace_area &p,
                const fast_limits &lim, const float *ys, int n)
{
    if (!(b.x_lo == b.x_lo))
        return false;
    float sx0 = screen_x(w, b.x_lo), sx1 = screen_x(w, b.x_hi);
    float sy0 = screen_y(w, b.y_lo), sy1 = screen_y(w, b.y_hi);
    if (sx0 > sx1)
        std::swap(sx0, sx1);
    if (sy0 > sy1)
        std::swap(sy0, sy1);
    if (pixel_of(sx0) != st.pen_x || pixel_of(sx1) != st.pen_x)
        return false;
    if constexpr (with_squares) {
        int32_t r0 = 0, r1 = -1;
        // A block of level 0 whose core is not dense (strong noise) is
        // taken with its points' centres, a bit each.
        bool dense = true;
        if (!squares_block_qualifies(w, b, sx0, sx1, sy0, sy1, lim, p, st.pen_x, ys, n, dense, r0,
                                     r1) ||
            !take_squares_block(st, w, b, sy0, sy1, r0, r1, dense ? nullptr : ys, n))
            return false;
    } else {
        if (!trace_inside(p, sx0, sy0) || !trace_inside(p, sx1, sy1))
            return false;
        column_run &run = st.spans;
        run.y0 = std::min(run.y0, pixel_of(sy0));
        run.y1 = std::max(run.y1, pixel_of(sy1));
    }
    st.pen_y = pixel_of(screen_y(w, b.y_last));
    return true;
}

// From point i on, with the pen on an inside point (and with squares, on one
// with its full block and the repeat flag set): the whole blocks that
// qualify, largest first; returns the first point after them.
template <bool with_squares>
int take_blocks(trace_state &st, const summary_walk &w, int i, int last, const trace_area &p,
                const fast_limits &lim)
{
    if constexpr (with_squares)
        if (!st.prev_full || st.repeat == 0 || !lim.exact)
            return i;
    const int n_levels = static_cast<int>(w.s->levels.size());
    for (;;) {
        const long long at = i + w.offset;
        // Block sizes are powers of two: a block of level l starts where the
        // low bits of its first point's index are clear, SUMMARY_LEAF_BITS +
        // l * SUMMARY_FAN_BITS of them; the largest of those that fits.
        const int clear = at == 0 ? 64 : std::countr_zero(static_cast<unsigned long long>(at));
        int level = clear < SUMMARY_LEAF_BITS
                        ? -1
                        : std::min(n_levels - 1, (clear - SUMMARY_LEAF_BITS) / SUMMARY_FAN_BITS);
        int bits = SUMMARY_LEAF_BITS + SUMMARY_FAN_BITS * level;
        while (level >= 0 && i + (1LL << bits) > last) {
            --level;
            bits -= SUMMARY_FAN_BITS;
        }
        while (level >= 0 &&
               !take_block<with_squares>(
                   st, w, w.s->levels[static_cast<size_t>(level)][static_cast<size_t>(at >> bits)],
                   p, lim, w.s->y + at, 1 << bits)) {
            --level;
            bits -= SUMMARY_FAN_BITS;
        }
        if (level < 0)
            return i;
        i += 1 << bits;
    }
}

// ------------------------------------------------------------------- the trace

// One trace; runs in one column go through run_in_column_*, every other
// point through draw_point.
template <bool with_squares>
void draw_trace(const dev_sink &out, const sv_trace &trace, int first, int last, const plot_map &m,
                const trace_area &p, gr_pen_state &pen, bool &drew)
{
    thread_local fast_chunk c;
    // The column window's bits: in room of the thread's own for panels up to
    // 4096 rows, clear when unused, so that a worker thread allocates nothing
    // here (see traces_parallel.cpp; a thread_local with a destructor would
    // allocate too); a taller panel's on the heap, for this trace.
    constexpr size_t BLOCK_ROOM_WORDS = 6 * 64;
    thread_local uint64_t block_room[BLOCK_ROOM_WORDS] = {};
    std::vector<uint64_t> block_bits;
    const fast_limits lim = fast_limits_of(p, with_squares);
    const bool vector_loop = lim.exact && fast_avx2_usable();
    trace_state st;
    st.spans.out = &out;
    if constexpr (with_squares) {
        // Every inside point lies within a row of the plot area (and its
        // edges within 16-bit coordinates, see trace_fast_fits).
        const int top = static_cast<int>(std::floor(std::min(p.top, p.bottom))) - 4;
        const int rows = static_cast<int>(std::ceil(std::max(p.top, p.bottom))) + 5 - top;
        const int words = rows / 64 + 1;
        const size_t need = 6 * static_cast<size_t>(words);
        if (need > BLOCK_ROOM_WORDS)
            block_bits.assign(need, 0);
        st.blocks.out = &out;
        st.blocks.row0 = top;
        st.blocks.words = words;
        st.blocks.store = need <= BLOCK_ROOM_WORDS ? block_room : block_bits.data();
        st.blocks.first_column = pixel_of(p.left);
        st.blocks.last_column = pixel_of(p.right);
        st.spans.window = &st.blocks;
    }
    st.pen_x = pen.x;
    st.pen_y = pen.y;
    st.repeat = pen.repeat;
    summary_walk walk;
    if (const trace_summary *s = trace.summary; s != nullptr && !s->levels.empty()) {
        // A trace cut from the summarised one points into its arrays.
        const auto at = [](const float *v, const float *from) {
            return (reinterpret_cast<uintptr_t>(v) - reinterpret_cast<uintptr_t>(from)) /
                   sizeof(float);
        };
        const uintptr_t off = at(trace.x, s->x);
        if (off == at(trace.y, s->y) && off <= uintptr_t(s->n_points) &&
            uintptr_t(last) <= uintptr_t(s->n_points) - off)
            walk = {s,           static_cast<long long>(off),
                    double(m.e), double(m.f),
                    double(m.a), double(m.c),
                    vector_loop};
    }
    for (int base = first, count = 0; base < last; base += count) {
        if (walk.s != nullptr && !st.pen_up) {
            base = take_blocks<with_squares>(st, walk, base, last, p, lim);
            if (base == last)
                break;
        }
        // With summaries, the points one by one up to the next block's start.
        count = walk.s == nullptr
                    ? std::min(FAST_CHUNK, last - base)
                    : static_cast<int>(std::min<long long>(
                          last - base, SUMMARY_LEAF - (base + walk.offset) % SUMMARY_LEAF));
        const float *xs = trace.x + base, *ys = trace.y + base;
        c.grouped = 0;
        if (vector_loop) {
            fast_fill_avx2(c, xs, ys, count, m, lim, with_squares);
            for (int k = 0; k < c.n_rest; ++k)
                fill_points<with_squares>(c, xs, ys, c.rest[k], c.rest[k] + 1, m, p);
        }
        fill_points<with_squares>(c, xs, ys, c.grouped, count, m, p);
        int j = 0;
        while (j < count) {
            if (!st.pen_up && (!with_squares || st.prev_full))
                j = with_squares ? run_in_column_squares(st, c, j, count)
                                 : run_in_column_spans(st, c, j, count);
            if (j == count)
                break;
            const int32_t f = c.flags[j];
            if (!(f & FAST_INSIDE))
                st.pen_up = true;
            else
                draw_point<with_squares>(out, st, c.px[j], c.py[j], (f & FAST_FULL) != 0,
                                         trace.x[base + j], trace.y[base + j], m, p);
            ++j;
        }
    }
    st.spans.flush();
    st.blocks.finish();
    if (st.any) {
        pen = {st.pen_x, st.pen_y, st.repeat};
        drew = true;
    }
}

} // namespace

fast_limits fast_limits_of(const trace_area &p, bool with_squares)
{
    const double in = with_squares ? 1.5 : -0.5;
    const double v[4] = {
        std::max(with_squares ? 2.0 : 0.5, double(p.left) + in), double(p.right) - in,
        std::max(with_squares ? 2.0 : 0.5, double(p.top) + in), double(p.bottom) - in};
    fast_limits l{float(v[0]), float(v[1]), float(v[2]), float(v[3]), true};
    const float f[4] = {l.x_lo, l.x_hi, l.y_lo, l.y_hi};
    for (int i = 0; i < 4; ++i)
        l.exact = l.exact && double(f[i]) == v[i];
    return l;
}

void fast_fill_points(fast_chunk &c, const float *xs, const float *ys, int from, int n,
                      const plot_map &m, const trace_area &p, bool with_squares)
{
    if (with_squares)
        fill_points<true>(c, xs, ys, from, n, m, p);
    else
        fill_points<false>(c, xs, ys, from, n, m, p);
}

#if SVPLOT_FAST_AVX2
bool fast_avx2_usable()
{
    static const bool usable = __builtin_cpu_supports("avx2");
    return usable;
}
#else
// The scalar build: the vector loop is not built, and never called.
bool fast_avx2_usable()
{
    return false;
}

bool fast_rows_avx2(const float *, int, double, double, int32_t *)
{
    std::abort();
}

void fast_fill_avx2(fast_chunk &, const float *, const float *, int, const plot_map &,
                    const fast_limits &, bool)
{
    std::abort();
}
#endif

bool trace_fast_fits(const plot_map &m, const trace_area &p)
{
    // The fast drawing leaves out the map's cross terms, which are always 0.
    if (m.b != 0 || m.d != 0)
        return false;
    constexpr float LIMIT = 16000.0f;
    const float v[4] = {p.right, p.left, p.bottom, p.top};
    for (float e : v)
        if (!(e >= -LIMIT && e <= LIMIT))
            return false;
    return true;
}

void trace_draw_fast(const dev_sink &out, const sv_trace &trace, int first, int last,
                     const plot_map &m, const trace_area &p, bool with_squares, gr_pen_state &pen,
                     bool &drew)
{
    if (with_squares)
        draw_trace<true>(out, trace, first, last, m, p, pen, drew);
    else
        draw_trace<false>(out, trace, first, last, m, p, pen, drew);
}
