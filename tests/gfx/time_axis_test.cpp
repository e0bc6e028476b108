// The x axis of a panel with a time base: minor marks at the round times,
// labelled stubs at the major ones, and the title that names their form.
#include "gfx/frame.h"

#include "../scale/scale_fixture.h"
#include "picture.h"
#include "platform/sink.h"
#include "scale/ticks.h"

#include <string>
#include <vector>

namespace
{

class TimeAxis : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dev_use_window(0);
        ASSERT_NE(dev_set_video_mode(18), 0);
    }
    void TearDown() override
    {
        dev_set_video_mode(DEV_DEFAULT_MODE);
    }
    void segment(float x0, float y0, float x1, float y1)
    {
        gr_moveto(cv, x0, y0);
        gr_lineto(cv, x1, y1);
    }
    gr_canvas cv = gr_make_canvas(dev_framebuffer_sink());
};

// Epochs 0 to 2000 on columns 100 to 500 (5 epochs a column), 30 s apart
// from the start time: 2000 epochs are 16 h 40 min.
struct time_panel : test_file {
    time_panel(double start_s)
    {
        set_box(0.0f, 2000.0f, -12.3f, 7.7f);
        plt_axis_ticks(&view, TICKS_X);
        plt_axis_ticks(&view, TICKS_Y);
        view.screen_box = plot_box{500.0f, 100.0f, 350.0f, 50.0f};
        file.first_epoch = 0.0f;
        file.time_start_s = start_s;
        file.time_interval_s = 30.0;
    }
};

TEST_F(TimeAxis, RoundTimesMarkedAndLabelledUnderThePanel)
{
    struct tcase {
        const char *name;
        double start_s;
        int first_minor_col; // column of the first minor mark
        int first_label;     // hours of the first label
    };
    // From 06:00 every half hour is a mark (12 columns apart) and every two
    // hours a label; from 06:10 the first mark is at 06:30, 40 epochs (8
    // columns) in, and the first label at 08:00.
    const tcase cases[] = {{"from 06:00", 6 * 3600.0, 100, 6},
                           {"from 06:10", 6 * 3600.0 + 600, 108, 8}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        time_panel p(c.start_s);
        clear_screen();
        gr_set_color(cv, 15);
        plt_axis_labels(cv, &p.file, p.view);
        const picture got = screen_now();

        clear_screen();
        gr_set_color(cv, 15);
        const plot_box &s = p.view.screen_box;
        segment(s.x_high, s.y_high, s.x_high, s.y_low);
        segment(s.x_low, s.y_high, s.x_high, s.y_high);
        const double offset_s = c.start_s - 6 * 3600.0; // 0 or 600
        int hour = c.first_label;
        for (int col = c.first_minor_col; col <= 500; col += 12) {
            segment(col, 350, col, 340);
            // Half hours since 06:00 at this column.
            const int half_hours = static_cast<int>(((col - 100) * 5 * 30 + offset_s) / 1800);
            if (half_hours % 4 == 0) {
                segment(col, 350, col, 352);
                char label[8];
                std::snprintf(label, sizeof label, "%02d:00", hour);
                gr_text(cv, col - 20, 353, label);
                hour += 2;
            }
        }
        gr_text(cv, 300 - 48, 366, "TIME [hh:mm]");
        const picture want = screen_now();
        // Below the plot area, from the left edge to the right of the screen.
        picture got_band = got, want_band = want;
        for (int y = 0; y < got.h; ++y)
            for (int x = 0; x < got.w; ++x)
                if (y < 349 || x < 101) {
                    got_band.set(x, y, 0);
                    want_band.set(x, y, 0);
                }
        EXPECT_TRUE(same_picture(got_band, want_band));
    }
}

TEST_F(TimeAxis, WithoutATimeBaseTheAxisIsInEpochs)
{
    time_panel timed(0);
    time_panel plain(0);
    plain.file.time_interval_s = 0.0;
    clear_screen();
    plt_axis_labels(cv, &plain.file, plain.view);
    const picture epochs = screen_now();
    clear_screen();
    plt_axis_labels(cv, &timed.file, timed.view);
    EXPECT_FALSE(same_picture(screen_now(), epochs)); // the time axis differs
    // and the plain one is the descriptor's: its title names epochs.
    clear_screen();
    picture title = blank_picture();
    stamp_text(title, 300 - 52, 366, "TIME [epochs]", 15);
    picture band = epochs;
    for (int y = 0; y < band.h; ++y)
        for (int x = 0; x < band.w; ++x)
            if (y < 366 || y > 373)
                band.set(x, y, 0);
    EXPECT_TRUE(same_picture(band, title));
}

// The texts a drawing writes, where it writes them, and their widths: the
// framebuffer sink's calls, with the moves and texts noted on the way.
struct text_spy {
    struct text {
        int x, y, w;
        std::string s;
    };
    std::vector<text> texts;
    int x = 0, y = 0;
    dev_sink sink;

    text_spy() : sink(*dev_framebuffer_sink())
    {
        sink.self = this;
        sink.width = [](void *) {
            return dev_framebuffer_sink()->width(dev_framebuffer_sink()->self);
        };
        sink.height = [](void *) {
            return dev_framebuffer_sink()->height(dev_framebuffer_sink()->self);
        };
        sink.set_color = [](void *, int c) {
            return dev_framebuffer_sink()->set_color(dev_framebuffer_sink()->self, c);
        };
        sink.get_color = [](void *) {
            return dev_framebuffer_sink()->get_color(dev_framebuffer_sink()->self);
        };
        sink.set_bkcolor = [](void *, uint32_t c) {
            return dev_framebuffer_sink()->set_bkcolor(dev_framebuffer_sink()->self, c);
        };
        sink.moveto = [](void *self, int16_t px, int16_t py) {
            auto &spy = *static_cast<text_spy *>(self);
            spy.x = px;
            spy.y = py;
            dev_framebuffer_sink()->moveto(dev_framebuffer_sink()->self, px, py);
        };
        sink.lineto = [](void *, int16_t px, int16_t py) {
            dev_framebuffer_sink()->lineto(dev_framebuffer_sink()->self, px, py);
        };
        sink.fill_rect = [](void *, int x0, int y0, int x1, int y1) {
            dev_framebuffer_sink()->fill_rect(dev_framebuffer_sink()->self, x0, y0, x1, y1);
        };
        sink.fill_polygon = [](void *, int n, const dev_point *pts) {
            dev_framebuffer_sink()->fill_polygon(dev_framebuffer_sink()->self, n, pts);
        };
        sink.outtext = [](void *self, const char *t) {
            auto &spy = *static_cast<text_spy *>(self);
            const int w = dev_framebuffer_sink()->text_extent(dev_framebuffer_sink()->self, t);
            spy.texts.push_back({spy.x, spy.y, w, t});
            dev_framebuffer_sink()->outtext(dev_framebuffer_sink()->self, t);
        };
        sink.text_extent = [](void *, const char *t) {
            return dev_framebuffer_sink()->text_extent(dev_framebuffer_sink()->self, t);
        };
        sink.font_height = [](void *) {
            return dev_framebuffer_sink()->font_height(dev_framebuffer_sink()->self);
        };
    }
};

// However long the file and short its interval, the labels of the time axis
// stand apart: the step grows until they fit (with --interval 1, 210 days
// of epochs once gave "20+00:0040+00:00"), and there are labels still.
TEST_F(TimeAxis, LabelsNeverRunIntoEachOther)
{
    struct tcase {
        double days;
        double interval_s;
        float left, right; // the plot area's columns
    };
    const tcase cases[] = {{210, 1, 60, 629},   {210, 1, 100, 300}, {400, 30, 60, 629},
                           {9999, 30, 60, 629}, {0.04, 1, 60, 629}, {7, 1, 300, 340},
                           {1, 0.1, 60, 629},   {30, 1, 60, 200},   {2, 1, 60, 629}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.days << " days of " << c.interval_s << " s on "
                                        << c.left << " .. " << c.right);
        time_panel p(0.0);
        p.view.data_box.x_low = 0.0f;
        p.view.data_box.x_high = static_cast<float>(c.days * 86400.0 / c.interval_s);
        p.file.time_interval_s = c.interval_s;
        p.view.screen_box = plot_box{c.right, c.left, 350.0f, 50.0f};
        text_spy spy;
        gr_canvas spied = gr_make_canvas(&spy.sink);
        clear_screen();
        plt_axis_labels(spied, &p.file, p.view);
        std::vector<text_spy::text> labels;
        for (const auto &t : spy.texts)
            if (t.y == 353)
                labels.push_back(t);
        ASSERT_FALSE(labels.empty());
        for (size_t k = 1; k < labels.size(); ++k)
            EXPECT_GE(labels[k].x, labels[k - 1].x + labels[k - 1].w + 2)
                << labels[k - 1].s << " then " << labels[k].s;
    }
}

} // namespace
