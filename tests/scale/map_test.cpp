// The data-to-screen map: the data box's corners on the panel's corners, an
// empty range kept finite, and a point with no number mapped to no number.
#include "scale/map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

TEST(PanelMap, SendsDataCornersToPanelCorners)
{
    const plot_box s{500.0f, 100.0f, 350.0f, 50.0f};
    const plot_box d{2000.0f, 0.0f, 7.7f, -12.3f};
    float a, b, c, dd, e, f;
    plt_map(&s, &d, &a, &b, &c, &dd, &e, &f);
    EXPECT_EQ(a, 0.2f);
    EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(c, 100.0f);
    EXPECT_EQ(dd, 0.0f);
    EXPECT_EQ(e, -15.0f);
    EXPECT_EQ(f, 165.5f);
    EXPECT_EQ(a * 2000.0f + c, 500.0f);
    EXPECT_EQ(static_cast<float>(e * static_cast<double>(-12.3f) + f), 350.0f);

    // An empty data range maps everything onto the low edges, finitely.
    const plot_box flat{5.0f, 5.0f, 1.0f, 1.0f};
    plt_map(&s, &flat, &a, &b, &c, &dd, &e, &f);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(c, 100.0f);
    EXPECT_EQ(e, 0.0f);
    EXPECT_EQ(f, 350.0f);
}

TEST(PanelMap, PointsThroughTheMap)
{
    panel_view view{};
    view.screen_box = plot_box{500.0f, 100.0f, 350.0f, 50.0f};
    view.data_box = plot_box{2000.0f, 0.0f, 7.7f, -12.3f};
    const plot_map m = plt_map_of(view);
    float sx, sy;
    plt_to_screen(m, 2000.0f, -12.3f, &sx, &sy);
    EXPECT_EQ(sx, 500.0f);
    EXPECT_EQ(sy, 350.0f);
    plt_to_screen(m, 1000.0f, 1.0f, &sx, &sy);
    EXPECT_EQ(sx, 300.0f);
    EXPECT_EQ(sy, 150.5f);
    // A value with no number has no position on either axis.
    plt_to_screen(m, 10.0f, std::numeric_limits<float>::quiet_NaN(), &sx, &sy);
    EXPECT_TRUE(std::isnan(sx));
    EXPECT_TRUE(std::isnan(sy));
}

} // namespace
