// A geometry file (.azi, .ele) read for its values and times alone: what
// matching a data file's points with it needs, without the marks, breaks,
// loose marks and ranges of a data file's reading. A COMPACT2 or COMPACT3
// file's trace holds a slot for every record that lists its SV (a
// non-number where the SV has no point there), and the runs of consecutive
// records those slots stand at, whose times the traces share; a COMPACT
// file's traces keep their own times.
#pragma once

#include "io/format_header.h"
#include "io/plot_data.h"
#include "io/read_options.h"
#include "io/sv_id.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Slots slot .. slot + count - 1 of a trace stand at the records record ..
// record + count - 1.
struct geometry_run {
    int32_t record, slot, count;
};

struct geometry_trace {
    sv_id id;  // io_trace_id of the trace as read
    int32_t n; // its slots
    std::unique_ptr<float[]> values;
    std::unique_ptr<float[]> own_times; // null: at the table's record times
    std::vector<geometry_run> runs;     // with own times one run: slot k at own_times[k]
    // With has_range, the least and greatest of its points' values.
    bool has_range = false;
    float low = 0.0f, high = 0.0f;
};

struct geometry_table {
    io_format format = io_format::compact;
    double gps_start_s = 0.0;
    double record_interval_s = 0.0;
    // The time of every record (x as the full reading gives it: seconds
    // since the first record).
    std::vector<float> record_times;
    std::vector<geometry_trace> traces;
    bool read = false; // filled by the values-only reading
};

// The values-only reading of a COMPACT2 or COMPACT3 text into options.values
// (which must be set, with no smoothing, decimation or systems): the same
// messages and result as io_read_gnss, and the file record gets the format,
// times and name but no traces. The values and times equal those of the full
// reading, to the bit: a trace's points are its slots that hold a number, at
// the times of their records.
int io_read_gnss_values(const char *path, const char *text, size_t size, plot_file *file,
                        const read_options &options);
// For the tests: the same with the values stored in `pieces` pieces (when
// the file has that many records).
int io_read_gnss_values_pieces(const char *path, const char *text, size_t size, plot_file *file,
                               const read_options &options, int pieces);

// The table of a file read in full (its traces' own times and values).
void io_geometry_table_of(const plot_file &file, geometry_table *out);

// The points of a table's trace one after another, in their order: a
// cursor stands on a slot (n past the last point) and knows its time.
struct geometry_cursor {
    const float *times; // the record times, or the trace's own
    const float *values;
    const geometry_run *run;  // the run holding the slot
    const geometry_run *last; // the trace's last run
    int32_t n;
    bool skip_gaps; // the slots without a number are no points
    int32_t k = -1; // the slot

    // To the next point (k == n when none is left).
    void advance()
    {
        ++k;
        if (skip_gaps)
            while (k < n && std::isnan(values[k]))
                ++k;
        while (run != last && k >= run->slot + run->count)
            ++run;
    }
    bool done() const
    {
        return k >= n;
    }
    float time() const
    {
        return times[run->record + (k - run->slot)];
    }
    float value() const
    {
        return values[k];
    }
};
// A cursor before the trace's first point (advance to stand on it).
geometry_cursor io_cursor_of(const geometry_table &table, const geometry_trace &trace);
