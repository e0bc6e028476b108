// The drawing primitives: rounding, the pen and its repeat rule, boxes,
// text that leaves the pen alone, and the remembered colour.
#include "gfx/primitives.h"
#include "platform/device.h"
#include "platform/sink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

// The canvas every test draws on; its state starts at zero and is never
// reset. This reads the remembered colour before any test has set it.
gr_canvas cv = gr_make_canvas(dev_framebuffer_sink());
const int colour_at_start = gr_get_color(cv);

class PrimitivesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NE(dev_set_video_mode(18), 0);
        dev_set_color(1);
    }
    void TearDown() override
    {
        dev_set_video_mode(DEV_DEFAULT_MODE);
    }

    // The positions of the non-zero pixels, for messages naming a difference.
    static std::vector<std::string> lit()
    {
        std::vector<std::string> out;
        const uint8_t *p = dev_pixels();
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (p[y * 640 + x])
                    out.push_back(std::to_string(x) + "," + std::to_string(y) + "=" +
                                  std::to_string(p[y * 640 + x]));
        return out;
    }
};

TEST_F(PrimitivesTest, RememberedColourIsNotTheDevices)
{
    EXPECT_EQ(colour_at_start, 0);
    gr_set_color(cv, 0x1234);
    EXPECT_EQ(gr_get_color(cv), 0x1234) << "the value given, not the masked one";
    EXPECT_EQ(dev_get_color(), 0x1234 & 15);
    dev_set_color(3);
    EXPECT_EQ(gr_get_color(cv), 0x1234) << "the device is not asked";
}

TEST_F(PrimitivesTest, RoundingAddsAHalfAndTruncates)
{
    struct rounding {
        float v;
        int32_t px;
    };
    const rounding cases[] = {
        {2.5f, 3},
        {2.49f, 2},
        {-0.7f, 0},
        {-1.2f, 0},
        {-1.49f, 0},
        {0.49f, 0},
        {-1.6f, -1},
        {-2.5f, -2},
        {639.5f, 640},
        {1e9f, 1000000000},
        {0.49999997f, 0}, // 0.5 added in double: no rounding up of the float sum
        {2147483520.0f, 2147483520},
    };
    for (const rounding &c : cases)
        EXPECT_EQ(gr_round(c.v), c.px) << c.v;
    // Values beyond 32 bits and NaN give the conversion's indefinite value.
    for (float v : {3e9f, -3e9f, std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(), std::nanf("")})
        EXPECT_EQ(gr_round(v), INT32_MIN) << v;
}

TEST_F(PrimitivesTest, MovetoRoundsTheDevicePosition)
{
    gr_moveto(cv, 2.5f, -0.7f);
    dev_lineto(3, 0); // from the device position: one pixel if it is (3, 0)
    EXPECT_EQ(lit(), std::vector<std::string>{"3,0=1"});

    dev_set_video_mode(18);
    dev_set_color(1);
    gr_moveto(cv, 2.49f, -1.2f);
    dev_lineto(2, 0);
    EXPECT_EQ(lit(), std::vector<std::string>{"2,0=1"});
}

TEST_F(PrimitivesTest, RepeatedLinesToThePenPixelAreSkippedAfterTheFirst)
{
    gr_moveto(cv, 10.2f, 20.4f);
    gr_lineto(cv, 10.0f, 20.0f);
    EXPECT_EQ(lit(), std::vector<std::string>{"10,20=1"}) << "a single pixel";
    dev_set_color(2);
    gr_lineto(cv, 10.3f, 19.8f);
    EXPECT_EQ(lit(), std::vector<std::string>{"10,20=1"}) << "second line to the pen: nothing";

    // moveto A, lineto B, lineto B: the second is drawn (repeat still clear).
    dev_set_video_mode(18);
    dev_set_color(1);
    gr_moveto(cv, 0, 0);
    gr_lineto(cv, 2, 0);
    dev_set_color(3);
    gr_lineto(cv, 2, 0);
    EXPECT_EQ(lit(), (std::vector<std::string>{"0,0=1", "1,0=1", "2,0=3"}));
    // From now on lines to the pen's own pixel are skipped, even after a real line.
    dev_set_color(4);
    gr_lineto(cv, 2, 0);
    gr_lineto(cv, 4, 0);
    gr_lineto(cv, 4, 0);
    EXPECT_EQ(lit(), (std::vector<std::string>{"0,0=1", "1,0=1", "2,0=4", "3,0=4", "4,0=4"}));
    // A moveto clears the rule again.
    gr_moveto(cv, 4, 0);
    dev_set_color(5);
    gr_lineto(cv, 4, 0);
    EXPECT_EQ(lit().back(), "4,0=5");
}

TEST_F(PrimitivesTest, TextLeavesThePenWhereItWas)
{
    gr_moveto(cv, 100, 100);
    gr_text(cv, 300, 200, "abc");
    EXPECT_GT(lit().size(), 0u);
    dev_set_video_mode(18);
    dev_set_color(1);
    gr_moveto(cv, 100, 100);
    gr_text(cv, 300, 200, "abc");
    dev_set_color(2);
    gr_lineto(cv, 102, 100);
    EXPECT_EQ(dev_get_pixel(100, 100), 2);
    EXPECT_EQ(dev_get_pixel(101, 100), 2);
    EXPECT_EQ(dev_get_pixel(102, 100), 2);
    EXPECT_EQ(gr_text_width(cv, "abc"), 24);
    EXPECT_EQ(gr_text_height(cv), 8);
}

TEST_F(PrimitivesTest, BoxFillsInItsColourAndRestoresTheDeviceColour)
{
    gr_set_color(cv, 6);
    const gr_rect r = {12, 10, 7, 5}; // x_high, x_low, y_high, y_low
    gr_box(cv, &r, 9);
    EXPECT_EQ(gr_get_color(cv), 6);
    EXPECT_EQ(dev_get_color(), 6);
    for (int y = 4; y <= 8; ++y)
        for (int x = 9; x <= 13; ++x) {
            bool inside = x >= 10 && x <= 12 && y >= 5 && y <= 7;
            ASSERT_EQ(dev_get_pixel(int16_t(x), int16_t(y)), inside ? 9 : 0)
                << "pixel " << x << "," << y;
        }
}

TEST_F(PrimitivesTest, CoordinatesReachTheDeviceAsTheirLow16Bits)
{
    gr_moveto(cv, 65536.0f + 5.0f, 65536.0f * 3 + 7.0f);
    dev_lineto(5, 7);
    EXPECT_EQ(lit(), std::vector<std::string>{"5,7=1"});
    const gr_rect r = {65536 + 3, 65536 + 1, 2, -65536 + 1};
    gr_box(cv, &r, 2);
    EXPECT_EQ(dev_get_pixel(1, 1), 2);
    EXPECT_EQ(dev_get_pixel(3, 2), 2);
    EXPECT_EQ(dev_get_pixel(4, 2), 0);
    // A NaN coordinate lands at 0 instead of undefined behaviour.
    gr_moveto(cv, std::nanf(""), 300.0f);
    dev_lineto(0, 300);
    EXPECT_EQ(dev_get_pixel(0, 300), 1);
}

TEST_F(PrimitivesTest, BackgroundColourReachesTheDevice)
{
    gr_set_bkcolor(cv, 0x003F0000);
    uint8_t rgb[3];
    dev_display_rgb(0, rgb);
    EXPECT_EQ(rgb[2], 255);
    EXPECT_EQ(rgb[0], 0);
}

} // namespace
