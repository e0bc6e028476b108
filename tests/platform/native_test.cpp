// The native screen: any size within its limits, 16 colours as mode 18, and
// the 8x8 font drawn at a whole scale chosen from the screen's height.
#include "platform/device.h"
#include "platform/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

class NativeTest : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        dev_set_video_mode(DEV_DEFAULT_MODE);
        dev_set_native_size(DEV_NATIVE_DEFAULT_WIDTH, DEV_NATIVE_DEFAULT_HEIGHT);
    }

    static dev_videoconfig native(int w, int h)
    {
        dev_set_native_size(w, h);
        EXPECT_NE(dev_set_video_mode(DEV_NATIVE_MODE), 0);
        dev_videoconfig vc{};
        dev_get_videoconfig(&vc);
        return vc;
    }
};

TEST_F(NativeTest, SizeIsHeldWithinItsLimits)
{
    struct size_case {
        int w, h; // asked for
        int want_w, want_h;
    };
    const size_case cases[] = {
        {1280, 960, 1280, 960},   {320, 200, 320, 200}, {8192, 8192, 8192, 8192},
        {1921, 1081, 1921, 1081}, {100, 50, 320, 200},  {9000, 10000, 8192, 8192},
        {-5, 0, 320, 200},
    };
    for (const size_case &c : cases) {
        const dev_videoconfig vc = native(c.w, c.h);
        EXPECT_EQ(vc.numxpixels, c.want_w) << c.w << "x" << c.h;
        EXPECT_EQ(vc.numypixels, c.want_h) << c.w << "x" << c.h;
        EXPECT_EQ(vc.numcolors, 16);
        EXPECT_EQ(vc.mode, DEV_NATIVE_MODE);
        // The last pixel is there, one past it is not.
        EXPECT_EQ(
            dev_get_pixel(static_cast<int16_t>(c.want_w - 1), static_cast<int16_t>(c.want_h - 1)),
            0);
        EXPECT_EQ(dev_get_pixel(static_cast<int16_t>(c.want_w), 0), -1);
        EXPECT_EQ(dev_get_pixel(0, static_cast<int16_t>(c.want_h)), -1);
    }
}

TEST_F(NativeTest, DefaultSizeIs1280x960)
{
    EXPECT_NE(dev_set_video_mode(DEV_NATIVE_MODE), 0);
    dev_videoconfig vc{};
    dev_get_videoconfig(&vc);
    EXPECT_EQ(vc.numxpixels, 1280);
    EXPECT_EQ(vc.numypixels, 960);
}

TEST_F(NativeTest, ColoursAreThoseOfVga)
{
    uint8_t vga[16][3], nat[16][3];
    ASSERT_NE(dev_set_video_mode(18), 0);
    for (int i = 0; i < 16; ++i)
        dev_display_rgb(i, vga[i]);
    native(640, 480);
    for (int i = 0; i < 16; ++i)
        dev_display_rgb(i, nat[i]);
    EXPECT_EQ(std::memcmp(vga, nat, sizeof vga), 0);
    // Remappable like VGA, and the background shows through value 0.
    uint32_t table[16] = {};
    table[3] = 0x3F0000; // blue
    EXPECT_NE(dev_remap_all_palette(table), 0);
    uint8_t rgb[3];
    dev_display_rgb(3, rgb);
    EXPECT_EQ(rgb[2], 255);
    EXPECT_EQ(rgb[0], 0);
    dev_set_bkcolor(0x00003F);
    dev_display_rgb(0, rgb);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(dev_set_color(17), 15); // a new mode draws in colour 15
    EXPECT_EQ(dev_get_color(), 1);    // masked to 16 colours
}

// The height sets the scale, as far as a line of 70 characters still fits
// across the screen.
TEST_F(NativeTest, FontScaleFollowsTheHeightWithinTheWidth)
{
    struct scale_case {
        int w, h;
        int scale;
    };
    const scale_case cases[] = {{8192, 200, 1},  {8192, 599, 1},  {8192, 600, 2},  {8192, 1080, 2},
                                {8192, 1199, 2}, {8192, 1200, 3}, {8192, 2160, 4}, {8192, 8192, 14},
                                {320, 8192, 1},  {640, 1200, 1},  {1000, 700, 1},  {1119, 960, 1},
                                {1120, 960, 2},  {1280, 960, 2},  {1920, 2160, 3}};
    for (const scale_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(dev_native_font_scale(c.w, c.h), c.scale);
        native(c.w, c.h);
        EXPECT_EQ(dev_font_height(), 8 * c.scale);
        EXPECT_EQ(dev_text_extent("abc"), 3 * 8 * c.scale);
    }
    // The emulated modes keep the plain font.
    ASSERT_NE(dev_set_video_mode(18), 0);
    EXPECT_EQ(dev_font_height(), 8);
    EXPECT_EQ(dev_text_extent("abc"), 24);
}

// Each font pixel is a scale x scale square; the position advances by the
// scaled cell, and text clips at the screen's edges.
TEST_F(NativeTest, TextIsTheFontScaledUp)
{
    const int s = 3;
    const dev_videoconfig vc = native(1800, 1200);
    ASSERT_EQ(dev_font_height(), 8 * s);
    dev_set_color(5);
    dev_moveto(10, 20);
    dev_outtext("Ag");
    const uint8_t *p = dev_pixels();
    for (int i = 0; i < 2; ++i) {
        const uint8_t *g = font_glyph(static_cast<unsigned char>("Ag"[i]));
        for (int y = 0; y < 8 * s; ++y)
            for (int x = 0; x < 8 * s; ++x) {
                const bool on = (g[y / s] & (0x80 >> (x / s))) != 0;
                const int px = 10 + i * 8 * s + x, py = 20 + y;
                ASSERT_EQ(p[py * vc.numxpixels + px], on ? 5 : 0) << i << " " << x << "," << y;
            }
    }
    // Only the cells were touched.
    int lit = 0;
    for (int i = 0; i < vc.numxpixels * vc.numypixels; ++i)
        lit += p[i] != 0;
    int want = 0;
    for (int i = 0; i < 2; ++i)
        for (int r = 0; r < 8; ++r)
            want += __builtin_popcount(font_glyph(static_cast<unsigned char>("Ag"[i]))[r]) * s * s;
    EXPECT_EQ(lit, want);

    // Next text continues after the two scaled cells.
    dev_outtext("|");
    const uint8_t *bar = font_glyph('|');
    int col = -1;
    for (int b = 0; b < 8; ++b)
        if (bar[3] & (0x80 >> b))
            col = b;
    ASSERT_GE(col, 0);
    EXPECT_EQ(p[(20 + 3 * s) * vc.numxpixels + 10 + 2 * 8 * s + col * s], 5);

    // A line of text running off the right edge stops there.
    dev_moveto(static_cast<int16_t>(vc.numxpixels - 4), 100);
    dev_outtext("WWWW");
    EXPECT_EQ(dev_get_pixel(static_cast<int16_t>(vc.numxpixels), 100), -1);
}

// A character wholly on the screen and one cut by an edge are drawn by
// different loops: at each scale, texts inside, touching every edge from
// within and cut by every edge make the pixels of the font's definition
// (pixel x, y of a cell lit when bit x / s of glyph row y / s is set), and
// no other pixel changes.
TEST_F(NativeTest, TextInsideAndCutByTheEdgesIsTheFont)
{
    struct size_case {
        int w, h, scale;
    };
    const size_case sizes[] = {{640, 480, 1}, {1280, 960, 2}, {1800, 1200, 3}};
    const char text[] = "Ag|W \xA5~";
    const int len = static_cast<int>(std::strlen(text));
    for (const size_case &z : sizes) {
        const dev_videoconfig vc = native(z.w, z.h);
        ASSERT_EQ(dev_font_height(), 8 * z.scale);
        const int c = 8 * z.scale, w = vc.numxpixels, h = vc.numypixels;
        struct place_case {
            int x, y;
        };
        const place_case places[] = {
            {10, 20},                // inside
            {0, 0},                  // touching the top left corner
            {w - len * c, h - c},    // touching the bottom right corner
            {w - len * c + 1, 30},   // the last cell cut by the right edge
            {w - 3 * c - c / 2, 40}, // cells cut and cells beyond the right edge
            {-c - 1, 50},            // the first cell off, the second cut by the left edge
            {20, -1},                // cut by the top edge
            {20, h - c + 1},         // cut by the bottom edge
            {-3, -c + 2},            // cut by two edges
        };
        for (const place_case &at : places) {
            SCOPED_TRACE(std::to_string(z.w) + "x" + std::to_string(z.h) + " at " +
                         std::to_string(at.x) + "," + std::to_string(at.y));
            dev_set_color(4);
            dev_fill_rect(0, 0, w - 1, h - 1);
            dev_set_color(14);
            dev_moveto(static_cast<int16_t>(at.x), static_cast<int16_t>(at.y));
            dev_outtext(text);
            const uint8_t *p = dev_pixels();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int i = (x - at.x) / c, cx = x - at.x - i * c, cy = y - at.y;
                    bool on = x >= at.x && i < len && cy >= 0 && cy < c;
                    if (on) {
                        const uint8_t *g = font_glyph(static_cast<unsigned char>(text[i]));
                        on = (g[cy / z.scale] & (0x80 >> (cx / z.scale))) != 0;
                    }
                    ASSERT_EQ(p[static_cast<size_t>(y) * w + x], on ? 14 : 4) << x << "," << y;
                }
        }
    }
}

TEST_F(NativeTest, TextModeAfterNativeHasThePlainFont)
{
    native(1800, 1200);
    ASSERT_EQ(dev_font_height(), 24);
    dev_set_video_mode(DEV_DEFAULT_MODE);
    EXPECT_EQ(dev_font_height(), 8);
    EXPECT_EQ(dev_text_extent("ab"), 16);
}

} // namespace
