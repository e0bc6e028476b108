// The geometry of a data file's points from other files of the same run: an
// elevation (.ele) or azimuth (.azi) file holds, in degrees, one value per SV
// and time like any data file. A point takes the value of the same SV at the
// nearest time of the geometry file, within half that file's interval;
// points are matched by identity and time, never by their place in a list.
#pragma once

#include "io/geometry_table.h"
#include "io/plot_data.h"

#include <cstdint>
#include <vector>

// The two things matching needs of a point: whose it is (the trace's
// identity, G05 is not R05) and when it was: GPS seconds for COMPACT2 and
// COMPACT3 files, the epoch for COMPACT files (two COMPACT files of one run
// share their epochs).
bool io_same_sv(const sv_trace &a, const sv_trace &b);
double io_point_time(const plot_file &file, const sv_trace &trace, int32_t i);

// The time from one record to the next in a geometry file: its record
// interval when it keeps GPS time, else the smallest step between two points
// of one of its traces (1 when no trace has two points).
double io_time_interval(const plot_file &geometry);

// Per trace of the data file, per point, the geometry file's value at the
// point's time, or a non-number where it has none.
struct geometry_values {
    std::vector<std::vector<float>> traces;
    int64_t matched = 0;
    int64_t unmatched = 0;
};

geometry_values io_match_geometry(const plot_file &data, const plot_file &geometry);
// The same for trace t of data alone, within tolerance of a time (half of
// io_time_interval): out (room for its points) gets the values or
// non-numbers; returns the points matched. Traces may be matched on several
// threads at once.
int64_t io_match_trace(const plot_file &data, int32_t t, const plot_file &geometry,
                       double tolerance, float *out);

// Trace t of data matched with two geometry files at once (a sky plot's
// azimuth and elevation), each within its tolerance: the values or
// non-numbers as io_match_trace gives them, into first_out and second_out.
// Where both files hold the SV's points at the same times (as the files of
// one run do), one walk finds the records of both; the reference matches
// with each file in turn.
struct geometry_file {
    const plot_file *file;
    double tolerance;
};
void io_match_pair(const plot_file &data, int32_t t, const geometry_file &first,
                   const geometry_file &second, float *first_out, float *second_out);
void io_match_pair_reference(const plot_file &data, int32_t t, const geometry_file &first,
                             const geometry_file &second, float *first_out, float *second_out);

// True when every value of the file lies within low to high; *bad gets the
// first value outside (in the order of the traces, then of their points).
// The traces are looked at on the worker threads when there are many
// values; the reference looks at one value after another.
bool io_values_within(const plot_file &file, float low, float high, float *bad);
bool io_values_within_reference(const plot_file &file, float low, float high, float *bad);

// The same with a geometry file read for its values alone (io/geometry_table.h):
// the same results, to the bit, as with the file read in full.
double io_time_interval(const geometry_table &geometry);
int64_t io_match_trace(const plot_file &data, int32_t t, const geometry_table &geometry,
                       double tolerance, float *out);
struct geometry_source {
    const geometry_table *table;
    double tolerance;
};
void io_match_pair(const plot_file &data, int32_t t, const geometry_source &first,
                   const geometry_source &second, float *first_out, float *second_out);
void io_match_pair_reference(const plot_file &data, int32_t t, const geometry_source &first,
                             const geometry_source &second, float *first_out, float *second_out);
bool io_values_within(const geometry_table &table, float low, float high, float *bad);
