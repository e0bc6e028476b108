// The x axis of a panel with a time base: minor marks at the round times,
// labelled stubs at the major ones, and the title that names their form.
#include "gfx/frame.h"

#include "../scale/scale_fixture.h"
#include "picture.h"
#include "platform/sink.h"
#include "scale/ticks.h"

#include <string>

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

} // namespace
