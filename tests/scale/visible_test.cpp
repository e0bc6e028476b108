#include "scale/visible.h"

#include "io/trace_summary.h"
#include "scale/autoscale.h"
#include "scale_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

namespace
{

TEST(VisibleRange, PointsInsideAWindow)
{
    // x never decreases; equal epochs come from records that list an SV twice.
    test_file t({{{{1, 0}, {2, 0}, {2, 0}, {4, 0}, {7, 0}, {7, 0}, {9, 0}}, 1}});
    const sv_trace &tr = t.file.traces[0];
    struct {
        float low, high;
        int32_t first, end;
    } cases[] = {
        {0, 10, 0, 7}, {2, 7, 1, 6},     {2.5f, 6.5f, 3, 4}, {3, 3.5f, 3, 3},
        {9, 9, 6, 7},  {-5, 0.5f, 0, 0}, {9.5f, 20, 7, 7},   {5, 4, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " .. " << c.high);
        const point_range r = plt_points_in(tr, c.low, c.high);
        EXPECT_EQ(r.first, c.first);
        EXPECT_EQ(r.end, c.end);
    }
    test_file empty({{{}, 1}});
    const point_range none = plt_points_in(empty.file.traces[0], 0, 10);
    EXPECT_EQ(none.end - none.first, 0);
}

TEST(VisibleRange, OnlyShownTracesInsideTheWindowCount)
{
    test_file t({{{{1, 5}, {2, -1}, {3, 2}, {4, 40}}, 1},
                 {{{1, 100}, {2, -100}, {3, 0}}, 0},
                 {{{2, 3}, {3, NAN}, {3.5f, INFINITY}}, 1}});
    t.set_box(1, 4, -100, 100); // the whole-file box takes every trace
    const plot_box whole = t.view.data_box;

    const plot_box zoomed = plt_window_box(t.file, t.view, whole, 2, 3, true);
    EXPECT_EQ(zoomed.x_low, 2.0f);
    EXPECT_EQ(zoomed.x_high, 3.0f);
    EXPECT_EQ(zoomed.y_low, -1.0f); // the off trace's -100 does not count
    EXPECT_EQ(zoomed.y_high, 3.0f); // nor the point at epoch 4, nor NAN or INFINITY

    const plot_box kept = plt_window_box(t.file, t.view, whole, 2, 3, false);
    EXPECT_EQ(kept.y_low, -100.0f);
    EXPECT_EQ(kept.y_high, 100.0f);

    // One value inside: widened by half a unit; no point inside: the whole range.
    const plot_box single = plt_window_box(t.file, t.view, whole, 3.9f, 4.1f, true);
    EXPECT_EQ(single.y_low, 39.5f);
    EXPECT_EQ(single.y_high, 40.5f);
    const plot_box empty = plt_window_box(t.file, t.view, whole, 5, 9, true);
    EXPECT_EQ(empty.y_low, -100.0f);
    EXPECT_EQ(empty.y_high, 100.0f);

    t.view.on[1] = 1;
    EXPECT_EQ(plt_window_box(t.file, t.view, whole, 2, 3, true).y_low, -100.0f);
}

// The autoscale restricted to shown traces inside the x range defines the
// visible range; the binary search must give the same box to the bit.
TEST(VisibleRange, AgreesWithTheAutoscaleOverShownPoints)
{
    std::mt19937 rng(16);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    std::vector<test_trace> traces(5);
    for (size_t t = 0; t < traces.size(); ++t) {
        float x = static_cast<float>(t);
        for (int i = 0; i < 400; ++i) {
            x += static_cast<float>(rng() % 3); // steps of 0, 1 and 2 epochs
            traces[t].points.push_back({x, value(rng)});
        }
        traces[t].on = t % 2 == 0;
    }
    test_file t(traces);
    for (const auto &[low, high] : std::vector<std::pair<float, float>>{
             {0, 900}, {100, 101}, {250.5f, 300.25f}, {10, 10}, {380, 800}}) {
        SCOPED_TRACE(testing::Message() << low << " .. " << high);
        t.set_box(low, high, 0, 0);
        plt_autoscale_reference(&t.file, &t.view, AUTOSCALE_Y, false);
        const plot_box want = t.view.data_box;
        float lo = 0, hi = 0;
        ASSERT_TRUE(plt_visible_y(t.file, t.view, low, high, &lo, &hi)); // a window with points
        const plot_box got = plt_window_box(t.file, t.view, plot_box{}, low, high, true);
        EXPECT_EQ(got.y_low, want.y_low);
        EXPECT_EQ(got.y_high, want.y_high);
    }
}

// Long traces with summaries (io/trace_summary.h) take a window's range from
// them: the same range, to the bit, as the points one by one, among zeros of
// both signs, non-numbers and infinities, for windows of every size.
TEST(VisibleRange, SummariesGiveTheRangeOfThePoints)
{
    std::mt19937 rng(23);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    std::vector<test_trace> traces(3);
    for (size_t t = 0; t < traces.size(); ++t) {
        for (int i = 0; i < 300000; ++i) {
            float v = t == 2 ? std::round(gauss(rng)) * 0.0f : gauss(rng); // zeros of both signs
            if (rng() % 20011 == 0)
                v = rng() % 2 ? NAN : -INFINITY;
            traces[t].points.push_back({static_cast<float>(i) * 0.5f, v});
        }
        traces[t].on = 1;
    }
    test_file with(traces), without(traces);
    std::deque<trace_summary> store;
    plot_file *list[] = {&with.file, nullptr};
    io_summarise_list(list, &store, 1);
    ASSERT_NE(with.file.traces[0].summary, nullptr);
    for (int k = 0; k < 300; ++k) {
        const float width = 150000.0f / static_cast<float>(1 << (k % 16));
        const float low = std::uniform_real_distribution<float>(-10.0f, 150000.0f)(rng);
        for (int on = 0; on < 3; ++on)
            with.view.on[on] = without.view.on[on] = (k >> on) % 2 || on == 0;
        float lo[2] = {7, 7}, hi[2] = {7, 7};
        const bool a = plt_visible_y(with.file, with.view, low, low + width, &lo[0], &hi[0]);
        const bool b = plt_visible_y(without.file, without.view, low, low + width, &lo[1], &hi[1]);
        ASSERT_EQ(a, b) << low << " .. " << low + width;
        ASSERT_EQ(std::signbit(lo[0]), std::signbit(lo[1])) << low << " .. " << low + width;
        ASSERT_EQ(std::signbit(hi[0]), std::signbit(hi[1])) << low << " .. " << low + width;
        ASSERT_EQ(lo[0], lo[1]) << low << " .. " << low + width;
        ASSERT_EQ(hi[0], hi[1]) << low << " .. " << low + width;
    }
}

} // namespace
