// The panel transform: each kind of axis forward and back, the affine kinds
// exactly as the trace drawing's map places them, and the sky plot's circle
// (north up, east right, azimuth clockwise, the zenith at the centre).
#include "scale/transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// The empty braces give the fields that panel() leaves alone their default values.
struct test_panel {
    plot_file file{};
    panel_view view{};
};

test_panel panel(axis_kind kind, double interval_s = 0.0)
{
    test_panel p;
    // A plot_box lists the high edge before the low one, x before y: columns 60 to 620 and rows 40
    // to 400 here, showing x 0 to 90 and y -1.5 to 2.5.
    p.view.screen_box = plot_box{620.0f, 60.0f, 400.0f, 40.0f};
    p.view.data_box = plot_box{90.0f, 0.0f, 2.5f, -1.5f};
    p.view.x_axis.kind = kind;
    p.file.time_interval_s = interval_s;
    return p;
}

TEST(PanelTransform, AffineKindsMatchTheMapAndInvertIt)
{
    struct kind_case {
        axis_kind stored;
        double interval_s;
        axis_kind expected;
    };
    // An interval of 30 s turns stored epochs into time_of_day; with 0 they stay epochs, and
    // degrees pass through unchanged.
    const kind_case cases[] = {{axis_kind::epochs, 0.0, axis_kind::epochs},
                               {axis_kind::epochs, 30.0, axis_kind::time_of_day},
                               {axis_kind::degrees, 0.0, axis_kind::degrees}};
    for (const kind_case &c : cases) {
        const test_panel p = panel(c.stored, c.interval_s);
        const plot_transform t = plt_transform_of(&p.file, p.view);
        EXPECT_EQ(t.x.kind, c.expected);
        EXPECT_EQ(t.y.kind, axis_kind::linear);
        const plot_map m = plt_map_of(p.view);
        for (float x : {0.0f, 13.7f, 45.0f, 90.0f}) {
            for (float y : {-1.5f, 0.3f, 2.5f}) {
                float ax, ay, bx, by;
                plt_forward(t, x, y, &ax, &ay);
                plt_to_screen(m, x, y, &bx, &by);
                // No tolerance here: both routes must give the same float, or points placed by one
                // would drift from those placed by the other.
                EXPECT_EQ(ax, bx);
                EXPECT_EQ(ay, by);
                double rx, ry;
                plt_inverse(t, ax, ay, &rx, &ry);
                // The way back starts from float pixels, so it is only close: with 90 units over
                // 560 columns, 1e-4 is about 0.0006 of a pixel.
                EXPECT_NEAR(rx, x, 1e-4);
                EXPECT_NEAR(ry, y, 1e-5);
            }
        }
        EXPECT_TRUE(axis_ascending(t.x));
        EXPECT_FALSE(axis_ascending(t.y)); // rows grow downward
    }
    // A non-number keeps its place nowhere.
    const test_panel p = panel(axis_kind::degrees);
    float sx, sy;
    // x is a valid 10, yet the NAN in y must reach sx too.
    plt_forward(plt_transform_of(&p.file, p.view), 10.0f, NAN, &sx, &sy);
    EXPECT_TRUE(std::isnan(sx));
}

TEST(PanelTransform, SkyCircleAtEverySize)
{
    const plot_box areas[] = {{300.0f, 40.0f, 180.0f, 20.0f},
                              {630.0f, 60.0f, 430.0f, 30.0f},
                              {1270.0f, 100.0f, 400.0f, 40.0f},
                              {8000.0f, 200.0f, 8000.0f, 40.0f}};
    for (const plot_box &s : areas) {
        test_panel p = panel(axis_kind::polar);
        p.view.screen_box = s;
        const plot_transform t = plt_transform_of(&p.file, p.view);
        ASSERT_EQ(t.x.kind, axis_kind::polar);
        const sky_circle c = t.sky;
        // Inside the plot area and left of the colour bar.
        EXPECT_GT(c.radius, 10.0f);
        EXPECT_LE(c.cx + c.radius, plt_sky_bar_left(s, 80.0f));
        EXPECT_GE(c.cx - c.radius, s.x_low);
        EXPECT_GE(c.cy - c.radius, s.y_low);
        EXPECT_LE(c.cy + c.radius, s.y_high);

        // The distance from the centre is (90 - el) / 90 radii: elevation 60 gives 1/3, and
        // azimuth 270 points it left, hence dx = -1/3. North has a negative dy because rows grow
        // downward.
        struct sky_case {
            float az, el, dx, dy; // expected offset from the centre, in radii
        };
        const sky_case sky[] = {{90.0f, 0.0f, 1.0f, 0.0f},        {0.0f, 45.0f, 0.0f, -0.5f},
                                {0.0f, 90.0f, 0.0f, 0.0f},        {180.0f, 0.0f, 0.0f, 1.0f},
                                {270.0f, 60.0f, -1.0f / 3, 0.0f}, {360.0f, 0.0f, 0.0f, -1.0f}};
        for (const sky_case &k : sky) {
            float sx, sy;
            plt_forward(t, k.az, k.el, &sx, &sy);
            EXPECT_NEAR(sx, c.cx + k.dx * c.radius, 1e-3) << k.az << " " << k.el;
            EXPECT_NEAR(sy, c.cy + k.dy * c.radius, 1e-3) << k.az << " " << k.el;
            // At the zenith the distance is 0 and every azimuth lands on the same point, so there
            // is no azimuth to get back.
            if (k.el < 90.0f) {
                double az, el;
                plt_inverse(t, sx, sy, &az, &el);
                // Azimuth 360 shares its place with 0 and comes back as 0.
                EXPECT_NEAR(az, std::fmod(k.az, 360.0f), 1e-3);
                EXPECT_NEAR(el, k.el, 1e-3);
            }
        }
    }
}

} // namespace
