// The whole screen: panel layout for any number of files, status line,
// titles and the clearing of one panel for a redraw.
#include "gfx/layout.h"

#include "picture.h"

#include <cstdio>
#include <memory>

namespace
{

void set_axis(axis_units &axis, const char *title, const char *unit, const char *format)
{
    axis = {};
    std::snprintf(axis.title, sizeof axis.title, "%s", title);
    std::snprintf(axis.units[0].name, sizeof axis.units[0].name, "%s", unit);
    axis.units[0].factor = 1;
    std::snprintf(axis.units[1].name, sizeof axis.units[1].name, "last");
    std::snprintf(axis.label_format, sizeof axis.label_format, "%s", format);
    axis.minor_start = 0;
    axis.minor_end = 100;
    axis.minor_step = 10;
    axis.major_start = 0;
    axis.major_end = 100;
    axis.major_step = 50;
}

// A file with data 0 to 100 on both axes, y labels printed with y_format.
std::unique_ptr<test_panel> make_file(const char *name, const char *y_format = "%5.1f")
{
    auto p = std::make_unique<test_panel>(plot_box{}, plot_box{100, 0, 100, 0});
    std::snprintf(p->file.file_name, sizeof p->file.file_name, "%s", name);
    set_axis(p->view.x_axis, "TIME", "epochs", "%5.0f");
    set_axis(p->view.y_axis, "DISTANCE", "m", y_format);
    return p;
}

class Layout : public ::testing::Test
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
    void open(int mode)
    {
        ASSERT_NE(dev_set_video_mode(mode), 0);
        gr_set_color(cv, 15);
    }
    // n files, each with its first SV on and one point in the middle.
    void make_files(int n)
    {
        panels.clear();
        list.clear();
        for (int i = 0; i < n; ++i) {
            panels.push_back(make_file("f.dat"));
            panels.back()->add(1, true, {{50, 50}});
            list.push_back(&panels.back()->file);
        }
        list.push_back(nullptr);
    }
    std::vector<test_plot *> plots() const
    {
        std::vector<test_plot *> out;
        for (const auto &p : panels)
            out.push_back(p.get());
        return out;
    }
    gr_canvas cv = gr_make_canvas(dev_framebuffer_sink());
    draw_style style = test_style();
    std::vector<std::unique_ptr<test_panel>> panels;
    std::vector<plot_file *> list;
};

TEST_F(Layout, PanelsShareTheHeight)
{
    struct tcase {
        int mode, files, width, plot_height;
    };
    // With the 8-pixel font: status line and title strips of 16 rows, 29 rows
    // below each plot area.
    const tcase cases[] = {
        {18, 1, 640, 420}, {18, 2, 640, 186}, {18, 3, 640, 108}, {18, 10, 640, 0},
        {18, 11, 640, -4}, {19, 1, 320, 140}, {19, 4, 320, 0},   {19, 5, 320, -9},
        {4, 5, 320, -9},   {11, 1, 720, 290}, {16, 2, 640, 121},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", " << c.files << " files");
        open(c.mode);
        make_files(c.files);
        draw_all(cv, style, plots());
        for (int i = 0; i < c.files; ++i) {
            const plot_box &s = panels[i]->view.screen_box;
            const float top = 16.0f + i * (c.plot_height + 45.0f);
            EXPECT_EQ(s.x_low, 61.0f) << "file " << i; // 5 label characters + 21
            EXPECT_EQ(s.x_high, c.width - 11.0f) << "file " << i;
            EXPECT_EQ(s.y_low, top) << "file " << i;
            EXPECT_EQ(s.y_high, top + c.plot_height) << "file " << i;
        }
        EXPECT_EQ(gr_get_color(cv), 15);
    }
}

TEST_F(Layout, LeftMarginFollowsTheWidestLabelOfAllFiles)
{
    open(18);
    auto narrow = make_file("a.dat", "%4.0f");
    auto wide = make_file("b.dat", "%8.2f");
    auto middle = make_file("c.dat", "%6.1f");
    draw_all(cv, style, {narrow.get(), wide.get(), middle.get()});
    for (const test_panel *f : {narrow.get(), wide.get(), middle.get()})
        EXPECT_EQ(f->view.screen_box.x_low, 8 * 8 + 21.0f);
}

TEST_F(Layout, ScreenPicture)
{
    open(18);
    make_files(1);
    test_panel &p = *panels[0];
    p.traces.clear();
    p.xs.clear();
    p.ys.clear();
    p.marks.clear();
    p.view.on.clear();
    p.add(3, true, {{50, 50}});
    p.add(7, false, {{50, 60}});
    p.add(14, true, {{25, 50}});
    draw_all(cv, style, plots());
    const picture got = screen_now();

    // Plot area: columns 61 to 629, rows 16 to 436; frame in the foreground.
    for (int x = 61; x <= 629; ++x) {
        ASSERT_EQ(got.at(x, 16), 15) << x;
        ASSERT_EQ(got.at(x, 436), 15) << x;
    }
    for (int y = 16; y <= 436; ++y) {
        ASSERT_EQ(got.at(61, y), 15) << y;
        ASSERT_EQ(got.at(629, y), 15) << y;
    }
    // Traces: SV03 white, SV14 blue, at columns 61 + 5.68 x, row 436 - 4.2 y.
    EXPECT_EQ(got.at(345, 226), 15);
    EXPECT_EQ(got.at(203, 226), 1);
    EXPECT_EQ(got.at(345, 184), 0);

    // Status line at column 2, rows 469 to 476; nothing else below row 466.
    picture want = blank_picture();
    stamp_text(want, 2, 469,
               "VER 12/11/97: (N)ext (P)rev (F)irst (L)ast (A)ll (M)arks (D)ump PS (Q)uit", 15);
    // Title 13 rows above the plot area: the name, then the SV list.
    stamp_text(want, 61, 3, "f.dat", 15);
    stamp_text(want, 61 + 50, 3, "SV03 SV14 ", 15);
    // Rows 0 to 11 hold the title alone (the top y label reaches up to row 12).
    EXPECT_TRUE(same_picture(got, want, 0, 11));
    EXPECT_TRUE(same_picture(got, want, 460, 479));
}

TEST_F(Layout, StatusLineAtTheBottomLeft)
{
    for (int mode : {18, 19, 11, 4}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        open(mode);
        make_files(1);
        draw_all(cv, style, plots());
        const picture got = screen_now();
        // Two pixels from the left, its 8 rows ending 3 rows above the bottom;
        // clipped on the right of a 320-pixel screen.
        picture want = blank_picture();
        const int y = got.h - 11;
        stamp_text(want, 2, y,
                   "VER 12/11/97: (N)ext (P)rev (F)irst (L)ast (A)ll (M)arks (D)ump PS (Q)uit", 15);
        EXPECT_TRUE(same_picture(got, want, y - 8, got.h - 1));
    }
}

// The title of the first panel as it stands on the screen, rows 3 to 10.
picture title_picture(int left, const char *name, const char *svs)
{
    picture want = blank_picture();
    stamp_text(want, left, 3, name, 15);
    stamp_text(want, left + 8 * int(std::strlen(name)) + 10, 3, svs, 15);
    return want;
}

TEST_F(Layout, Titles)
{
    struct tcase {
        const char *name;
        const char *path; // null: the name is whole
        std::vector<int> on;
        const char *shown_name;
        const char *svs;
    };
    const tcase cases[] = {
        {"a.dat", nullptr, {0, 2}, "a.dat", "SV01 SV03 "},
        {"a.dat", nullptr, {}, "a.dat", "NO SVS ON"},
        {"cut.dat", "some/longer/path/cut.dat", {1}, "some/longer/path/cut.dat", "SV02 "},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.svs);
        open(18);
        auto f = make_file(c.name);
        f->file.path = c.path;
        for (int k = 0; k < 3; ++k)
            f->add(k + 1, false, {{10, 10}});
        for (int k : c.on)
            f->view.on[k] = 1;
        draw_all(cv, style, {f.get()});
        const picture got = screen_now();
        EXPECT_TRUE(same_picture(got, title_picture(61, c.shown_name, c.svs), 0, 11));
    }
}

TEST_F(Layout, LongSvListsStayInTheTitleBuffer)
{
    open(18);
    struct tcase {
        int traces;
        int first_sv;
    };
    // 300 entries of 5 characters, then entries of 14 characters each.
    const tcase cases[] = {{300, 1}, {300, 2000000000}, {199, 1}, {200, 1}, {3, -2147483647 - 1}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.first_sv);
        auto f = make_file("x");
        std::string svs;
        for (int k = 0; k < c.traces; ++k) {
            f->add(c.first_sv + k, true, {});
            char entry[32];
            std::snprintf(entry, sizeof entry, "SV%2.2d ", c.first_sv + k);
            svs += entry;
        }
        draw_all(cv, style, {f.get()});
        // The screen shows the beginning of the list.
        svs.resize(std::min<size_t>(svs.size(), 80));
        const picture got = screen_now();
        EXPECT_TRUE(same_picture(got, title_picture(61, "x", svs.c_str()), 0, 11));
    }
}

TEST_F(Layout, ClearPanelThenTitleLeavesOneTitle)
{
    open(18);
    make_files(2);
    panels[1]->add(12, false, {{60, 60}});
    draw_all(cv, style, plots());
    const picture before = screen_now();

    panels[1]->view.on[0] = 0;
    panels[1]->view.on[1] = 1;
    gr_set_color(cv, 6);
    plt_clear_panel(cv, style, panels[1]->view);
    EXPECT_EQ(gr_get_color(cv), 6);
    EXPECT_EQ(dev_get_color(), 6);
    gr_set_color(cv, 15);
    plt_title(cv, &panels[1]->file, panels[1]->view);
    const picture got = screen_now();

    // Second panel: plot area rows 247 to 433, title strip rows 234 to 242.
    picture want = before;
    for (int y = 234; y <= 242; ++y)
        want.hline(61, 639, y, 0);
    for (int y = 247; y <= 433; ++y)
        want.hline(61, 629, y, 0);
    picture title = blank_picture();
    stamp_text(title, 61, 234, "f.dat", 15);
    stamp_text(title, 61 + 50, 234, "SV12 ", 15);
    for (size_t i = 0; i < title.px.size(); ++i)
        if (title.px[i])
            want.px[i] = title.px[i];
    EXPECT_TRUE(same_picture(got, want));
}

} // namespace
