// Matching a data file's points with a geometry file of the same run: by
// identity and time, whatever the order of the SV lists, with SVs missing
// from either file and the files' records shifted in time.
#include "io/geometry.h"
#include "plot_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

// A COMPACT3 file in the making: traces of G05, R05 and E11 with x in seconds
// from the first record at start_s.
void gps_file(test_plot *p, double start_s)
{
    p->file.format = io_format::compact3;
    p->file.gps_start_s = start_s;
    p->file.record_interval_s = 1.0;
}

void add_named(test_plot *p, char system, int number,
               const std::vector<std::pair<float, float>> &points)
{
    p->add(number, true, points);
    p->traces.back().id = sv_id{system, number};
    p->file.traces = p->traces.data();
}

TEST(GeometryMatch, ByIdentityAndTimeNeverByPlace)
{
    struct shift_case {
        double geometry_start_s; // the data's first record is at 1000 s
        int first;               // the geometry record at the data's first time
    };
    for (const shift_case c : {shift_case{1000.4, 0}, shift_case{998.0, 2}, shift_case{997.6, 2}}) {
        SCOPED_TRACE(c.geometry_start_s);
        test_plot data;
        gps_file(&data, 1000.0);
        add_named(&data, 'G', 5, {{0, 1}, {1, 1}, {2, 1}, {3, 1}});
        add_named(&data, 'R', 5, {{0, 1}, {1, 1}, {2, 1}});
        add_named(&data, 'E', 11, {{0, 1}, {1, 1}, {2, 1}});
        // The geometry lists E11 first, has J01 and no R05; its G05 stops
        // two records after the data's third time.
        test_plot ele;
        gps_file(&ele, c.geometry_start_s);
        std::vector<std::pair<float, float>> e11, g05, j01;
        for (int j = 0; j < 6; ++j) {
            e11.push_back({float(j), 50.0f + j});
            if (j <= c.first + 2)
                g05.push_back({float(j), 10.0f + j});
            j01.push_back({float(j), 80.0f});
        }
        add_named(&ele, 'E', 11, e11);
        add_named(&ele, 'J', 1, j01);
        add_named(&ele, 'G', 5, g05);

        const geometry_values g = io_match_geometry(data.file, ele.file);
        ASSERT_EQ(g.traces.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(g.traces[0][i], 10.0f + c.first + i) << i;
            EXPECT_TRUE(std::isnan(g.traces[1][i])) << i; // R05 is not G05
            EXPECT_EQ(g.traces[2][i], 50.0f + c.first + i) << i;
        }
        EXPECT_TRUE(std::isnan(g.traces[0][3])); // past the geometry's G05
        EXPECT_EQ(g.matched, 6);
        EXPECT_EQ(g.unmatched, 4);
    }
}

TEST(GeometryMatch, CompactFilesMatchByEpochWithinHalfTheirStep)
{
    test_plot data, ele;
    // -D 2 on the data: its points every second epoch; the geometry every epoch.
    data.add(3, true, {{5, 1}, {7, 1}, {9, 1}});
    data.add(8, true, {{6, 1}});
    ele.add(8, true, {{6, 66.0f}});
    ele.add(3, true, {{4, 44.0f}, {5, 55.0f}, {6, 60.0f}, {7, 77.0f}});
    EXPECT_EQ(io_time_interval(ele.file), 1.0);
    const geometry_values g = io_match_geometry(data.file, ele.file);
    EXPECT_EQ(g.traces[0][0], 55.0f);
    EXPECT_EQ(g.traces[0][1], 77.0f);
    EXPECT_TRUE(std::isnan(g.traces[0][2])); // epoch 9: two after the last
    EXPECT_EQ(g.traces[1][0], 66.0f);
    // Points smoothed to half an epoch off still find theirs; beyond half, none.
    test_plot near;
    near.add(3, true, {{5.5f, 1}, {6.6f, 1}});
    const geometry_values h = io_match_geometry(near.file, ele.file);
    EXPECT_EQ(h.traces[0][0], 55.0f); // the earlier of two at the same distance
    EXPECT_EQ(h.traces[0][1], 77.0f);
}

// The azimuth and elevation of a point found together (one walk where both
// files hold the SV at the same times) against each file matched in turn,
// to the bit: files of one run, files shifted or cut apart, other
// tolerances, an SV missing from one file, values that are no number and
// two records at one time.
TEST(GeometryMatch, PairSameAsEachFileInTurn)
{
    struct pair_case {
        const char *what;
        double azimuth_start_s; // the elevation file's first record is at 1000 s
        int azimuth_cut;        // records left off the azimuth's end
        double azimuth_tolerance;
        bool azimuth_lacks_sv;
        bool repeated_time; // the elevation's and azimuth's record 7 at record 6's time
    };
    const pair_case cases[] = {
        {"one run", 1000.0, 0, 0.5, false, false},
        {"azimuth shifted", 1000.4, 0, 0.5, false, false},
        {"azimuth cut short", 1000.0, 3, 0.5, false, false},
        {"other tolerance", 1000.0, 0, 0.2, false, false},
        {"SV missing", 1000.0, 0, 0.5, true, false},
        {"two records at one time", 1000.0, 0, 0.5, false, true},
    };
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    for (const pair_case &c : cases) {
        SCOPED_TRACE(c.what);
        test_plot data, ele, azi;
        gps_file(&data, 1000.3);
        gps_file(&ele, 1000.0);
        gps_file(&azi, c.azimuth_start_s);
        // The data: every second, with a stretch missing and a half-second
        // step; the geometry files every second, some values not numbers.
        std::vector<std::pair<float, float>> d, e, a;
        for (int i = 0; i < 30; ++i)
            if (i < 10 || i > 14)
                d.push_back({float(i) + (i == 20 ? 0.5f : 0.0f), 1.0f});
        for (int j = 0; j < 32; ++j) {
            const float x = c.repeated_time && j == 7 ? 6.0f : float(j);
            e.push_back({x, j % 9 == 4 ? NaN : 10.0f + j});
            if (j < 32 - c.azimuth_cut)
                a.push_back({x, j % 7 == 3 ? NaN : 200.0f + j});
        }
        add_named(&data, 'G', 5, d);
        add_named(&ele, 'G', 5, e);
        add_named(&azi, c.azimuth_lacks_sv ? 'R' : 'G', 5, a);
        const size_t n = d.size();
        std::vector<float> fa(n), fe(n), ra(n), re(n);
        const geometry_file az{&azi.file, c.azimuth_tolerance}, el{&ele.file, 0.5};
        io_match_pair(data.file, 0, az, el, fa.data(), fe.data());
        io_match_pair_reference(data.file, 0, az, el, ra.data(), re.data());
        EXPECT_EQ(std::memcmp(fa.data(), ra.data(), n * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(fe.data(), re.data(), n * sizeof(float)), 0);
        // The cases match some points and leave some out.
        const auto found = std::count_if(re.begin(), re.end(), [](float v) { return v == v; });
        EXPECT_GT(found, 0);
        EXPECT_LT(static_cast<size_t>(found), n);
    }
}

} // namespace
