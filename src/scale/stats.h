// Numbers of a loaded series for --stats: per trace the points, segments,
// marks and the moments of the values, the same over all traces of a file,
// and the count and RMS of values per 5-degree band of elevation. All in
// double precision from the points as stored (after -S and -D).
#pragma once

#include "io/plot_data.h"

#include <cstdint>
#include <vector>

struct series_stats {
    int64_t points = 0;   // stored points
    int64_t segments = 0; // stretches between breaks (passes)
    int64_t marks = 0;    // event marks, those of missing values included
    int64_t values = 0;   // finite values, over which the moments are taken
    double mean = 0.0;
    double sd = 0.0;  // population standard deviation (divided by values)
    double rms = 0.0; // square root of the mean square
    double min = 0.0;
    double max = 0.0;
    double m2 = 0.0; // sum of squared deviations from the mean, for joining
};

// One trace. A new segment begins at a point listed in the trace's breaks
// (read with gaps) or at a point more than step epochs after the one before
// (an SV that was away for a record or more: step is the epochs between two
// points of one pass, D times S).
series_stats plt_trace_stats(const sv_trace &trace, double step);
// The numbers of every trace of a file, the traces worked out on the worker
// threads when there are many points.
std::vector<series_stats> plt_file_stats(const plot_file &file, double step);
// Two sets of numbers as one (the moments joined exactly, as if taken over
// all the values at once).
series_stats plt_join_stats(const series_stats &a, const series_stats &b);

constexpr int ELEVATION_BANDS = 18; // 0-5, 5-10, ... 85-90 degrees

struct elevation_band {
    int64_t count = 0;
    double sum_squares = 0.0;
};

// The bands of the points of every trace of a file placed against elevation
// (x the elevation): band k holds 5k <= elevation < 5k + 5, the last band
// 90 too. Values that are no finite number are left out.
std::vector<elevation_band> plt_elevation_bands(const plot_file &file);
double plt_band_rms(const elevation_band &band);
