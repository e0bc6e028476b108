// Traces visit only the points a zoomed window can show: every point left out
// must be one that the clip test would drop, so the picture cannot change.
#include "gfx/shown_points.h"

#include "scale/map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

// The plot area is stretched by half a pixel on each side with the edges included, so with x_high
// 629 a point at 629.5 still counts as shown and one at 629.6 does not. Because the inside test is
// negated, a NaN coordinate counts as clipped.
bool clipped(const plot_box &s, float sx, float sy)
{
    return !(s.x_high >= sx - 0.5f && s.x_low <= sx + 0.5f && s.y_high >= sy - 0.5f &&
             s.y_low <= sy + 0.5f);
}

TEST(ShownPoints, LeftOutPointsAreOutsideThePlotArea)
{
    // The fixed seed gives the same tracks and windows on every run, so a failure can be repeated.
    std::mt19937 rng(13);
    std::vector<std::vector<float>> xs(4), ys(4);
    std::vector<sv_trace> traces(4);
    for (size_t t = 0; t < traces.size(); ++t) {
        float x = 0;
        for (int i = 0; i < 5000; ++i) {
            // Steps are 0, 0.5 or 1, so x never decreases and ends near 2500. Runs of equal x can
            // straddle a window's edge.
            x += static_cast<float>(rng() % 3) * 0.5f; // repeated epochs too
            xs[t].push_back(x);
            ys[t].push_back(static_cast<float>(rng() % 100) - 50.0f);
        }
        traces[t] = sv_trace{5000, static_cast<int32_t>(t), xs[t].data(), ys[t].data(), 0, nullptr};
    }
    // Traces 0 and 3 read with gaps: segments begin at their first point and
    // then every 37 and 500 points.
    std::vector<std::vector<int32_t>> breaks(2);
    for (int32_t i = 0; i < 5000; i += 37)
        breaks[0].push_back(i);
    for (int32_t i = 0; i < 5000; i += 500)
        breaks[1].push_back(i);
    traces[0].breaks = breaks[0].data();
    traces[0].n_breaks = static_cast<int32_t>(breaks[0].size());
    traces[3].breaks = breaks[1].data();
    traces[3].n_breaks = static_cast<int32_t>(breaks[1].size());
    plot_file file{};
    panel_view view{};
    file.traces = traces.data();
    file.sv_count = 4;
    // Trace 1 is on and has no breaks, which covers the plain case beside the two with segments.
    view.on = {1, 1, 0, 1}; // trace 2 off
    view.screen_box = plot_box{629, 61, 202, 16};
    std::uniform_real_distribution<float> at(-100.0f, 5100.0f), span(4.0f, 3000.0f);
    for (int k = 0; k < 200; ++k) {
        const float low = at(rng);
        // Every y lies in -50 to 49, inside this box, so only x can put a point outside. Windows
        // that start beyond the last x hold no points.
        view.data_box = plot_box{low + span(rng), low, 60, -60};
        SCOPED_TRACE(testing::Message() << view.data_box.x_low << " .. " << view.data_box.x_high);
        const plot_map m = plt_map_of(view);
        shown_points store;
        const plot_file *drawn = plt_shown_points(&file, view, &store);
        ASSERT_EQ(drawn->sv_count, file.sv_count);
        for (int t = 0; t < file.sv_count; ++t) {
            const sv_trace &all = file.traces[t], &kept = drawn->traces[t];
            if (!panel_shows(view, t)) {
                EXPECT_EQ(kept.n_points, all.n_points) << "traces that are off stay as they are";
                continue;
            }
            // The kept points must be a run inside the original arrays, not a copy, or this
            // pointer difference would have no meaning.
            const long first = kept.x - all.x;
            ASSERT_GE(first, 0);
            ASSERT_LE(first + kept.n_points, all.n_points);
            EXPECT_EQ(kept.y - all.y, first);
            // The segments inside the kept points begin where they began.
            std::vector<int32_t> want, got;
            // A break on the first kept point is not expected, since the run starts there anyway.
            // With breaks every 37 and points 37 to 86 kept, only 74 is wanted, stored as 37 from
            // the new start.
            for (int32_t k = 0; k < all.n_breaks; ++k)
                if (all.breaks[k] > first && all.breaks[k] < first + kept.n_points)
                    want.push_back(all.breaks[k]);
            // An uncut trace keeps its whole list, including the break at 0 that the strict
            // comparison above skips.
            if (kept.n_points == all.n_points)
                want.assign(all.breaks, all.breaks + all.n_breaks);
            for (int32_t k = 0; k < kept.n_breaks; ++k)
                got.push_back(static_cast<int32_t>(kept.breaks[k] + first));
            EXPECT_EQ(got, want) << "trace " << t;
            for (int i = 0; i < all.n_points; ++i) {
                if (i >= first && i < first + kept.n_points)
                    continue;
                float sx, sy;
                plt_to_screen(m, all.x[i], all.y[i], &sx, &sy);
                ASSERT_TRUE(clipped(view.screen_box, sx, sy)) << "point " << i << " of " << t;
            }
        }
    }
}

TEST(ShownPoints, WholeFileKeepsTheFile)
{
    std::vector<float> x = {1, 2, 3, 0}, y = {0, 1, 0, 0};
    sv_trace trace{3, 1, x.data(), y.data(), 0, nullptr};
    plot_file file{};
    panel_view view{};
    view.on = {1};
    file.traces = &trace;
    file.sv_count = 1;
    view.screen_box = plot_box{629, 61, 202, 16};
    view.data_box = plot_box{3, 1, 1, 0};
    shown_points store;
    // Comparing addresses shows that the caller's own file comes back when the window spans all
    // three points, x 1 to 3.
    EXPECT_EQ(plt_shown_points(&file, view, &store), &file);
    // A panel with no width keeps every point too.
    view.screen_box.x_high = view.screen_box.x_low;
    EXPECT_EQ(plt_shown_points(&file, view, &store), &file);
}

} // namespace
