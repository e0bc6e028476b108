// The framebuffer device: modes, colours, lines, fills, text and pixel reads.
#include "platform/device.h"
#include "platform/font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Drives the framebuffer device through its public calls and judges it by what can be read back:
// pixels, the video configuration and display colours. Mode, drawing colour and current position
// live in the device between calls, so a test sets a mode first, then a colour, then moves and
// draws; a new mode blacks the screen and resets the colour. Lines and polygon edges are compared
// with a plain Bresenham loop, which walks every point and drops those off screen. The font and
// adapter tests at the end need no graphics mode and no fixture.
struct mode_case {
    int mode;
    int width;
    int height;
    int colours;
};

// The order matters: the line test picks modes 18 and 11 by index, as entries 4 and 1. Each colour
// count is a power of two, which the colour test needs for its mask of count - 1.
constexpr mode_case MODE_CASES[] = {
    {4, 320, 200, 4},   {11, 720, 350, 2},  {15, 640, 350, 4},
    {16, 640, 350, 16}, {18, 640, 480, 16}, {19, 320, 200, 256},
};

class DeviceTest : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        // The device keeps its state from one test to the next, so each test hands it on in text
        // mode, without pixels.
        dev_set_video_mode(DEV_DEFAULT_MODE);
    }

    static void set_mode(int mode)
    {
        // A failed ASSERT leaves only this helper, so the calling test still runs on after a
        // refused mode.
        ASSERT_NE(dev_set_video_mode(mode), 0) << "mode " << mode;
    }

    // Every pixel of the screen that is not 0, as (x, y) pairs.
    static std::set<std::pair<int, int>> lit_pixels()
    {
        dev_videoconfig vc;
        dev_get_videoconfig(&vc);
        std::set<std::pair<int, int>> lit;
        // Rows follow each other without padding, so pixel (x, y) is at y * width + x. In text
        // mode this pointer is null, but the width is 0 then and the loops never read through it.
        const uint8_t *p = dev_pixels();
        for (int y = 0; y < vc.numypixels; ++y)
            for (int x = 0; x < vc.numxpixels; ++x)
                if (p[y * vc.numxpixels + x])
                    lit.insert({x, y});
        return lit;
    }
};

// The line of a textbook Bresenham loop from the left (x-major) or top
// (y-major) end, keeping the pixels that fall on a w x h screen.
std::set<std::pair<int, int>> reference_line(int x0, int y0, int x1, int y1, int w, int h)
{
    std::set<std::pair<int, int>> out;
    // Clipping happens point by point, after the stepping, so cutting a line at the border cannot
    // shift the pixels that remain.
    auto keep = [&](long x, long y) {
        if (x >= 0 && y >= 0 && x < w && y < h)
            out.insert({static_cast<int>(x), static_cast<int>(y)});
    };
    long dx = std::labs(long(x1) - x0), dy = std::labs(long(y1) - y0);
    // A 45 degree line counts as x-major. A single point has dx and dy 0 and also comes here,
    // where the loop runs once and keeps it.
    if (dx >= dy) {
        // Starting at the left end makes the pixels independent of the drawing direction. For
        // (0,0)-(2,1) the middle pixel is a tie and goes to (1,0); walked from the other end it
        // would go to (1,1).
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        // d > 0 means the next pixel belongs on the next row; a tie, d == 0, stays. For
        // (0,0)-(3,1), d starts at -1 and is 1 at x 1, so y steps after that pixel: (0,0), (1,0),
        // (2,1), (3,1).
        long yi = y1 >= y0 ? 1 : -1, d = 2 * dy - dx, y = y0;
        for (long x = x0; x <= x1; ++x) {
            keep(x, y);
            if (d > 0) {
                y += yi;
                d -= 2 * dx;
            }
            d += 2 * dy;
        }
    } else {
        // The same loop with the axes exchanged: one pixel per row, always from the top end down.
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        long xi = x1 >= x0 ? 1 : -1, d = 2 * dx - dy, x = x0;
        for (long y = y0; y <= y1; ++y) {
            keep(x, y);
            if (d > 0) {
                x += xi;
                d -= 2 * dy;
            }
            d += 2 * dx;
        }
    }
    return out;
}

TEST_F(DeviceTest, ModesReportTheirSizeAndColourCount)
{
    for (const mode_case &m : MODE_CASES) {
        set_mode(m.mode);
        dev_videoconfig vc;
        dev_get_videoconfig(&vc);
        EXPECT_EQ(vc.numxpixels, m.width) << "mode " << m.mode;
        EXPECT_EQ(vc.numypixels, m.height) << "mode " << m.mode;
        EXPECT_EQ(vc.numcolors, m.colours) << "mode " << m.mode;
        EXPECT_EQ(vc.mode, m.mode);
        // The last column and row still read as black, 0, while one step further in either
        // direction gives -1, so -1 can never be mistaken for a colour.
        EXPECT_EQ(
            dev_get_pixel(static_cast<int16_t>(m.width - 1), static_cast<int16_t>(m.height - 1)),
            0);
        EXPECT_EQ(dev_get_pixel(static_cast<int16_t>(m.width), 0), -1);
        EXPECT_EQ(dev_get_pixel(0, static_cast<int16_t>(m.height)), -1);
        EXPECT_EQ(dev_get_pixel(-1, 0), -1);
    }
    // A mode outside the table is refused with 0.
    EXPECT_EQ(dev_set_video_mode(13), 0);
}

TEST_F(DeviceTest, TextModeHasNoPixels)
{
    // A graphics mode comes first, so that there is a screen which the switch to text mode has to
    // take away.
    set_mode(18);
    dev_set_video_mode(DEV_DEFAULT_MODE);
    dev_videoconfig vc;
    dev_get_videoconfig(&vc);
    EXPECT_EQ(vc.numxpixels, 0);
    EXPECT_EQ(vc.mode, DEV_DEFAULT_MODE);
    EXPECT_EQ(dev_pixels(), nullptr);
    EXPECT_EQ(dev_get_pixel(0, 0), -1);
    dev_moveto(0, 0);
    dev_lineto(10, 10); // draws nothing, does not crash
    dev_outtext("x");
    EXPECT_EQ(dev_get_pixel(0, 0), -1);
}

TEST_F(DeviceTest, EveryNewModeStartsBlack)
{
    // The screen's block is kept when the next mode has its size: what was
    // drawn before must not show through, whether text mode came between or
    // not; a mode of another size gets a block of its own.
    const int sequence[] = {18, DEV_DEFAULT_MODE, 18, 18, 16, 18, 19};
    for (int mode : sequence) {
        if (mode == DEV_DEFAULT_MODE) {
            dev_set_video_mode(mode);
            continue;
        }
        set_mode(mode);
        EXPECT_TRUE(lit_pixels().empty()) << "mode " << mode;
        dev_set_color(1);
        // (319, 199) is the last pixel of mode 19, the smallest screen in the sequence, so the
        // rectangle fits every mode used here.
        dev_fill_rect(0, 0, 319, 199);
        // Without lit pixels left behind, the black check of the next round would prove nothing.
        ASSERT_FALSE(lit_pixels().empty());
    }
}

TEST_F(DeviceTest, ColourIsMaskedByTheModesColourCount)
{
    for (const mode_case &m : MODE_CASES) {
        set_mode(m.mode);
        EXPECT_EQ(dev_get_color(), m.colours - 1) << "a new mode draws in its top colour";
        // These values lie on both sides of the masks: 17 becomes 1 with 4 or 16 colours but stays
        // 17 with 256, 300 becomes 44 with 256, and -1 gives the top colour everywhere.
        for (int c : {0, 1, 3, 15, 16, 17, 255, 256, 300, -1}) {
            dev_set_color(c);
            EXPECT_EQ(dev_get_color(), c & (m.colours - 1)) << "mode " << m.mode << " colour " << c;
            dev_moveto(5, 5);
            // A line that ends where it starts still draws its one pixel, which shows the value
            // actually stored.
            dev_lineto(5, 5);
            EXPECT_EQ(dev_get_pixel(5, 5), c & (m.colours - 1));
        }
    }
}

TEST_F(DeviceTest, DisplayColoursFollowPaletteAndBackground)
{
    // Scales a 6-bit level, 0 to 63, to 0 to 255; adding 31, half of 63, rounds to nearest. 63
    // gives 255 and 4 gives 1051 / 63 = 16.
    auto level = [](int v) { return static_cast<uint8_t>((v * 255 + 31) / 63); };
    uint32_t pal[16];
    // Red is in the low byte, then green, then blue, each within 0 to 63. From entry 1 on the
    // three levels differ, so exchanged channels would show.
    for (int i = 0; i < 16; ++i)
        pal[i] = static_cast<uint32_t>(i * 4) | static_cast<uint32_t>(63 - i) << 8 |
                 static_cast<uint32_t>(i * 2) << 16;
    for (const mode_case &m : MODE_CASES) {
        set_mode(m.mode);
        uint8_t before[16][3];
        // Taken after the mode is set and before the remap: the fixed modes are held against their
        // own starting colours.
        for (int i = 0; i < 16; ++i)
            dev_display_rgb(i, before[i]);
        // The call reports success in every mode, also where the palette cannot change.
        EXPECT_NE(dev_remap_all_palette(pal), 0);
        const bool programmable = m.mode == 16 || m.mode == 18 || m.mode == 19;
        for (int i = 0; i < 16; ++i) {
            uint8_t rgb[3];
            dev_display_rgb(i, rgb);
            if (programmable && i < m.colours) {
                EXPECT_EQ(rgb[0], level(i * 4)) << "mode " << m.mode << " entry " << i;
                EXPECT_EQ(rgb[1], level(63 - i));
                EXPECT_EQ(rgb[2], level(i * 2));
            } else {
                // Copied into vectors because comparing the arrays themselves would compare
                // addresses.
                EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3),
                          std::vector<uint8_t>(before[i], before[i] + 3))
                    << "mode " << m.mode << " entry " << i << " has a fixed colour";
            }
        }
        // The background recolours value 0 even in modes 4 and 15, whose palette is fixed. Red
        // 0x30 is level 48 and shows as 194, green 0x20 as 130, blue 0x10 as 65. Mode 11 keeps its
        // black.
        dev_set_bkcolor(0x00102030);
        uint8_t bk[3];
        dev_display_rgb(0, bk);
        if (m.mode == 11) {
            EXPECT_EQ(bk[0], 0);
        } else {
            EXPECT_EQ(bk[0], level(0x30)) << "mode " << m.mode;
            EXPECT_EQ(bk[1], level(0x20));
            EXPECT_EQ(bk[2], level(0x10));
        }
    }
}

TEST_F(DeviceTest, FixedColoursOfTheSmallModes)
{
    struct shown {
        int mode, value, r, g, b;
    };
    // The sum written out for mode 19 is value 225: 5, 2 and 1 are the red, green and blue steps,
    // each from 0 to 5, counted from value 32. Such steps end at 247, so 255 lies beyond them and
    // is black.
    const shown cases[] = {
        {4, 0, 0, 0, 0},
        {4, 1, 85, 255, 255},
        {4, 2, 255, 85, 255},
        {4, 3, 255, 255, 255},
        {11, 0, 0, 0, 0},
        {11, 1, 255, 255, 255},
        {15, 1, 85, 85, 85},
        {15, 2, 170, 170, 170},
        {15, 3, 255, 255, 255},
        {18, 6, 170, 85, 0},
        {19, 16, 0, 0, 0},
        {19, 31, 255, 255, 255},
        {19, 32 + 36 * 5 + 6 * 2 + 1, 255, 101, 53},
        {19, 255, 0, 0, 0},
    };
    for (const shown &s : cases) {
        set_mode(s.mode);
        uint8_t rgb[3];
        dev_display_rgb(s.value, rgb);
        EXPECT_EQ(rgb[0], s.r) << "mode " << s.mode << " value " << s.value;
        EXPECT_EQ(rgb[1], s.g) << "mode " << s.mode << " value " << s.value;
        EXPECT_EQ(rgb[2], s.b) << "mode " << s.mode << " value " << s.value;
    }
}

TEST_F(DeviceTest, LinesMatchTheUnclippedLineOnScreen)
{
    // A fixed seed repeats the same segments on each run, though another standard library may draw
    // other numbers from it.
    std::mt19937 rng(12345);
    auto coord = [&](int range) {
        return static_cast<int>(std::uniform_int_distribution<int>(-range, range)(rng));
    };
    struct seg {
        int x0, y0, x1, y1;
    };
    // The extremes of int16_t make ends 65535 apart, too far for 16-bit differences. Others miss
    // the screen, are single points, or run along an axis. The one from x 640 is just outside mode
    // 18 but partly visible in mode 11, which is 720 wide.
    std::vector<seg> segs = {
        {0, 0, 639, 479},
        {-32768, -32768, 32767, 32767},
        {32767, -32768, -32768, 32767},
        {-32768, 240, 32767, 241},
        {320, -32768, 321, 32767},
        {-32768, 0, 32767, 0},
        {5, -32768, 5, 32767},
        {-100, -100, -1, -1},
        {640, 0, 700, 479},
        {3, 3, 3, 3},
        {-32768, -32768, -32768, -32768},
        {0, 0, 3, 1},
        {0, 0, 1, 3},
        {639, 479, 0, 0},
        {-20000, 30000, 20000, -30000},
    };
    for (int i = 0; i < 300; ++i) {
        int range = i < 150 ? 800 : 3000;
        // Values in braces are evaluated left to right, so the random numbers go to x0, y0, x1, y1
        // in that order.
        segs.push_back({coord(range), coord(range), coord(range), coord(range)});
    }
    // Modes 18 and 11: one screen is taller and the other wider, so the same segments are cut at
    // different borders.
    for (const mode_case &m : {MODE_CASES[4], MODE_CASES[1]}) {
        for (const seg &s : segs) {
            for (int reversed = 0; reversed < 2; ++reversed) {
                // Set again for each line to clear the screen, so that only this line is lit. It
                // resets the colour too, hence the colour is set afterwards; 1 exists in both
                // modes and is not black.
                set_mode(m.mode);
                dev_set_color(1);
                if (!reversed) {
                    dev_moveto(int16_t(s.x0), int16_t(s.y0));
                    dev_lineto(int16_t(s.x1), int16_t(s.y1));
                } else {
                    dev_moveto(int16_t(s.x1), int16_t(s.y1));
                    dev_lineto(int16_t(s.x0), int16_t(s.y0));
                }
                // Computed from the same end whichever way the line was drawn: both directions
                // must light identical pixels.
                auto want = reference_line(s.x0, s.y0, s.x1, s.y1, m.width, m.height);
                auto got = lit_pixels();
                ASSERT_EQ(got, want)
                    << "mode " << m.mode << " line (" << s.x0 << "," << s.y0 << ")-(" << s.x1 << ","
                    << s.y1 << ")" << (reversed ? " drawn backwards" : "");
            }
        }
    }
}

TEST_F(DeviceTest, LinetoMovesThePositionEvenOffScreen)
{
    set_mode(18);
    dev_set_color(2);
    dev_moveto(-30000, 10);
    dev_lineto(-29000, 10); // wholly off screen
    dev_lineto(10, 10);
    // On screen the last line covers x 0 to 10 of the row, its end pixel included, so x 11 stays
    // black.
    EXPECT_EQ(dev_get_pixel(0, 10), 2);
    EXPECT_EQ(dev_get_pixel(10, 10), 2);
    EXPECT_EQ(dev_get_pixel(11, 10), 0);
}

TEST_F(DeviceTest, FilledPolygonsIncludeTheirEdges)
{
    set_mode(18);
    dev_set_color(5);
    const dev_point box[4] = {{10, 20}, {30, 20}, {30, 25}, {10, 25}};
    dev_fill_polygon(4, box);
    auto lit = lit_pixels();
    // Both borders count: x 10 to 30 is 21 columns and y 20 to 25 is 6 rows. With the total right
    // and each of those pixels set, nothing outside the box can be lit.
    EXPECT_EQ(lit.size(), 21u * 6u);
    for (int y = 20; y <= 25; ++y)
        for (int x = 10; x <= 30; ++x)
            ASSERT_EQ(dev_get_pixel(int16_t(x), int16_t(y)), 5) << "(" << x << "," << y << ")";

    // A triangle: every edge pixel is set, and the inside is solid.
    set_mode(18);
    dev_set_color(3);
    const dev_point tri[3] = {{100, 100}, {160, 130}, {90, 170}};
    dev_fill_polygon(3, tri);
    for (int i = 0; i < 3; ++i) {
        // The last corner is joined to the first, as the fill closes the polygon itself.
        const dev_point &a = tri[i], &b = tri[(i + 1) % 3];
        for (auto [x, y] : reference_line(a.x, a.y, b.x, b.y, 640, 480))
            ASSERT_EQ(dev_get_pixel(int16_t(x), int16_t(y)), 3) << "edge pixel " << x << "," << y;
    }
    // One point well inside, then one column left of the leftmost corner, x 90, and one right of
    // the rightmost, x 160.
    EXPECT_EQ(dev_get_pixel(115, 130), 3);
    EXPECT_EQ(dev_get_pixel(89, 100), 0);
    EXPECT_EQ(dev_get_pixel(161, 130), 0);

    // Corners far outside the screen fill the whole screen and stay cheap.
    set_mode(16);
    dev_set_color(7);
    const dev_point huge[4] = {{-32768, -32768}, {32767, -32768}, {32767, 32767}, {-32768, 32767}};
    dev_fill_polygon(4, huge);
    EXPECT_EQ(lit_pixels().size(), 640u * 350u);
    // Filling leaves the drawing colour as it was.
    EXPECT_EQ(dev_get_color(), 7);
}

TEST_F(DeviceTest, TextIsTransparentAndAdvancesTheCurrentPosition)
{
    set_mode(18);
    dev_set_color(4);
    // The text is written over a filled area, so a glyph's unset bits must show 4; on black, a
    // cell painted with background 0 would go unnoticed.
    const dev_point bg[4] = {{0, 0}, {100, 0}, {100, 20}, {0, 20}};
    dev_fill_polygon(4, bg);
    dev_set_color(14);
    dev_moveto(10, 5);
    dev_outtext("Hi!");
    const uint8_t *glyph_h = font_glyph('H');
    for (int r = 0; r < 8; ++r)
        for (int b = 0; b < 8; ++b) {
            // Each glyph row is one byte whose highest bit is the leftmost pixel.
            int want = (glyph_h[r] & (0x80 >> b)) ? 14 : 4;
            ASSERT_EQ(dev_get_pixel(int16_t(10 + b), int16_t(5 + r)), want)
                << "glyph H pixel " << b << "," << r;
        }
    // The position is at the end of the text: a line from there starts at x 34.
    dev_set_color(1);
    // Three characters of 8 pixels from x 10 end at 34, so this line is a single pixel. Had the
    // position stayed at 10, the line would also have coloured x 33.
    dev_lineto(34, 5);
    EXPECT_EQ(dev_get_pixel(34, 5), 1);
    EXPECT_EQ(dev_get_pixel(33, 5), 4);
    EXPECT_EQ(dev_text_extent("Hi!"), 24);
    EXPECT_EQ(dev_text_extent(""), 0);
    EXPECT_EQ(dev_font_height(), 8);

    // Text partly off screen is clipped without harm.
    dev_moveto(-4, -3);
    dev_outtext("WWW");
    dev_moveto(636, 476);
    dev_outtext("WWW");
    // The text would end at 32760 + 24 = 32784, beyond the range of int16_t.
    dev_moveto(32760, 32760);
    dev_outtext("WWW");
}

TEST(FontTest, EveryCodeHasItsOwnGlyph)
{
    std::set<std::vector<uint8_t>> seen;
    for (int c = 0; c < 256; ++c) {
        const uint8_t *g = font_glyph(static_cast<unsigned char>(c));
        // The rows are copied so that the set compares glyph contents, not pointers.
        std::vector<uint8_t> rows(g, g + FONT_HEIGHT);
        bool blank = true;
        for (uint8_t r : rows)
            blank = blank && r == 0;
        // Space is the one code allowed to be empty.
        EXPECT_EQ(blank, c == ' ') << "code " << c;
        EXPECT_TRUE(seen.insert(rows).second) << "code " << c << " looks like an earlier code";
    }
}

TEST(FontTest, FallbackGlyphsShowTheCodeInHex)
{
    // Code 0xA5: a solid bar over the digits A and 5; code 0x07: a dotted bar.
    const uint8_t *g = font_glyph(0xA5);
    EXPECT_EQ(g[0], 0xFF);
    EXPECT_EQ(g[1], 0x00);
    // The upper three bits of the row are the left digit, then a gap, then three bits for the
    // right digit and another gap. 0x4E is 010 0 111 0, the tops of A and 5; row 6 holds their
    // bottoms.
    EXPECT_EQ(g[2], 0x4E); // .#. ###
    EXPECT_EQ(g[6], 0xAE); // #.# ###
    EXPECT_EQ(font_glyph(0x07)[0], 0xAA);
    EXPECT_EQ(font_glyph(0x7F)[0], 0xAA);
}

struct adapter_case {
    const char *value; // null: unset
    int16_t adapter;
    int16_t monitor;
    bool complains;
};

TEST(AdapterTest, EnvironmentChoosesTheReportedAdapter)
{
    const adapter_case cases[] = {
        {nullptr, DEV_VGA, DEV_ANALOG_COLOR, false},
        {"vga", DEV_VGA, DEV_ANALOG_COLOR, false},
        {"svga", DEV_SVGA, DEV_ANALOG_COLOR, false},
        {"ega", DEV_EGA, DEV_COLOR_MONITOR, false},
        {"ega-mono", DEV_EGA, DEV_MONO_MONITOR, false},
        {"mcga", DEV_MCGA, DEV_ANALOG_COLOR, false},
        {"cga", DEV_CGA, DEV_COLOR_MONITOR, false},
        {"hercules", DEV_HERCULES, DEV_MONO_MONITOR, false},
        {"none", DEV_NODISPLAY, 0, false},
        {"native", DEV_NATIVE, DEV_ANALOG_COLOR, false},
        {"Native", DEV_NATIVE, DEV_ANALOG_COLOR, false},
        // Names in any case; a name must still match whole.
        {"VGA", DEV_VGA, DEV_ANALOG_COLOR, false},
        {"Ega-Mono", DEV_EGA, DEV_MONO_MONITOR, false},
        {"HerCules", DEV_HERCULES, DEV_MONO_MONITOR, false},
        {"NONE", DEV_NODISPLAY, 0, false},
        {"vga ", DEV_NODISPLAY, 0, true},
        {"ega_mono", DEV_NODISPLAY, 0, true},
        {"", DEV_NODISPLAY, 0, true},
        {"tandy", DEV_NODISPLAY, 0, true},
    };
    for (const adapter_case &c : cases) {
        if (c.value)
            setenv("SVPLOT_ADAPTER", c.value, 1);
        else
            unsetenv("SVPLOT_ADAPTER");
        // Drops the adapter remembered from the previous case; it must follow the change of the
        // variable.
        dev_reread_adapter();
        // Capturing starts before the configuration is asked for, since that call reads the
        // variable and writes the complaint.
        testing::internal::CaptureStderr();
        dev_videoconfig vc;
        dev_get_videoconfig(&vc);
        std::string err = testing::internal::GetCapturedStderr();
        // A std::string must not be built from a null pointer, so the unset case gets a name of
        // its own.
        std::string name = c.value ? c.value : "(unset)";
        EXPECT_EQ(vc.adapter, c.adapter) << name;
        EXPECT_EQ(vc.monitor, c.monitor) << name;
        if (c.complains) {
            EXPECT_EQ(err, "SVPLOT_ADAPTER must be one of vga, svga, ega, ega-mono, mcga, cga, "
                           "hercules, none; using none\n")
                << name;
        } else {
            EXPECT_EQ(err, "") << name;
        }
        // Read once: a later change of the variable is not seen.
        setenv("SVPLOT_ADAPTER", "cga", 1);
        dev_get_videoconfig(&vc);
        EXPECT_EQ(vc.adapter, c.adapter) << name;
    }
    // Later tests get the adapter of an unset variable again, not the cga set in the loop.
    unsetenv("SVPLOT_ADAPTER");
    dev_reread_adapter();
}

} // namespace
