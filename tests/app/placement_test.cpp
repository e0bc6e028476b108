// Points placed by a geometry file: against elevation in ascending order with
// their epochs and marks kept, each point alone; the readout of such a panel
// and of a sky plot names the point's epoch and its place.
#include "app/placement.h"
#include "app/readout.h"
#include "plot_fixture.h"
#include "scale/autoscale.h"
#include "scale/transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace
{

TEST(Placement, AgainstElevationInOrderWithEpochsAndMarks)
{
    test_plot data, ele;
    // SV 4 rises and sets: elevations 10, 30, 50, 30 at epochs 1 to 4 (the two
    // of 30 stay in their order of time); epoch 5 has no elevation. Marks on
    // the points of epochs 2 and 5.
    data.add(4, true, {{1, 0.5f}, {2, 1.5f}, {3, 2.5f}, {4, 3.5f}, {5, 4.5f}},
             {{1, 'S'}, {4, 'L'}});
    ele.add(4, true, {{1, 10.0f}, {2, 30.0f}, {3, 50.0f}, {4, 30.0f}});
    placement_store store;
    int64_t unmatched = 0;
    std::vector<sv_trace> placed = app_place_by_elevation(data.file, ele.file, &store, &unmatched);
    EXPECT_EQ(unmatched, 1);
    ASSERT_EQ(placed.size(), 1u);
    const sv_trace &t = placed[0];
    ASSERT_EQ(t.n_points, 4);
    const float x[] = {10, 30, 30, 50}, y[] = {0.5f, 1.5f, 3.5f, 2.5f}, epoch[] = {1, 2, 4, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t.x[i], x[i]);
        EXPECT_EQ(t.y[i], y[i]);
        EXPECT_EQ(t.epoch[i], epoch[i]);
    }
    // The mark of epoch 2 is on its point, still the second; that of epoch 5
    // went with its point.
    ASSERT_EQ(t.n_marks, 1);
    EXPECT_EQ(t.marks[0].point_index, 1);
    EXPECT_EQ(t.marks[0].mark_char, 'S');
    EXPECT_EQ(t.n_breaks, 4); // every point a segment of its own: no lines

    app_install_elevation(&data.file, &data.view, &placed);
    EXPECT_EQ(data.view.x_axis.kind, axis_kind::degrees);
    EXPECT_EQ(data.view.data_box.x_low, 0.0f);
    EXPECT_EQ(data.view.data_box.x_high, 90.0f);
    EXPECT_EQ(data.view.x_axis.major_step, 10.0f);

    // The readout at the point of elevation 30.
    plt_distance_units(&data.view.y_axis);
    data.view.screen_box = plot_box{600.0f, 60.0f, 400.0f, 40.0f};
    float sx, sy;
    plt_forward(plt_transform_of(&data.file, data.view), 30.0f, 1.5f, &sx, &sy);
    const readout_point p = app_nearest_point(data.file, data.view, sx, sy);
    EXPECT_EQ(p.point, 1);
    const std::string text = app_readout_text(data.file, data.view, p);
    EXPECT_EQ(text.rfind("SV04 epoch 2 el 30.0 1.5", 0), 0u) << text;
    EXPECT_EQ(text.back(), 'S');
}

TEST(Placement, SkyReadoutNamesAzimuthAndElevation)
{
    test_plot data;
    data.add(7, true, {{1, -0.25f}, {2, 0.75f}});
    const float az[] = {90.0f, 200.0f}, el[] = {0.0f, 60.0f};
    float east[2], north[2];
    for (int i = 0; i < 2; ++i)
        plt_sky_project(az[i], el[i], &east[i], &north[i]);
    data.traces[0].sky_east = east;
    data.traces[0].sky_north = north;
    data.file.traces = data.traces.data();
    data.prepare();
    data.view.x_axis.kind = axis_kind::polar;
    data.view.screen_box = plot_box{600.0f, 60.0f, 400.0f, 40.0f};
    const plot_transform t = plt_transform_of(&data.file, data.view);
    for (int i = 0; i < 2; ++i) {
        float sx, sy;
        plt_forward(t, az[i], el[i], &sx, &sy);
        const readout_point p = app_nearest_point(data.file, data.view, sx + 1.0f, sy);
        EXPECT_EQ(p.point, i);
        const std::string text = app_readout_text(data.file, data.view, p);
        const std::string want =
            i == 0 ? "SV07 epoch 1 az 90.0 el 0.0 " : "SV07 epoch 2 az 200.0 el 60.0 ";
        EXPECT_EQ(text.rfind(want, 0), 0u) << text;
    }
}

} // namespace

namespace
{

// Many points with elevations of three decimals, many of them equal: the
// placed order is that of a stable sort by elevation.
TEST(Placement, ElevationOrderOfManyPointsIsAStableSort)
{
    test_plot data, ele;
    std::vector<std::pair<float, float>> points, elevations;
    uint32_t seed = 12345;
    for (int i = 0; i < 5000; ++i) {
        seed = seed * 1103515245u + 12345u;
        points.push_back({float(i), float(i)});
        elevations.push_back({float(i), float((seed >> 8) % 9001) * 0.01f});
    }
    data.add(9, true, points);
    ele.add(9, true, elevations);
    std::vector<int> want(points.size());
    for (size_t i = 0; i < want.size(); ++i)
        want[i] = static_cast<int>(i);
    std::stable_sort(want.begin(), want.end(),
                     [&](int a, int b) { return elevations[a].second < elevations[b].second; });
    placement_store store;
    int64_t unmatched = 0;
    const std::vector<sv_trace> placed =
        app_place_by_elevation(data.file, ele.file, &store, &unmatched);
    ASSERT_EQ(placed[0].n_points, 5000);
    for (int k = 0; k < 5000; ++k)
        ASSERT_EQ(placed[0].epoch[k], float(want[static_cast<size_t>(k)])) << k;
}

// The order by elevation of the fast path (runs merged) against the radix
// sort, to the index: passes that rise and set (values of three decimals,
// so that neighbours repeat, and of one), a pass with gaps that are no
// number, values all equal, random values (no runs: the radix sort), just
// under and just over the most runs that are merged, and the smallest lists.
TEST(Placement, OrderByElevationSameAsTheReference)
{
    struct order_case {
        const char *what;
        int points;
        int passes;     // rises and sets over the points; 0: random values
        float decimals; // values rounded to 1 / decimals
        bool gaps;      // every 97th value no number
    };
    const order_case cases[] = {
        {"passes of three decimals", 40000, 3, 1000.0f, false},
        {"passes of one decimal", 40000, 5, 10.0f, false},
        {"passes with gaps", 20000, 2, 1000.0f, true},
        {"all equal", 3000, 1, 0.0f, false},
        {"random", 5000, 0, 1000.0f, false},
        {"31 passes (62 runs)", 31000, 31, 1000.0f, false},
        {"40 passes (80 runs)", 40000, 40, 1000.0f, false},
        {"one point", 1, 1, 1000.0f, false},
        {"no point", 0, 1, 1000.0f, false},
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const order_case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> el(static_cast<size_t>(c.points));
        for (int i = 0; i < c.points; ++i) {
            float v = c.passes == 0 ? 90.0f * unit(rng)
                                    : 45.0f - 44.9f * std::cos(6.2831853f * float(c.passes) *
                                                               float(i) / float(c.points));
            v = c.decimals > 0.0f ? std::round(v * c.decimals) / c.decimals : 7.0f;
            el[static_cast<size_t>(i)] = c.gaps && i % 97 == 5 ? NAN : v;
        }
        const std::vector<uint32_t> fast = app_order_by_elevation(el);
        const std::vector<uint32_t> reference = app_order_by_elevation_reference(el);
        EXPECT_EQ(fast, reference);
        EXPECT_EQ(reference.size(),
                  static_cast<size_t>(std::count_if(el.begin(), el.end(),
                                                    [](float v) { return std::isfinite(v); })));
    }
}

// Each worker places trace after trace with the same temporaries: a file of
// many traces of many lengths, with marks on points both kept and left out,
// must be placed as each of its traces is placed alone.
TEST(Placement, ManyTracesPlaceAsEachAlone)
{
    test_plot data, ele;
    std::mt19937 rng(17);
    for (int sv = 1; sv <= 48; ++sv) {
        const int n = 400 - 7 * sv; // each shorter than the one before
        std::vector<std::pair<float, float>> points, elevations;
        std::vector<sv_mark> marks;
        for (int i = 0; i < n; ++i) {
            points.push_back({float(i), float(sv) + 0.001f * float(i)});
            if ((i + sv) % 11 != 3) // every 11th point has no elevation
                elevations.push_back({float(i), float(rng() % 9001) / 100.0f});
            if (i % 5 == 3)
                marks.push_back({i, char('A' + i % 26)});
        }
        data.add(sv, true, points, marks);
        ele.add(sv, true, elevations);
    }
    placement_store store;
    int64_t unmatched = 0;
    const std::vector<sv_trace> placed =
        app_place_by_elevation(data.file, ele.file, &store, &unmatched);
    ASSERT_EQ(placed.size(), 48u);
    int64_t alone_unmatched = 0;
    for (int32_t t = 0; t < 48; ++t) {
        SCOPED_TRACE(t);
        plot_file one = data.file, one_ele = ele.file;
        one.traces = &data.traces[static_cast<size_t>(t)];
        one.sv_count = 1;
        one_ele.traces = &ele.traces[static_cast<size_t>(t)];
        one_ele.sv_count = 1;
        placement_store alone_store;
        int64_t left = 0;
        const std::vector<sv_trace> alone =
            app_place_by_elevation(one, one_ele, &alone_store, &left);
        alone_unmatched += left;
        const sv_trace &a = placed[static_cast<size_t>(t)], &b = alone[0];
        ASSERT_EQ(a.n_points, b.n_points);
        for (int32_t i = 0; i < a.n_points; ++i) {
            ASSERT_EQ(a.x[i], b.x[i]);
            ASSERT_EQ(a.y[i], b.y[i]);
            ASSERT_EQ(a.epoch[i], b.epoch[i]);
        }
        ASSERT_EQ(a.n_marks, b.n_marks);
        for (int32_t k = 0; k < a.n_marks; ++k) {
            EXPECT_EQ(a.marks[k].point_index, b.marks[k].point_index);
            EXPECT_EQ(a.marks[k].mark_char, b.marks[k].mark_char);
        }
    }
    EXPECT_EQ(unmatched, alone_unmatched);
}

// The placing takes each placed trace's ranges on its worker thread; the
// autoscale that uses them must find the box it finds from the points.
TEST(Placement, PlacedRangesGiveTheAutoscalesOwnBox)
{
    test_plot data, ele;
    std::mt19937 rng(3);
    for (int sv : {2, 5, 9}) {
        std::vector<std::pair<float, float>> points, elevations;
        for (int i = 0; i < 300; ++i) {
            // The values grow with the elevation: the placed points' ends
            // are their traces' ends.
            const float e = float(rng() % 9001) / 100.0f;
            const float y = sv == 5 && i % 50 == 7 ? NAN : 7.0f * e - 300.0f + float(sv);
            points.push_back({float(i), y});
            if (i % 13 != 0)
                elevations.push_back({float(i), e});
        }
        data.add(sv, true, points);
        ele.add(sv, true, elevations);
    }
    placement_store store;
    int64_t unmatched = 0;
    std::vector<sv_trace> placed = app_place_by_elevation(data.file, ele.file, &store, &unmatched);
    std::vector<sv_trace> unranged = placed;
    for (sv_trace &t : unranged) {
        EXPECT_EQ(t.range_points, t.n_points);
        t.range_points = 0;
    }
    for (const autoscale_range what : {AUTOSCALE_XY, AUTOSCALE_Y}) {
        test_plot a, b;
        a.file = data.file;
        b.file = data.file;
        a.file.traces = placed.data();
        b.file.traces = unranged.data();
        plt_autoscale(&a.file, &a.view, what, true);
        plt_autoscale(&b.file, &b.view, what, true);
        EXPECT_EQ(std::memcmp(&a.view.data_box, &b.view.data_box, sizeof(plot_box)), 0) << what;
    }
}

} // namespace
