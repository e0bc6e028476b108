// What a COMPACT file is read with: the smoothing and decimation counts as the
// options set them (a count below 1 reads as 1; the smoothing count is also
// kept in the file's smooth_count as given).
#pragma once

#include <cstdint>

struct geometry_table;
struct text_feed;

struct read_options {
    int32_t smooth_n = 1;   // average every smooth_n consecutive values of an SV
    int32_t decimate_n = 1; // use only every decimate_n-th data record
    // A value token whose number part begins with '*' is a missing value: it
    // makes no point, and its marks go to the SV's next point (or, after the
    // SV's last point, to the trace's loose marks). The traces get the
    // indices of the points that begin a segment of their line.
    bool gaps = false;
    // The traces get the labels of the SV line ("05:G05" gives "G05").
    bool labels = false;
    // With a text: only the SVs of these systems are kept ("GRE").
    const char *systems = nullptr;
    // The text is still being written (decompressed) while it is read: every
    // read waits on the feed for its bytes. Null: the file is whole.
    text_feed *feed = nullptr;
    // Set: a COMPACT2 or COMPACT3 file read without smoothing, decimation or
    // systems gives its values and times alone, into this table, and no
    // traces (io/geometry_table.h); other files are read in full.
    geometry_table *values = nullptr;
};
