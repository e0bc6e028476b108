// Panel titles with labels and with a legend: names in their traces'
// colours, wrapped onto lines taken from the plot area, dimmed in mono, and
// redrawn in place after a panel is cleared.
#include "gfx/layout.h"

#include "gfx/title_wrap.h"
#include "picture.h"

#include <cstdio>
#include <memory>
#include <string>

namespace
{

void set_axis(axis_units &axis, const char *title, const char *unit)
{
    axis = {};
    std::snprintf(axis.title, sizeof axis.title, "%s", title);
    std::snprintf(axis.units[0].name, sizeof axis.units[0].name, "%s", unit);
    axis.units[0].factor = 1;
    std::snprintf(axis.units[1].name, sizeof axis.units[1].name, "last");
    std::snprintf(axis.label_format, sizeof axis.label_format, "%%5.1f");
    axis.major_end = 100;
    axis.major_step = 50;
}

class Legend : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dev_use_window(0);
    }
    void TearDown() override
    {
        dev_set_video_mode(DEV_DEFAULT_MODE);
    }
    // One file "day.cmp" of svs SVs (SV01, SV02, ...), those of on shown, on
    // a screen of the mode; the y labels keep the left edge at column 61.
    void make(int mode, int svs, const std::vector<int> &on)
    {
        ASSERT_NE(dev_set_video_mode(mode), 0);
        gr_set_color(cv, 15);
        panel = std::make_unique<test_panel>(plot_box{}, plot_box{100, 0, 100, 0});
        std::snprintf(panel->file.file_name, sizeof panel->file.file_name, "day.cmp");
        set_axis(panel->view.x_axis, "TIME", "epochs");
        set_axis(panel->view.y_axis, "DISTANCE", "m");
        for (int k = 0; k < svs; ++k)
            panel->add(k + 1, false, {{50, 50}});
        for (int k : on)
            panel->view.on[static_cast<size_t>(k)] = 1;
        list = {&panel->file, nullptr};
    }
    // The title rows as they should stand: the file name, then each name
    // at its place and in its colour.
    struct placed {
        int x, line;
        std::string text;
        int colour;
    };
    picture title(int top, const std::vector<placed> &names)
    {
        picture want = blank_picture();
        stamp_text(want, 61, top, "day.cmp", 15);
        for (const placed &n : names)
            stamp_text(want, n.x, top + 10 * n.line, n.text.c_str(), n.colour);
        return want;
    }
    gr_canvas cv = gr_make_canvas(dev_framebuffer_sink());
    draw_style style = test_style();
    std::unique_ptr<test_panel> panel;
    std::vector<plot_file *> list;
};

// 320 columns, 12 SVs: after "day.cmp" (to column 127) five names fit on the
// first line and six on each other one, so the title takes 3 lines; the
// plot area's top moves down by 2 lines of 10 rows and its bottom stays.
TEST_F(Legend, NamesInTheirTracesColoursOnLinesTakenFromThePlotArea)
{
    make(19, 12, {0, 2, 5});
    draw_all(cv, style, {panel.get()});
    const plot_box without = panel->view.screen_box;
    EXPECT_EQ(panel->view.title_lines, 0);
    style.legend = true;
    draw_all(cv, style, {panel.get()});
    const plot_box &s = panel->view.screen_box;
    EXPECT_EQ(panel->view.title_lines, 3);
    EXPECT_EQ(s.y_low, without.y_low + 20);
    EXPECT_EQ(s.y_high, without.y_high);
    EXPECT_EQ(s.x_low, 61.0f);
    // The traces that are on take the colour cycle's first three entries.
    const picture got = screen_now(); // (stamping the text clears the screen)
    const picture want = title(3, {{127, 0, "SV01", style.trace_colours[0]},
                                   {167, 0, "SV03", style.trace_colours[1]},
                                   {207, 0, "SV06", style.trace_colours[2]}});
    EXPECT_TRUE(same_picture(got, want, 0, 30));
}

TEST_F(Legend, MonoNamesEverySvAndDimsThoseThatAreOff)
{
    make(19, 12, {1});
    style.legend = true;
    style.mono = true;
    style.dim_colour = 8;
    draw_all(cv, style, {panel.get()});
    const picture got = screen_now();
    std::vector<placed> names;
    for (int k = 0; k < 12; ++k) {
        char text[8];
        std::snprintf(text, sizeof text, "SV%02d", k + 1);
        // Five names on the first line from column 127, six on the next ones
        // from column 61.
        const int line = k < 5 ? 0 : (k < 11 ? 1 : 2);
        const int x = line == 0 ? 127 + 40 * k : 61 + 40 * ((k - 5) % 6);
        names.push_back({x, line, text, k == 1 ? style.fg_colour : 8});
    }
    EXPECT_TRUE(same_picture(got, title(3, names), 0, 30));
}

TEST_F(Legend, LabelsNameTheSvsWithOrWithoutTheLegend)
{
    make(18, 3, {0, 1, 2});
    std::snprintf(panel->traces[0].label, SV_LABEL_MAX, "G05");
    std::snprintf(panel->traces[1].label, SV_LABEL_MAX, "R05");
    draw_all(cv, style, {panel.get()});
    const picture got_plain = screen_now();
    picture plain = blank_picture();
    stamp_text(plain, 61, 3, "day.cmp", 15);
    stamp_text(plain, 127, 3, "G05 R05 SV03 ", 15);
    EXPECT_TRUE(same_picture(got_plain, plain, 0, 11));

    style.legend = true;
    draw_all(cv, style, {panel.get()});
    const picture got = screen_now();
    const picture want = title(3, {{127, 0, "G05", style.trace_colours[0]},
                                   {159, 0, "R05", style.trace_colours[1]},
                                   {191, 0, "SV03", style.trace_colours[2]}});
    EXPECT_TRUE(same_picture(got, want, 0, 11));
}

// A redraw of one panel after the SVs change clears every line of its
// title and writes the new one, as a whole picture would.
TEST_F(Legend, ClearPanelThenTitleRedrawsAWrappedTitle)
{
    make(19, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    style.legend = true;
    draw_all(cv, style, {panel.get()});
    for (int k = 0; k < 12; ++k)
        panel->view.on[static_cast<size_t>(k)] = k == 7;
    plt_clear_panel(cv, style, panel->view);
    plt_title(cv, &panel->file, panel->view, style);
    const picture redrawn = screen_now();
    draw_all(cv, style, {panel.get()});
    EXPECT_TRUE(same_picture(redrawn, screen_now(), 0, 34));
}

// On a screen too small for the names, the title takes at most half of the
// plot area and the names that do not fit are left out.
TEST_F(Legend, AtMostHalfThePlotAreaGoesToTheTitle)
{
    make(19, 80, {});
    style.legend = true;
    style.mono = true;
    draw_all(cv, style, {panel.get()});
    // The plot area of 140 rows gives 70 rows: 7 lines more than the first.
    EXPECT_EQ(panel->view.title_lines, 8);
    EXPECT_EQ(panel->view.screen_box.y_high - panel->view.screen_box.y_low, 70.0f);
    EXPECT_GT(plt_legend_lines(cv, &panel->file, 61, 100), 8);
}

} // namespace
