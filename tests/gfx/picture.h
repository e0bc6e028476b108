// Helpers for picture tests: panels built from small point lists, expected
// pictures made of axis-parallel lines and glyphs, and a comparison of the
// framebuffer with an expected picture that names the first differing pixel
// and leaves PNG images of both pictures and their difference.
#pragma once

#include "gfx/layout.h"
#include "gfx/primitives.h"
#include "gfx/style.h"
#include "gfx/traces.h"
#include "io/plot_data.h"
#include "picture_png.h"
#include "platform/device.h"
#include "platform/sink.h"
#include "plot_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

struct picture {
    int w = 0;
    int h = 0;
    std::vector<uint8_t> px;

    uint8_t at(int x, int y) const
    {
        return px[size_t(y) * w + x];
    }
    void set(int x, int y, int c)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            px[size_t(y) * w + x] = static_cast<uint8_t>(c);
    }
    void hline(int x0, int x1, int y, int c)
    {
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
            set(x, y, c);
    }
    void vline(int x, int y0, int y1, int c)
    {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
            set(x, y, c);
    }
    void rect(int x0, int y0, int x1, int y1, int c)
    {
        hline(x0, x1, y0, c);
        hline(x0, x1, y1, c);
        vline(x0, y0, y1, c);
        vline(x1, y0, y1, c);
    }
    int count_set() const
    {
        int n = 0;
        for (uint8_t v : px)
            n += v != 0;
        return n;
    }
};

inline picture screen_now()
{
    dev_videoconfig vc{};
    dev_get_videoconfig(&vc);
    picture p;
    p.w = vc.numxpixels;
    p.h = vc.numypixels;
    const uint8_t *src = dev_pixels();
    p.px.assign(src, src + size_t(p.w) * p.h);
    return p;
}

inline picture blank_picture()
{
    picture p = screen_now();
    std::fill(p.px.begin(), p.px.end(), 0);
    return p;
}

inline void clear_screen()
{
    dev_videoconfig vc{};
    dev_get_videoconfig(&vc);
    const gr_rect all = {vc.numxpixels - 1, 0, vc.numypixels - 1, 0};
    gr_canvas cv = gr_make_canvas(dev_framebuffer_sink());
    gr_box(cv, &all, 0);
}

// Adds to the picture the glyph pixels of text drawn by the device with its
// top-left corner at (x, y). The screen is blank afterwards.
inline void stamp_text(picture &p, int x, int y, const char *text, int colour)
{
    clear_screen();
    const int old = dev_get_color();
    dev_set_color(colour);
    dev_moveto(static_cast<int16_t>(x), static_cast<int16_t>(y));
    dev_outtext(text);
    dev_set_color(old);
    const picture t = screen_now();
    for (size_t i = 0; i < t.px.size(); ++i)
        if (t.px[i] != 0)
            p.px[i] = t.px[i];
    clear_screen();
}

// Compares the pictures within the rows y0 to y1 (all rows by default).
inline ::testing::AssertionResult same_picture(const picture &got, const picture &want, int y0 = 0,
                                               int y1 = -1)
{
    if (got.w != want.w || got.h != want.h)
        return ::testing::AssertionFailure() << "sizes differ";
    if (y1 < 0)
        y1 = got.h - 1;
    int diffs = 0;
    int fx = -1, fy = -1;
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < got.w; ++x)
            if (got.at(x, y) != want.at(x, y)) {
                if (diffs == 0) {
                    fx = x;
                    fy = y;
                }
                ++diffs;
            }
    if (diffs == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << diffs << " pixels differ; first at (" << fx << ", " << fy << "): got "
           << int(got.at(fx, fy)) << ", want " << int(want.at(fx, fy)) << "\n"
           << write_failed_pictures(got.w, got.h, got.px.data(), want.px.data());
}

// A panel of traces made of point lists, on a screen box and a data box.
struct test_panel : test_plot {
    test_panel(plot_box screen, plot_box data) : test_plot("test.dat")
    {
        view.screen_box = screen;
        view.data_box = data;
    }
};

// The whole screen of the panels (plt_draw_all), and with marks their marks;
// each panel's view then holds where the layout placed it.
inline void draw_all(gr_canvas &cv, const draw_style &style, std::vector<test_plot *> panels,
                     bool marks = false)
{
    test_list l(std::move(panels));
    plt_draw_all(cv, style, l.list(), &l.views);
    if (marks)
        plt_marks(cv, style, l.list(), l.views);
    l.back_to_panels();
}

// The drawing style a run starts with when no option changes it.
inline draw_style test_style()
{
    draw_style style;
    const int32_t cycle[STYLE_MAX_TRACE_COLOURS] = {15, 1, 2,  3,  4,  5,  6, 7,
                                                    8,  9, 10, 11, 12, 13, 14};
    std::copy(cycle, cycle + STYLE_MAX_TRACE_COLOURS, style.trace_colours);
    style.n_trace_colours = STYLE_MAX_TRACE_COLOURS;
    return style;
}

// Traces drawn into a cleared 640 x 480 framebuffer with no window, colour 15
// set, in the style a run starts with.
class trace_screen_test : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dev_use_window(0);
        ASSERT_NE(dev_set_video_mode(18), 0);
        clear_screen();
        gr_set_color(cv, 15);
    }
    void TearDown() override
    {
        dev_set_video_mode(DEV_DEFAULT_MODE);
    }
    gr_canvas cv = gr_make_canvas(dev_framebuffer_sink());
    draw_style style = test_style();
};

// Plot area columns 100 to 300, rows 50 to 250; data 0 to 200 on both axes,
// so a point (x, y) lands on column x + 100 and row 250 - y.
inline test_panel square_panel()
{
    return test_panel({300, 100, 250, 50}, {200, 0, 200, 0});
}
