// Decimation (only every D-th record line is used) and smoothing (the values
// of one SV on up to N consecutive epochs make one point), shared by the
// counting and the storing pass of the reader so that both make the same
// decisions.
#pragma once

#include "io/plot_data.h"

// Record selection. decim_count starts at 1 in each pass; every D-th record
// line takes a turn, and the turn of a record that lists no SV is lost, so the
// records used are exactly the D-th, 2D-th, ... record lines that list SVs.
bool io_record_used(int *decim_count, int every, int rec_count);

// What a value does to its SV's open group.
enum io_group_step {
    IO_GROUP_JOIN,  // joins the open group
    IO_GROUP_NEW,   // begins a new point (no group was open)
    IO_GROUP_ALONE, // a gap closed the open group; a point of its own begins
};

// The grouping decision for one value of an SV at epoch. group_fill and
// last_epoch are the SV's entries; *closed_fill gets the number of values of
// the group that a gap closes.
io_group_step io_group_value(int *group_fill, float *last_epoch, int n, float epoch,
                             int *closed_fill);

// Counting pass: true when the value begins a new point.
bool io_count_step(int *group_fill, float *last_epoch, int n, float epoch);

// Storing pass: updates the SV's group, begins a new point on the trace when
// one begins (x = epoch, y = 0), and returns the index of the point that
// receives the value, with its weight in *weight. capacity is the number of
// points counted for the trace; a point beyond it is not made and -1 is
// returned (the value is then dropped).
int io_store_step(sv_trace *trace, int capacity, int *group_fill, float *last_epoch, int n,
                  float recip, float epoch, float *weight);

// Adds value times weight, rounded to single precision, to the point's y.
void io_add_value(sv_trace *trace, int point, float value, float weight);

// Turns the sum in the trace's last point into the mean of its fill values.
void io_close_group(sv_trace *trace, int fill, float recip);
