// Summaries of a loaded trace's points at several resolutions, so that a
// picture of many points per pixel column need not visit every point.
//
// Level 0 has one entry per block of SUMMARY_LEAF points, each next level one
// per SUMMARY_FAN blocks of the level below, up to a level of one entry; only
// whole blocks have entries. An entry holds what the columns of a picture
// need of its points, whatever the map to the screen: the ranges of x and y
// (the pixels of the block follow from them, the map being monotonic), the
// three lowest and three highest values one by one, and a bound on the
// distance between neighbours of the sorted values between them (the
// core), so that a drawing can tell whether the rows of the values leave no
// gap of more than a few pixels, and the last value. Nothing here assumes that x holds whole
// epochs, or that it grows.
#pragma once

#include "io/value_range.h"

#include <cstdint>
#include <deque>
#include <vector>

// A fan of 4: a column of a picture starts and ends at any point, and up to
// SUMMARY_FAN - 1 entries of each level lie between its ends and the blocks
// of the level above that fit in it, so a smaller fan takes fewer entries a
// column (a zoom step on a month of 1-second data: 9% fewer instructions
// than with 8). A fan of 2 takes 5% fewer again, but its entries (about a
// fifth of the arrays' bytes against a seventh) break the memory bound of a
// batch with keys.
constexpr int SUMMARY_LEAF_BITS = 6, SUMMARY_FAN_BITS = 2;
constexpr int SUMMARY_LEAF = 1 << SUMMARY_LEAF_BITS;
constexpr int SUMMARY_FAN = 1 << SUMMARY_FAN_BITS;
constexpr int SUMMARY_TAILS = 3;
// Traces of fewer points are drawn fast enough from their points.
constexpr int SUMMARY_MIN_POINTS = 4096;

struct summary_entry {
    // x_lo is not a number when some x or y of the block is not finite: the
    // entry is then of no use and a drawing looks at its parts.
    float x_lo, x_hi;
    float y_lo, y_hi;
    float low[SUMMARY_TAILS];  // the lowest values, ascending
    float high[SUMMARY_TAILS]; // the highest values, descending
    // Every other value lies within core_lo to core_hi (both among them),
    // and sorted, no two neighbours lie more than core_gap apart.
    float core_lo, core_hi, core_gap;
    // The block's last value: the drawing goes on from it without a look
    // into the arrays, far from the entries.
    float y_last;
};

struct trace_summary {
    const float *x = nullptr; // the arrays summarised: point i is x[i], y[i]
    const float *y = nullptr;
    int32_t n_points = 0;
    // levels[l][k] covers points k * block_points(l) to (k + 1) * block_points(l) - 1.
    std::vector<std::vector<summary_entry>> levels;
};

inline long long summary_block_points(int level)
{
    long long n = SUMMARY_LEAF;
    for (int l = 0; l < level; ++l)
        n *= SUMMARY_FAN;
    return n;
}

// The summary of points 0 to n - 1 of x and y.
void io_summarise(trace_summary &s, const float *x, const float *y, int32_t n);

// The entry of a block of points as it is defined: from the block's points
// themselves (the tests compare the levels built from the level below with it).
summary_entry io_summary_of_points(const float *x, const float *y, int n);

// The range of y over points first to end - 1 of the summarised arrays, joined
// to range: the same as io_range_take_all over them, from the entries of
// whole blocks and the points of the rest.
void io_summary_range(const trace_summary &s, long long first, long long end, value_range *range);

struct plot_file;
using plot_list = plot_file **;

// Summarises every trace of the files of list that has min_points points or
// more and no summary yet, on the worker threads, into store, and points the
// traces at their summaries. Traces cut from them (segments, zoomed windows)
// keep the pointer, and find their points in it by their arrays.
void io_summarise_list(plot_list list, std::deque<trace_summary> *store, int min_points);
