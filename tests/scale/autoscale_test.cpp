#include "scale/autoscale.h"

#include "platform/workers.h"
#include "scale/ticks.h"
#include "scale_fixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{

void expect_box(const plot_box &b, float x_low, float x_high, float y_low, float y_high)
{
    EXPECT_EQ(b.x_low, x_low);
    EXPECT_EQ(b.x_high, x_high);
    EXPECT_EQ(b.y_low, y_low);
    EXPECT_EQ(b.y_high, y_high);
}

TEST(Autoscale, RangesOverAllTraces)
{
    test_file t(
        {{{{3.0f, 1.5f}, {4.0f, -2.0f}, {9.0f, 0.25f}}, 1}, {{{1.0f, 7.0f}, {12.0f, 0.0f}}, 0}});
    plt_autoscale(&t.file, &t.view, AUTOSCALE_XY, true);
    // The off trace counts as much as the shown one.
    expect_box(t.view.data_box, 1.0f, 12.0f, -2.0f, 7.0f);
}

TEST(Autoscale, EmptyFilesGetUnitBox)
{
    test_file none;
    plt_autoscale(&none.file, &none.view, AUTOSCALE_XY, true);
    expect_box(none.view.data_box, -0.5f, 0.5f, -0.5f, 0.5f);

    test_file empty({{{}, 1}, {{}, 0}});
    plt_autoscale(&empty.file, &empty.view, AUTOSCALE_XY, true);
    expect_box(empty.view.data_box, -0.5f, 0.5f, -0.5f, 0.5f);
}

TEST(Autoscale, OneEpochAndEqualValuesWidenByHalf)
{
    test_file t({{{{7.0f, 2.25f}}, 1}, {{{7.0f, 2.25f}, {7.0f, 2.25f}}, 0}});
    plt_autoscale(&t.file, &t.view, AUTOSCALE_XY, true);
    expect_box(t.view.data_box, 6.5f, 7.5f, 1.75f, 2.75f);

    // One epoch gives a range of exactly 1: minor 0.1, major 0.2, "%.1f".
    plt_time_units(&t.view.x_axis);
    plt_axis_ticks(&t.view, TICKS_X);
    EXPECT_EQ(t.view.x_axis.minor_step, 0.1f);
    EXPECT_EQ(t.view.x_axis.major_step, 0.2f);
    EXPECT_STREQ(t.view.x_axis.label_format, "%.1f");
    EXPECT_EQ(tick_label(t.view.x_axis, t.view.x_axis.major_start), "6.6");
    EXPECT_EQ(tick_label(t.view.x_axis, t.view.x_axis.major_end), "7.4");
}

TEST(Autoscale, TypeSelectsAxes)
{
    test_file t({{{{3.0f, 1.0f}, {5.0f, 4.0f}}, 1}});
    t.set_box(-10.0f, 10.0f, 8.0f, 8.0f);
    plt_autoscale(&t.file, &t.view, AUTOSCALE_X, true);
    // y comes from the data box, and its empty range is still widened.
    expect_box(t.view.data_box, 3.0f, 5.0f, 7.5f, 8.5f);

    t.set_box(2.0f, 2.0f, -10.0f, 10.0f);
    plt_autoscale(&t.file, &t.view, AUTOSCALE_Y, true);
    expect_box(t.view.data_box, 1.5f, 2.5f, 1.0f, 4.0f);

    t.set_box(-1.0f, 1.0f, -2.0f, 2.0f);
    plt_autoscale(&t.file, &t.view, static_cast<autoscale_range>(0), true);
    expect_box(t.view.data_box, -1.0f, 1.0f, -2.0f, 2.0f);
}

// With autoscale_all off only shown traces count, and only their points
// inside the time range found first.
TEST(Autoscale, ShownTracesOnlyWhenNotAll)
{
    test_file t({{{{3.0f, 1.0f}, {5.0f, 4.0f}}, 1}, {{{1.0f, 50.0f}, {9.0f, -50.0f}}, 0}});
    plt_autoscale(&t.file, &t.view, AUTOSCALE_XY, false);
    expect_box(t.view.data_box, 1.0f, 9.0f, 1.0f, 4.0f);

    t.set_box(4.0f, 6.0f, 0.0f, 0.0f);
    plt_autoscale(&t.file, &t.view, AUTOSCALE_Y, false);
    expect_box(t.view.data_box, 4.0f, 6.0f, 3.5f, 4.5f); // only the point at epoch 5
}

// Equal values too large to move by a half keep a strictly positive range
// that ticks can be placed on.
TEST(Autoscale, LargeEqualValuesStillGetARange)
{
    const float cases[] = {1e7f, 16777216.0f, 2.2e7f, -3e9f, 1e20f, FLT_MAX, -FLT_MAX};
    for (float v : cases) {
        SCOPED_TRACE(v);
        test_file t({{{{v, v}, {v, v}}, 1}});
        plt_autoscale(&t.file, &t.view, AUTOSCALE_XY, true);
        const plot_box &b = t.view.data_box;
        EXPECT_GT(b.x_high, b.x_low);
        EXPECT_GT(b.y_high, b.y_low);
        EXPECT_LE(b.y_low, v);
        EXPECT_GE(b.y_high, v);
        EXPECT_TRUE(std::isfinite(b.y_high) && std::isfinite(b.y_low));
        // At least 64 units in the last place wide, so ticks stay distinct.
        const float ulp = std::nextafter(std::fabs(v), INFINITY) - std::fabs(v);
        if (std::isfinite(ulp)) {
            EXPECT_GE(static_cast<double>(b.y_high) - b.y_low, 32.0 * ulp);
        }
        plt_distance_units(&t.view.y_axis);
        plt_axis_ticks(&t.view, TICKS_Y);
        EXPECT_GT(t.view.y_axis.minor_step, 0.0f);
        EXPECT_TRUE(std::isfinite(t.view.y_axis.minor_step));
    }
    // Just below the point where the half is absorbed the ordinary rule holds.
    test_file t({{{{4194305.0f, 4194305.0f}}, 1}});
    plt_autoscale(&t.file, &t.view, AUTOSCALE_XY, true);
    expect_box(t.view.data_box, 4194304.5f, 4194305.5f, 4194304.5f, 4194305.5f);
    // 10000001 is odd: the halves round to the even neighbours, two apart.
    test_file odd({{{{10000001.0f, 10000001.0f}}, 1}});
    plt_autoscale(&odd.file, &odd.view, AUTOSCALE_XY, true);
    expect_box(odd.view.data_box, 10000000.0f, 10000002.0f, 10000000.0f, 10000002.0f);
}

TEST(Autoscale, PointsThatAreNotNumbersAreLeftOut)
{
    test_file t(
        {{{{NAN, 3.0f}, {2.0f, NAN}, {INFINITY, 1.0f}, {4.0f, -INFINITY}, {6.0f, 5.0f}}, 1}});
    plt_autoscale(&t.file, &t.view, AUTOSCALE_XY, true);
    expect_box(t.view.data_box, 2.0f, 6.0f, 1.0f, 5.0f);

    test_file all_bad({{{{NAN, NAN}}, 1}});
    plt_autoscale(&all_bad.file, &all_bad.view, AUTOSCALE_XY, true);
    expect_box(all_bad.view.data_box, -0.5f, 0.5f, -0.5f, 0.5f);
}

unsigned box_bits(const plot_box &b, int k)
{
    const float f[] = {b.x_high, b.x_low, b.y_high, b.y_low};
    unsigned u = 0;
    std::memcpy(&u, &f[k], sizeof u);
    return u;
}

// Generated traces of every length around the block sizes, with zeros of
// both signs, equal extremes in several traces, infinities and values that
// are not numbers: the boxes agree with the point-by-point visit to the bit.
TEST(Autoscale, BlockwiseVisitMatchesPointByPoint)
{
    std::mt19937 rng(31);
    const float specials[] = {0.0f, -0.0f, NAN,     INFINITY, -INFINITY,
                              1.5f, -1.5f, FLT_MAX, -FLT_MAX};
    const float finite[] = {0.0f, -0.0f, 1.5f, -1.5f, FLT_MAX, -FLT_MAX};
    for (int trial = 0; trial < 3000; ++trial) {
        const int n_traces = static_cast<int>(rng() % 5);
        std::vector<test_trace> list(static_cast<size_t>(n_traces));
        const int kind = static_cast<int>(rng() % 5);
        for (test_trace &t : list) {
            const int n = static_cast<int>(rng() % 40);
            for (int i = 0; i < n; ++i) {
                float v[2];
                for (float &f : v) {
                    const unsigned pick = static_cast<unsigned>(rng() % 10);
                    if (kind == 4) // finite values only
                        f = pick < 3 ? finite[rng() % (sizeof finite / sizeof *finite)]
                                     : static_cast<float>(static_cast<int>(rng() % 41) - 20) / 4.0f;
                    else if (kind == 0 || pick < 3)
                        f = specials[rng() % (sizeof specials / sizeof *specials)];
                    else if (kind == 1)
                        f = static_cast<float>(static_cast<int>(rng() % 5) -
                                               4); // zero is the greatest
                    else if (kind == 2)
                        f = static_cast<float>(rng() % 5); // zero is the least
                    else
                        f = static_cast<float>(static_cast<int>(rng() % 2001) - 1000) / 8.0f;
                }
                t.points.push_back({v[0], v[1]});
            }
            t.on = static_cast<int>(rng() % 2);
        }
        for (int type = 0; type <= 3; ++type) {
            test_file fast(list);
            test_file plain(list);
            fast.set_box(-3.0f, 2.0f, -0.0f, 0.0f);
            plain.set_box(-3.0f, 2.0f, -0.0f, 0.0f);
            plt_autoscale(&fast.file, &fast.view, static_cast<autoscale_range>(type), true);
            plt_autoscale_reference(&plain.file, &plain.view, static_cast<autoscale_range>(type),
                                    true);
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(box_bits(fast.view.data_box, k), box_bits(plain.view.data_box, k))
                    << "trial " << trial << " type " << type << " field " << k;
        }
    }
}

// Long traces, whose extents are taken in parallel on the worker threads
// and joined in the order of the traces: the same boxes, to the bit.
TEST(Autoscale, TracesTakenInParallelMatchPointByPoint)
{
    workers_start(4);
    std::mt19937 rng(57);
    const float specials[] = {0.0f, -0.0f, NAN, INFINITY, -INFINITY, 1.5f, -1.5f};
    for (int trial = 0; trial < 12; ++trial) {
        const int kind = trial % 4;
        std::vector<test_trace> list(static_cast<size_t>(2 + trial % 5));
        for (test_trace &t : list) {
            const int n = 30000 + static_cast<int>(rng() % 40000);
            for (int i = 0; i < n; ++i) {
                float v[2];
                for (float &f : v) {
                    const unsigned pick = static_cast<unsigned>(rng() % 1000);
                    if (pick < 2 || kind == 3)
                        f = specials[rng() % (sizeof specials / sizeof *specials)];
                    else if (kind == 0)
                        f = static_cast<float>(static_cast<int>(rng() % 5) -
                                               4); // zero is the greatest
                    else if (kind == 1)
                        f = static_cast<float>(rng() % 5); // zero is the least
                    else
                        f = static_cast<float>(static_cast<int>(rng() % 200001) - 100000) / 8.0f;
                    if (f == 0.0f)
                        f = rng() % 2 ? -0.0f : 0.0f; // the first zero's sign counts
                }
                t.points.push_back({v[0], v[1]});
            }
            // A trace that has no number at all, now and then first.
            if (rng() % 4 == 0)
                for (auto &p : t.points)
                    p = {NAN, INFINITY};
        }
        test_file fast(list);
        test_file plain(list);
        plt_autoscale(&fast.file, &fast.view, AUTOSCALE_XY, true);
        plt_autoscale_reference(&plain.file, &plain.view, AUTOSCALE_XY, true);
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(box_bits(fast.view.data_box, k), box_bits(plain.view.data_box, k))
                << "trial " << trial << " field " << k;
    }
}

// Traces that carry the ranges of their points, as a reading in pieces
// leaves them, are scaled from those ranges; a trace whose ranges do not
// cover all its points (range_points short) has them read again. Either way
// the boxes are those of the points taken one by one.
TEST(Autoscale, RangesCarriedByTheTracesGiveThePointByPointBox)
{
    const std::vector<test_trace> list = {
        {{{1, -0.0f}, {2, 3.5f}, {3, NAN}, {4, 0.0f}}},
        {{{2, INFINITY}, {5, -7.25f}, {6, 0.0f}}},
        {{{3, 2.0f}}},
    };
    for (int stale = -1; stale < 3; ++stale) {
        test_file fast(list);
        test_file plain(list);
        for (int t = 0; t < 3; ++t) {
            sv_trace &trace = fast.file.traces[t];
            io_range_take_all(&trace.x_range, trace.x, trace.n_points);
            io_range_take_all(&trace.y_range, trace.y, trace.n_points);
            trace.range_points = trace.n_points;
            if (t == stale) {
                // Ranges of fewer points than the trace holds, and wrong.
                trace.range_points = trace.n_points - 1;
                trace.y_range = value_range{1e9f, -1e9f, true};
            }
        }
        plt_autoscale(&fast.file, &fast.view, AUTOSCALE_XY, true);
        plt_autoscale_reference(&plain.file, &plain.view, AUTOSCALE_XY, true);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(box_bits(fast.view.data_box, k), box_bits(plain.view.data_box, k))
                << "stale trace " << stale << " field " << k;
    }
}

TEST(AxisUnits, Descriptors)
{
    axis_units t{};
    plt_time_units(&t);
    EXPECT_STREQ(t.title, "TIME");
    EXPECT_STREQ(t.units[0].name, "epochs");
    EXPECT_EQ(t.units[0].factor, 1.0f);
    EXPECT_STREQ(t.units[1].name, "last");
    EXPECT_EQ(t.base_unit, 0);
    EXPECT_EQ(t.display_unit, 0);
    EXPECT_EQ(t.major_step, 0.0f);

    axis_units d{};
    plt_distance_units(&d);
    EXPECT_STREQ(d.title, "DISTANCE");
    const char *names[] = {"mm", "cm", "m", "km", "last"};
    const float factors[] = {0.001f, 0.01f, 1.0f, 1000.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(d.units[i].name, names[i]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.units[i].factor, factors[i]);
    EXPECT_EQ(d.base_unit, 2);
    EXPECT_EQ(d.display_unit, 2);

    // Only the named fields are written.
    axis_units marked;
    std::memset(&marked, 0x5a, sizeof marked);
    axis_units copy = marked;
    plt_time_units(&marked);
    EXPECT_EQ(std::memcmp(&marked.minor_start, &copy.minor_start,
                          offsetof(axis_units, title) - offsetof(axis_units, minor_start)),
              0);
    EXPECT_EQ(marked.display_unit, copy.display_unit);
    EXPECT_EQ(marked.units[1].factor, copy.units[1].factor);
}

} // namespace
