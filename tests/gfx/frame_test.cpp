#include "gfx/frame.h"

#include "../scale/scale_fixture.h"
#include "gfx/primitives.h"
#include "picture_png.h"
#include "platform/device.h"
#include "platform/sink.h"
#include "scale/ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Everything here draws on the screen through one canvas.
gr_canvas cv = gr_make_canvas(dev_framebuffer_sink());

constexpr int screen_w = 640;
constexpr int screen_h = 480;
using picture = std::vector<uint8_t>;

picture snapshot()
{
    const uint8_t *p = dev_pixels();
    return picture(p, p + screen_w * screen_h);
}

// The part of the screen a comparison covers: columns x0 .. x1 - 1, rows
// y0 .. y1 - 1.
struct area {
    int x0 = 0, x1 = screen_w, y0 = 0, y1 = screen_h;
};

// Compares two pictures inside an area, naming the first difference.
testing::AssertionResult same_pixels(const picture &got, const picture &want, area r = {})
{
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            const size_t i = static_cast<size_t>(y) * screen_w + x;
            if (got[i] != want[i])
                return testing::AssertionFailure()
                       << "first differing pixel (" << x << ", " << y << "): drawn " << int(got[i])
                       << ", expected " << int(want[i]) << "\n"
                       << write_failed_pictures(screen_w, screen_h, got.data(), want.data());
        }
    return testing::AssertionSuccess();
}

class FrameTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        clear();
    }
    void TearDown() override
    {
        dev_set_video_mode(DEV_DEFAULT_MODE);
    }

    static void clear()
    {
        ASSERT_NE(dev_set_video_mode(18), 0);
        gr_set_color(cv, 15);
    }
    // The picture that the given drawing leaves on a cleared screen.
    static picture drawn(const std::function<void()> &draw)
    {
        clear();
        draw();
        return snapshot();
    }
};

void segment(float x0, float y0, float x1, float y1)
{
    gr_moveto(cv, x0, y0);
    gr_lineto(cv, x1, y1);
}

void frame_lines(const plot_box &s)
{
    gr_moveto(cv, s.x_high, s.y_high);
    gr_lineto(cv, s.x_high, s.y_low);
    gr_lineto(cv, s.x_low, s.y_low);
    gr_lineto(cv, s.x_low, s.y_high);
    gr_lineto(cv, s.x_high, s.y_high);
}

int text_w(const std::string &t)
{
    return 8 * static_cast<int>(t.size());
}

// The axis titles of a panel at (100, 50) 400 x 300: the time below the
// labels, the distance one letter a row to the left of them.
void axis_titles()
{
    gr_text(cv, 248, 366, "TIME [epochs]");
    const char title[] = "DISTANCE -m-";
    for (int i = 0; i < 12; ++i) {
        const char one[2] = {title[i], '\0'};
        gr_text(cv, 5, 145 + 11 * i, one);
    }
}

// A panel of the given width at (100, 50), 300 rows high, showing epochs
// 0 to 2000 and -12.3 m to 7.7 m: minor ticks every 100 epochs and every
// metre, major ticks every 200 epochs and every 2 m.
struct panel_b : test_file {
    explicit panel_b(float width = 400.0f)
    {
        set_box(0.0f, 2000.0f, -12.3f, 7.7f);
        plt_axis_ticks(&view, TICKS_X);
        plt_axis_ticks(&view, TICKS_Y);
        view.screen_box = plot_box{100.0f + width, 100.0f, 350.0f, 50.0f};
    }
};

// Rows of panel_b: f = -12.3f * 15 + 350 is stored as 165.5, so the metre v
// lies on row 165.5 - 15 v and its pixel is 166 - 15 v.
int b_row(int v)
{
    return 166 - 15 * v;
}

// Minor marks run from the edge 10 pixels into a panel at least 100 wide,
// and a tenth of the width into a narrower one, on both axes.
TEST_F(FrameTest, MinorTickLengthFollowsPanelWidth)
{
    const struct {
        int width;
        int length;
    } cases[] = {{400, 10}, {200, 10}, {100, 10}, {80, 8}, {50, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        panel_b p(static_cast<float>(c.width));
        const plot_box s = p.view.screen_box;
        const picture got = drawn([&] { plt_frame(cv, &p.file, p.view); });
        const picture want = drawn([&] {
            frame_lines(s);
            for (int k = 0; k <= 20; ++k) { // every 100 epochs
                const float x = 100.0f + k * c.width / 20.0f;
                segment(x, 350.0f, x, 350.0f - c.length);
            }
            for (int v = -12; v <= 7; ++v)
                segment(100.0f, b_row(v), 100.0f + c.length, b_row(v));
        });
        EXPECT_TRUE(same_pixels(got, want));
    }
}

// Expected labelled panel: the minor marks, 2-pixel stubs outside the frame,
// labels centred under the time ticks and right-aligned left of the distance
// ticks, and both titles.
TEST_F(FrameTest, LabelledPanel)
{
    panel_b p;
    const plot_box s = p.view.screen_box;
    const picture got = drawn([&] { plt_axis_labels(cv, &p.file, p.view); });
    const picture want = drawn([&] {
        frame_lines(s);
        for (int k = 0; k <= 20; ++k)
            segment(100.0f + 20 * k, 350.0f, 100.0f + 20 * k, 340.0f);
        for (int v = -12; v <= 7; ++v)
            segment(100.0f, b_row(v), 110.0f, b_row(v));
        for (int k = 0; k <= 10; ++k) {
            const int x = 100 + 40 * k;
            segment(x, 350.0f, x, 352.0f);
            const std::string label = std::to_string(200 * k) + ".0";
            gr_text(cv, x - text_w(label) / 2, 353, label.c_str());
        }
        for (int v = -12; v <= 6; v += 2) {
            segment(100.0f, b_row(v), 98.0f, b_row(v));
            const std::string label = std::to_string(v) + ".0";
            gr_text(cv, 97 - text_w(label), 161 - 15 * v, label.c_str());
        }
        axis_titles();
    });
    EXPECT_TRUE(same_pixels(got, want));
}

// Labels come from the running single-precision sums: the middle tick of
// -1 m .. 1 m (step 0.2f from -0.8f) is a tiny negative number and reads
// "-0.0", which is 8 pixels wider than "0.0" and so sits further left.
TEST_F(FrameTest, RunningSumsPrintMinusZero)
{
    test_file t;
    t.set_box(-1.0f, 1.0f, -1.0f, 1.0f);
    plt_axis_ticks(&t.view, TICKS_X);
    plt_axis_ticks(&t.view, TICKS_Y);
    t.view.screen_box = plot_box{500.0f, 100.0f, 350.0f, 50.0f};
    const picture got = drawn([&] { plt_axis_labels(cv, &t.file, t.view); });
    const char *labels[] = {"-0.8", "-0.6", "-0.4", "-0.2", "-0.0", "0.2", "0.4", "0.6", "0.8"};
    const picture want = drawn([&] {
        frame_lines(t.view.screen_box);
        for (int k = 0; k <= 18; ++k) { // -0.9 to 0.9 by 0.1
            segment(120.0f + 20 * k, 350.0f, 120.0f + 20 * k, 340.0f);
            segment(100.0f, 335.0f - 15 * k, 110.0f, 335.0f - 15 * k);
        }
        for (int k = 0; k <= 8; ++k) {
            const int x = 140 + 40 * k;
            const int row = 320 - 30 * k;
            segment(x, 350.0f, x, 352.0f);
            gr_text(cv, x - text_w(labels[k]) / 2, 353, labels[k]);
            segment(100.0f, row, 98.0f, row);
            gr_text(cv, 97 - text_w(labels[k]), row - 4, labels[k]);
        }
        axis_titles();
    });
    EXPECT_TRUE(same_pixels(got, want));
}

// Label columns are truncated, not rounded: over 0 .. 2880 epochs in 400
// pixels the tick at 500 k epochs lies at column 100 + 69.44 k.
TEST_F(FrameTest, TimeLabelsAreTruncatedToTheirColumn)
{
    test_file t;
    t.set_box(0.0f, 2880.0f, -0.05f, 0.05f);
    plt_axis_ticks(&t.view, TICKS_X);
    plt_axis_ticks(&t.view, TICKS_Y);
    t.view.screen_box = plot_box{500.0f, 100.0f, 350.0f, 50.0f};
    const picture got = drawn([&] { plt_axis_labels(cv, &t.file, t.view); });
    const picture want = drawn([&] {
        for (int k = 0; k <= 5; ++k) {
            const std::string label = std::to_string(500 * k) + ".0";
            const double column = 100.0 + k * 625.0 / 9.0;
            gr_text(cv, static_cast<int>(column - text_w(label) * 0.5), 353, label.c_str());
        }
    });
    EXPECT_TRUE(same_pixels(got, want, {0, screen_w, 353, 362}));
}

// The vertical title holds its blank as a line of its own: 13 lines for
// "DISTANCE -cm-", centred on the panel's middle and moved down one line,
// always at column 5.
TEST_F(FrameTest, VerticalTitleInCentimetres)
{
    test_file t;
    t.set_box(0.0f, 2880.0f, -0.05f, 0.05f);
    plt_axis_ticks(&t.view, TICKS_X);
    plt_axis_ticks(&t.view, TICKS_Y);
    ASSERT_STREQ(t.view.y_axis.units[t.view.y_axis.display_unit].name, "cm");
    t.view.screen_box = plot_box{500.0f, 100.0f, 350.0f, 50.0f};
    const picture got = drawn([&] { plt_axis_labels(cv, &t.file, t.view); });
    const picture want = drawn([&] {
        const char title[] = "DISTANCE -cm-";
        for (int i = 0; i < 13; ++i) {
            const char one[2] = {title[i], '\0'};
            gr_text(cv, 5, 139 + 11 * i, one); // 200 - 13 * 11 / 2 + 11 = 139.5
        }
    });
    EXPECT_TRUE(same_pixels(got, want, {0, 20, 0, screen_h}));
}

// General-notation labels are drawn without their blanks but measured with
// them; fixed-point labels measure as drawn.
TEST_F(FrameTest, LabelWidthCountsBlanksOfGeneralFormat)
{
    panel_b p;
    EXPECT_EQ(plt_y_label_width(cv, p.view), text_w("-12.0"));

    std::strcpy(p.view.y_axis.label_format, "%11.5g");
    EXPECT_EQ(plt_y_label_width(cv, p.view), 88);
    const picture got = drawn([&] { plt_axis_labels(cv, &p.file, p.view); });
    const picture want = drawn([&] {
        for (int v = -12; v <= 6; v += 2) {
            segment(100.0f, b_row(v), 98.0f, b_row(v));
            const std::string label = std::to_string(v);
            gr_text(cv, 97 - text_w(label), 161 - 15 * v, label.c_str());
        }
    });
    EXPECT_TRUE(
        same_pixels(got, want, {20, 100, 0, 350})); // left of the panel, above the time labels

    // No major tick between start and end: nothing to measure.
    p.view.y_axis.major_start = 8.0f;
    EXPECT_EQ(plt_y_label_width(cv, p.view), 0);
}

// Descriptors whose sums stall, whose steps are not positive, or whose
// values are not numbers: every loop ends.
TEST_F(FrameTest, TickLoopsEnd)
{
    const float nan = NAN;
    const float inf = INFINITY;
    const struct {
        const char *name;
        float start, step, end;
    } cases[] = {
        {"1e7 m by 0.01 m", 1e7f, 0.01f, 1e7f + 1000.0f},
        {"1e7 m by 1e-7 m", 1e7f, 1e-7f, 2e7f},
        {"many small steps", 0.0f, 1.0f, 1e30f},
        {"tiny steps from zero", 0.0f, 1e-45f, 1.0f},
        {"zero step", 1.0f, 0.0f, 2.0f},
        {"negative step", 1.0f, -1.0f, 2.0f},
        {"step not a number", 1.0f, nan, 2.0f},
        {"start not a number", nan, 1.0f, 2.0f},
        {"endless end", 0.0f, 1.0f, inf},
        {"from minus infinity", -inf, 1.0f, 2.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        panel_b p;
        for (axis_units *a : {&p.view.x_axis, &p.view.y_axis}) {
            a->minor_start = a->major_start = c.start;
            a->minor_step = a->major_step = c.step;
            a->minor_end = a->major_end = c.end;
        }
        plt_axis_labels(cv, &p.file, p.view);
        const int widest = plt_y_label_width(cv, p.view);
        EXPECT_GE(widest, 0);
        EXPECT_LT(widest, 120 * 8);
    }
    // Stalled sums still show their first tick.
    panel_b p;
    p.view.y_axis.major_start = 1e7f;
    p.view.y_axis.major_step = 0.01f;
    p.view.y_axis.major_end = 1e7f + 1000.0f;
    EXPECT_EQ(plt_y_label_width(cv, p.view), text_w("10000000.0"));

    // A plot file with nothing filled in.
    plot_file blank{};
    const panel_view blank_view{};
    plt_axis_labels(cv, &blank, blank_view);
    EXPECT_EQ(plt_y_label_width(cv, blank_view), 0);

    // A data box that is not a number still draws and returns.
    panel_b q;
    q.set_box(nan, nan, nan, nan);
    plt_axis_labels(cv, &q.file, q.view);
}

} // namespace
