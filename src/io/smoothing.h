// Decimation (only every D-th record line is used) and smoothing (the values
// of one SV on up to N consecutive epochs make one point), shared by the
// counting and the storing pass of the reader so that both make the same
// decisions. The steps run once per value, so they are inline.
#pragma once

#include "io/plot_data.h"

// Record selection. decim_count starts at 1 in each pass; every D-th record
// line takes a turn, and the turn of a record that lists no SV is lost, so the
// records used are exactly the D-th, 2D-th, ... record lines that list SVs.
inline bool io_record_used(int *decim_count, int every, int rec_count)
{
    if (*decim_count >= every) {
        *decim_count = 1;
        return rec_count > 0;
    }
    ++*decim_count;
    return false;
}

// What a value does to its SV's open group.
enum io_group_step {
    IO_GROUP_JOIN,  // joins the open group
    IO_GROUP_NEW,   // begins a new point (no group was open)
    IO_GROUP_ALONE, // a gap closed the open group; a point of its own begins
};

// The grouping decision for one value of an SV at epoch. group_fill and
// last_epoch are the SV's entries; *closed_fill gets the number of values of
// the group that a gap closes.
inline io_group_step io_group_value(int *group_fill, float *last_epoch, int n, float epoch,
                                    int *closed_fill)
{
    io_group_step step;
    *closed_fill = 0;
    if (*group_fill == 0) {
        step = IO_GROUP_NEW;
        *group_fill = 1 >= n ? 0 : 1;
    } else if (static_cast<double>(epoch) != static_cast<double>(*last_epoch) + 1.0) {
        // The SV had no used value on the epoch before: its run ends here.
        step = IO_GROUP_ALONE;
        *closed_fill = *group_fill;
        *group_fill = 0;
    } else {
        step = IO_GROUP_JOIN;
        ++*group_fill;
        if (*group_fill >= n)
            *group_fill = 0;
    }
    *last_epoch = epoch;
    return step;
}

// Counting pass: true when the value begins a new point.
inline bool io_count_step(int *group_fill, float *last_epoch, int n, float epoch)
{
    int closed = 0;
    return io_group_value(group_fill, last_epoch, n, epoch, &closed) != IO_GROUP_JOIN;
}

// Turns the sum in the trace's last point into the mean of its fill values.
void io_close_group(sv_trace *trace, int fill, float recip);

// Storing pass: updates the SV's group, begins a new point on the trace when
// one begins (x = epoch, y = 0), and returns the index of the point that
// receives the value, with its weight in *weight. capacity is the number of
// points counted for the trace; a point beyond it is not made and -1 is
// returned (the value is then dropped).
inline int io_store_step(sv_trace *trace, int capacity, int *group_fill, float *last_epoch, int n,
                         float recip, float epoch, float *weight)
{
    int closed = 0;
    const io_group_step step = io_group_value(group_fill, last_epoch, n, epoch, &closed);
    *weight = recip;
    if (step == IO_GROUP_JOIN)
        return trace->n_points > 0 ? trace->n_points - 1 : -1;
    if (step == IO_GROUP_ALONE) {
        io_close_group(trace, closed, recip);
        *weight = 1.0f;
    }
    if (trace->n_points >= capacity)
        return -1;
    const int p = trace->n_points++;
    trace->x[p] = epoch;
    trace->y[p] = 0.0f;
    return p;
}

// Adds value times weight, rounded to single precision, to the point's y.
inline void io_add_value(sv_trace *trace, int point, float value, float weight)
{
    const float product = value * weight;
    trace->y[point] = trace->y[point] + product;
}
