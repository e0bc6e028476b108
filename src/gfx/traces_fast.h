// The first stage of the fast trace drawing, shared by traces_fast.cpp and
// the AVX2 build of its vector loop (traces_fast_avx2.cpp): the points of a
// trace a chunk at a time, as pixels with flags, and groups of eight
// interior points in one column.
#pragma once

#include "gfx/traces_internal.h"

#include <cstdint>

constexpr int FAST_CHUNK = 512;
constexpr int FAST_GROUP = 8;
// FAST_FULL: the square is the full 3x3 block (cut to 2x3 in the plot area's first or last
// column).
constexpr int32_t FAST_INSIDE = 1, FAST_FULL = 2;

struct fast_chunk {
    int32_t px[FAST_CHUNK], py[FAST_CHUNK];
    int32_t flags[FAST_CHUNK];
    // Groups of eight points in a row, all interior (see fast_limits) and in
    // one column: their lowest and highest rows and whether two of them in a
    // row share a pixel. grouped is the number of points the groups cover (a
    // multiple of eight).
    int grouped;
    bool group_ok[FAST_CHUNK / FAST_GROUP];
    bool group_repeat[FAST_CHUNK / FAST_GROUP];
    // Whether each of the eight is within three rows of the one before:
    // then their blocks make one band, that of every row from lowest to
    // highest.
    bool group_near[FAST_CHUNK / FAST_GROUP];
    int32_t group_lo[FAST_CHUNK / FAST_GROUP], group_hi[FAST_CHUNK / FAST_GROUP];
    // Points of the groups that are not interior: the vector loop leaves their
    // pixels and flags to fast_fill_points.
    int n_rest;
    int16_t rest[FAST_CHUNK];
};

// The interior points of a panel: those well inside the plot area, whose
// pixels can be had in single precision and, with squares, whose squares are
// the full 3x3 block. A point is interior when lo <= sx <= hi on both axes
// and, with squares, sx + 1 is exact in single precision; then:
// - without squares: lo = max(0.5, left - 0.5) and hi = right + 0.5, so sx is
//   inside (sx - 0.5 is exact in double for sx >= 0.5), and sx + 0.5 rounded
//   to single precision has the same whole part as in double (sx >= 0.5);
// - with squares: lo = max(2, left + 1.5) and hi = right - 1.5, so that
//   sx - 1 (exact for sx >= 2) is not pulled to the left edge (sx - 1 >=
//   left + 0.5) and the exact sx + 1 is not pulled to the right edge (sx + 1
//   <= right - 0.5): the sides round to the pixels either side of sx's.
// This holds when the four limits are themselves exact in single precision,
// as they are for plot areas of whole pixels.
struct fast_limits {
    float x_lo, x_hi, y_lo, y_hi;
    bool exact;
};

fast_limits fast_limits_of(const trace_area &p, bool with_squares);

// Pixels and flags of points from to n - 1 of the chunk (xs and ys its
// first point), one by one.
void fast_fill_points(fast_chunk &c, const float *xs, const float *ys, int from, int n,
                      const plot_map &m, const trace_area &p, bool with_squares);

// Whether the vector loop is built in (x86-64, not the scalar build) and the
// processor runs it.
bool fast_avx2_usable();
// The vector loop: eight points at a time from the start of the chunk, as
// many as whole groups of eight go into n; sets grouped, the groups and the
// interior points, and lists the others in rest. Only when fast_avx2_usable.
void fast_fill_avx2(fast_chunk &c, const float *xs, const float *ys, int n, const plot_map &m,
                    const fast_limits &lim, bool with_squares);
// Whether for each of the n values ys (a multiple of eight), its position s
// under the map's y terms e and f, formed as the vector loop forms it, has s
// + 1 exact in single precision; their rows into rows unless it is null.
// Only when fast_avx2_usable.
bool fast_rows_avx2(const float *ys, int n, double e, double f, int32_t *rows);
