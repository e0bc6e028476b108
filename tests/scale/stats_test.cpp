// --stats numbers against a plain computation of their own: small series
// (one point, a constant, breaks and marks, a file read with -S 3), each
// trace's numbers and the row over all of them, and the elevation bands.
#include "io/compact_reader.h"
#include "plot_fixture.h"
#include "scale/stats.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

// The moments of a list of values the long way, in long double.
struct plain_stats {
    long double mean = 0, sd = 0, rms = 0, min = 0, max = 0;
};

plain_stats plain(const std::vector<double> &v)
{
    plain_stats p;
    long double sum = 0, squares = 0;
    p.min = p.max = v.at(0);
    for (double x : v) {
        sum += x;
        squares += static_cast<long double>(x) * x;
        p.min = std::min<long double>(p.min, x);
        p.max = std::max<long double>(p.max, x);
    }
    p.mean = sum / v.size();
    long double dev = 0;
    for (double x : v)
        dev += (x - p.mean) * (x - p.mean);
    p.sd = std::sqrt(dev / v.size());
    p.rms = std::sqrt(squares / v.size());
    return p;
}

void expect_moments(const series_stats &s, const std::vector<double> &values)
{
    const plain_stats p = plain(values);
    EXPECT_EQ(s.values, static_cast<int64_t>(values.size()));
    EXPECT_NEAR(s.mean, static_cast<double>(p.mean), 1e-12);
    EXPECT_NEAR(s.sd, static_cast<double>(p.sd), 1e-12);
    EXPECT_NEAR(s.rms, static_cast<double>(p.rms), 1e-12);
    EXPECT_EQ(s.min, static_cast<double>(p.min));
    EXPECT_EQ(s.max, static_cast<double>(p.max));
}

// The points of SV 5 of a small file read with -S 3: the values 1 to 7 on
// epochs 1 to 7 in groups of three, the last group of one value.
std::vector<std::pair<float, float>> smoothed_points()
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/s.cmp",
               "COMPACT\nSVS 5:\n1 1\n1.0\n-1\n2.0\n-1\n3.0\n-1\n4.0\n-1\n5.0\n-1\n6.0\n-1\n7.0\n");
    plot_file file{};
    FILE *in = std::fopen((dir + "/s.cmp").c_str(), "r");
    read_options opts{3, 1};
    EXPECT_NE(io_rdfl("s.cmp", in, &file, opts), -1);
    std::fclose(in);
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < file.traces[0].n_points; ++i)
        points.push_back({file.traces[0].x[i], file.traces[0].y[i]});
    io_free_traces(&file);
    return points;
}

TEST(SeriesStats, TableOfSmallSeriesAgainstAPlainComputation)
{
    struct stats_case {
        const char *name;
        std::vector<std::pair<float, float>> points;
        std::vector<int32_t> breaks; // read with gaps: the segment starts
        int marks, loose;
        double step;
        int64_t segments;
    };
    const std::vector<std::pair<float, float>> smoothed = smoothed_points();
    ASSERT_EQ(smoothed.size(), 3u);
    EXPECT_EQ(smoothed[1], (std::pair<float, float>{4.0f, 5.0f}));
    const stats_case cases[] = {
        {"one point", {{7, 2.5f}}, {}, 0, 0, 1.0, 1},
        {"constant", {{1, -1.25f}, {2, -1.25f}, {3, -1.25f}, {4, -1.25f}}, {}, 1, 0, 1.0, 1},
        // A break listed at point 3 and a pass that ends after epoch 11.
        {"breaks and marks",
         {{1, 0.1f}, {2, -0.3f}, {3, 0.25f}, {5, 1.5f}, {6, 1.0f}, {40, -2.0f}, {41, -2.5f}},
         {0, 3},
         2,
         1,
         1.0,
         3},
        {"-S 3", smoothed, {}, 0, 0, 3.0, 1},
    };
    test_plot plot;
    std::vector<double> all_values;
    series_stats all;
    std::vector<std::vector<int32_t>> breaks;
    std::vector<std::vector<sv_loose_mark>> loose;
    for (const stats_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<sv_mark> marks;
        for (int k = 0; k < c.marks; ++k)
            marks.push_back({k, 'S'});
        plot.add(1, true, c.points, marks);
        sv_trace trace = plot.traces.back();
        breaks.push_back(c.breaks);
        if (!c.breaks.empty()) {
            trace.breaks = breaks.back().data();
            trace.n_breaks = static_cast<int32_t>(c.breaks.size());
        }
        loose.emplace_back(static_cast<size_t>(c.loose), sv_loose_mark{50.0f, 'L'});
        trace.loose = loose.back().data();
        trace.n_loose = c.loose;

        const series_stats s = plt_trace_stats(trace, c.step);
        std::vector<double> values;
        for (auto [x, y] : c.points)
            values.push_back(y);
        EXPECT_EQ(s.points, static_cast<int64_t>(c.points.size()));
        EXPECT_EQ(s.segments, c.segments);
        EXPECT_EQ(s.marks, c.marks + c.loose);
        expect_moments(s, values);
        all = plt_join_stats(all, s);
        all_values.insert(all_values.end(), values.begin(), values.end());
    }
    SCOPED_TRACE("all");
    expect_moments(all, all_values);
    EXPECT_EQ(all.segments, 6);
    EXPECT_EQ(all.marks, 4);
}

TEST(SeriesStats, ElevationBandsHoldTheirEnds)
{
    test_plot plot;
    // x is the elevation: 0 and 4.99 in the first band, 5 in the second,
    // 90 in the last; -1 and a non-number value are left out.
    plot.add(1, true, {{0.0f, 3.0f}, {4.99f, 4.0f}, {5.0f, 2.0f}, {89.9f, 1.0f}, {90.0f, 7.0f}});
    plot.add(2, false, {{-1.0f, 9.0f}, {45.0f, NAN}, {50.0f, -2.0f}});
    const std::vector<elevation_band> bands = plt_elevation_bands(plot.file);
    ASSERT_EQ(bands.size(), 18u);
    EXPECT_EQ(bands[0].count, 2);
    EXPECT_DOUBLE_EQ(plt_band_rms(bands[0]), 5.0 / std::sqrt(2.0)); // sqrt((9 + 16) / 2)
    EXPECT_EQ(bands[1].count, 1);
    EXPECT_EQ(bands[9].count, 0); // 45 has no value
    EXPECT_EQ(bands[10].count, 1);
    EXPECT_EQ(bands[17].count, 2);
    EXPECT_DOUBLE_EQ(plt_band_rms(bands[17]), 5.0);
    EXPECT_EQ(plt_band_rms(bands[2]), 0.0);
}

} // namespace
