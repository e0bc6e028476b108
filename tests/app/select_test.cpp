// SV selection: the first panel leads, later panels follow its SV number, and
// every panel is redrawn.
#include "app/select.h"
#include "app/settings.h"
#include "gfx/layout.h"
#include "platform/device.h"
#include "platform/sink.h"
#include "plot_fixture.h"
#include "scale/autoscale.h"
#include "scale/axis_units.h"
#include "scale/ticks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Everything here draws on the screen through one canvas.
gr_canvas cv = gr_make_canvas(dev_framebuffer_sink());
draw_style style = app_draw_style();

// A loaded file with one point per SV, prepared as loading prepares it.
struct test_file : test_plot {
    explicit test_file(const std::vector<int> &sv_numbers) : test_plot("test.cmp")
    {
        for (size_t i = 0; i < sv_numbers.size(); ++i)
            add(sv_numbers[i], i == 0, {{static_cast<float>(i), static_cast<float>(i) * 0.5f}});
        prepare();
    }
};

struct screen {
    screen()
    {
        EXPECT_NE(dev_set_video_mode(18), 0);
    }
    ~screen()
    {
        dev_set_video_mode(DEV_DEFAULT_MODE);
    }
};

struct panels {
    std::vector<std::unique_ptr<test_file>> files;
    plot_list list = nullptr;
    panel_views views; // views[k] of list[k], as the layout placed them

    panels(std::initializer_list<std::vector<int>> sv_lists)
    {
        plot_list_new(&list);
        for (const auto &svs : sv_lists) {
            files.push_back(std::make_unique<test_file>(svs));
            plot_list_add(&list, &files.back()->file);
            views.push_back(files.back()->view);
        }
        plt_draw_all(cv, style, list, &views);
    }
    // '1' for every trace that panel k shows, '0' for the others.
    std::string on_flags(size_t k) const
    {
        std::string flags;
        for (int32_t on : views[k].on)
            flags += on ? '1' : '0';
        return flags;
    }
    ~panels()
    {
        std::free(list);
    }
};

TEST(Select, WorkedSequenceOfFourTraces)
{
    screen s;
    panels p{{3, 7, 11, 20}};
    struct {
        int action;
        const char *on;
        int p_returns_to;
    } steps[] = {
        {SEL_NEXT, "0100", 0}, {SEL_NEXT, "0010", 1},  {SEL_NEXT, "0001", 2}, {SEL_NEXT, "0001", 2},
        {SEL_PREV, "0010", 1}, {SEL_PREV, "0100", 0},  {SEL_PREV, "1000", 0}, {SEL_PREV, "1000", 0},
        {SEL_LAST, "0001", 2}, {SEL_ALL, "1111", 3},   {SEL_PREV, "0001", 2}, {SEL_ALL, "1111", 3},
        {SEL_NEXT, "0100", 0}, {SEL_FIRST, "1000", 0},
    };
    int k = 0;
    for (const auto &step : steps) {
        plt_select(cv, style, p.list, &p.views, step.action);
        EXPECT_EQ(p.on_flags(0), step.on) << "step " << k;
        EXPECT_EQ(p.views[0].p_returns_to, step.p_returns_to) << "step " << k;
        ++k;
    }
}

TEST(Select, SingleTraceFirstPanelStaysPut)
{
    screen s;
    panels p{{9}};
    for (int action : {SEL_NEXT, SEL_PREV, SEL_FIRST, SEL_LAST, SEL_ALL, SEL_NEXT}) {
        plt_select(cv, style, p.list, &p.views, action);
        EXPECT_EQ(p.on_flags(0), "1");
        EXPECT_EQ(p.views[0].p_returns_to, 0);
    }
}

TEST(Select, LaterPanelsFollowTheSvNumber)
{
    screen s;
    // The second file lacks SV 7 and lists SV 11 twice.
    panels p{{3, 7, 11}, {11, 3, 11, 5}};
    EXPECT_EQ(p.on_flags(1), "1000"); // its own first SV at start

    plt_select(cv, style, p.list, &p.views, SEL_NEXT); // SV 7
    EXPECT_EQ(p.on_flags(0), "010");
    EXPECT_EQ(p.on_flags(1), "0000");
    EXPECT_EQ(p.views[1].p_returns_to, 0); // kept when the number is missing

    plt_select(cv, style, p.list, &p.views, SEL_NEXT); // SV 11: only the first of the two
    EXPECT_EQ(p.on_flags(1), "1000");
    EXPECT_EQ(p.views[1].p_returns_to, 0);

    plt_select(cv, style, p.list, &p.views, SEL_FIRST); // SV 3
    EXPECT_EQ(p.on_flags(1), "0100");
    EXPECT_EQ(p.views[1].p_returns_to, 0);

    plt_select(cv, style, p.list, &p.views, SEL_ALL);
    EXPECT_EQ(p.on_flags(0), "111");
    EXPECT_EQ(p.on_flags(1), "1111");
    EXPECT_EQ(p.views[1].p_returns_to, 1);
}

TEST(Select, LaterPanelsFollowTheIdentityNotTheNumber)
{
    screen s;
    // "SVS 5:G05 5:E05 7:R07" read with labels, and a second file that lists
    // E05 after G05: both SVs carry the number 5.
    panels p{{5, 5, 7}, {5, 5, 7}};
    const sv_id first[] = {{'G', 5}, {'E', 5}, {'R', 7}};
    const sv_id second[] = {{'G', 5}, {'E', 5}, {'R', 5}};
    for (int i = 0; i < 3; ++i) {
        p.files[0]->file.traces[i].id = first[i];
        p.files[1]->file.traces[i].id = second[i];
    }
    plt_select(cv, style, p.list, &p.views, SEL_NEXT); // E05
    EXPECT_EQ(p.on_flags(0), "010");
    EXPECT_EQ(p.on_flags(1), "010");
    plt_select(cv, style, p.list, &p.views, SEL_NEXT); // R07: the second file has none
    EXPECT_EQ(p.on_flags(1), "000");
}

TEST(Select, AllIncludesPanelsThatShowedNothing)
{
    screen s;
    panels p{{1, 2}, {5, 6}};
    plt_select(cv, style, p.list, &p.views, SEL_NEXT); // SV 2: the second panel shows nothing
    EXPECT_EQ(p.on_flags(1), "00");
    plt_select(cv, style, p.list, &p.views, SEL_ALL);
    EXPECT_EQ(p.on_flags(1), "11");
    EXPECT_EQ(p.views[1].p_returns_to, 2); // no trace was on
}

TEST(Select, EveryPanelIsClearedAndRedrawn)
{
    screen s;
    panels p{{1, 2}, {1, 2}, {2}};
    // A stray pixel inside each plot area and in each title strip disappears
    // only if that panel is cleared.
    std::vector<std::pair<int, int>> strays;
    for (const panel_view &v : p.views) {
        const plot_box &b = v.screen_box;
        strays.emplace_back(static_cast<int>(b.x_high) - 3, static_cast<int>(b.y_low) + 3);
        strays.emplace_back(static_cast<int>(b.x_high) - 3, static_cast<int>(b.y_low) - 7);
    }
    dev_set_color(5);
    for (auto [x, y] : strays) {
        dev_moveto(static_cast<int16_t>(x), static_cast<int16_t>(y));
        dev_lineto(static_cast<int16_t>(x), static_cast<int16_t>(y));
        ASSERT_EQ(dev_get_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y)), 5);
    }
    plt_select(cv, style, p.list, &p.views, SEL_NEXT); // changes nothing visible in the third panel
    for (auto [x, y] : strays)
        EXPECT_EQ(dev_get_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y)), 0)
            << "pixel " << x << "," << y;
}

} // namespace
