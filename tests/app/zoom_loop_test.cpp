// Zoom and pan keys in the command loop: what the screen shows after a key
// sequence, against other sequences that must show the same, and where a
// trace lands in a zoomed window.
#include "app/zoom_view.h"
#include "dump_pages.h"
#include "platform/device.h"
#include "plot_fixture.h"
#include "scale/time_ticks.h"
#include "session_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// SV 3 is 0 for the first 250 records and 10 after; SV 7, off at the start,
// swings from -10 to 20 and so widens the whole-file range.
double step_value(int sv, int record)
{
    if (sv == 0)
        return record < 250 ? 0.0 : 10.0;
    return 5.0 + 15.0 * std::sin(record * 0.05);
}

// The bytes of the data box and axes a view shows, and of ranges as given.
std::string shown_bytes(const panel_ranges &r)
{
    std::string out(reinterpret_cast<const char *>(&r.data_box), sizeof r.data_box);
    out.append(reinterpret_cast<const char *>(&r.x_axis), sizeof r.x_axis);
    out.append(reinterpret_cast<const char *>(&r.y_axis), sizeof r.y_axis);
    return out;
}
std::string ranges_bytes(const panel_view &view)
{
    return shown_bytes(panel_shown_ranges(view));
}

struct zoom_loop : testing::Test {
    std::string dir = make_temp_dir();
    std::string old_cwd;
    std::unique_ptr<session_run> run;
    plot_list list = nullptr;
    zoom_view *view = nullptr;

    void SetUp() override
    {
        write_file(dir + "/step.cmp", compact_file({3, 7}, 500, step_value));
        char buf[4096];
        old_cwd = getcwd(buf, sizeof buf);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        run.reset();
        EXPECT_EQ(chdir(old_cwd.c_str()), 0);
    }

    // A run of the files (without point squares) and the options, up to the
    // first picture, then the keys.
    std::vector<uint8_t> screen_after(const std::string &keys,
                                      const std::vector<std::string> &files = {"step.cmp"},
                                      const std::vector<std::string> &options = {})
    {
        std::vector<std::string> args = {"-NOSQUARE"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), files.begin(), files.end());
        run.reset();
        run = std::make_unique<session_run>(args);
        list = run->s.list;
        view = &run->s.view;
        EXPECT_FALSE(run->keys(keys));
        return run->pixels();
    }

    // The view of panel k as the session holds it now.
    const panel_view &panel(size_t k) const
    {
        return run->s.views[k];
    }

    void pointer(const std::vector<pointer_event> &events)
    {
        run->pointer(events);
    }

    // The row of the plot area where a long horizontal run of trace pixels
    // (colour 15, at least half the area's width) lies; -1 when none does.
    int long_line_row() const
    {
        const plot_box &s = panel(0).screen_box;
        const int left = static_cast<int>(s.x_low) + 11, right = static_cast<int>(s.x_high) - 1;
        for (int y = static_cast<int>(s.y_low) + 1; y < static_cast<int>(s.y_high); ++y) {
            int run = 0;
            for (int x = left; x < right; ++x)
                run += dev_pixels()[y * 640 + x] == 15;
            if (run > (right - left) / 2)
                return y;
        }
        return -1;
    }
};

TEST_F(zoom_loop, SequencesThatShowTheSameScreen)
{
    struct {
        const char *keys;
        const char *same_as;
        bool equal;
    } cases[] = {
        // Back to the whole file: the loaded picture, pixel for pixel.
        {"+-", "", true},
        {"+0", "", true},
        {"++{Home}", "", true},
        // Nothing is zoomed: the zoom keys leave the screen alone.
        {"-<>,.0{Home}Y", "", true},
        {"+><", "+", true},
        {"+.,", "+", true},
        {"+=-", "+", true},
        {"+YY", "+", true},
        // Selection and marks on the zoomed picture.
        {"+N", "N+", true},
        {"+A", "A+", true},
        {"+M", "M+", true},
        {"+NP", "+", true},
        {"+", "", false},
        {"++", "+", false},
        {"+>", "+", false},
        {"+Y", "+", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " against " + c.same_as);
        const std::vector<uint8_t> a = screen_after(c.keys);
        const std::vector<uint8_t> b = screen_after(c.same_as);
        if (c.equal)
            EXPECT_EQ(screen_difference(a, b, 640), "");
        else
            EXPECT_NE(a, b);
    }
}

TEST_F(zoom_loop, WindowTicksAndDistanceRangeFollowTheZoom)
{
    screen_after("");
    const plot_box whole = panel(0).data_box;
    EXPECT_EQ(whole.x_low, 2.0f); // the first record's epoch is its count
    EXPECT_EQ(whole.x_high, 501.0f);
    EXPECT_FALSE(view->zoomed);

    screen_after("+");
    EXPECT_TRUE(view->zoomed);
    EXPECT_EQ(panel(0).data_box.x_low, 126.75f);
    EXPECT_EQ(panel(0).data_box.x_high, 376.25f);
    // The time ticks follow the tick rules over the shown epochs.
    EXPECT_EQ(panel(0).x_axis.major_step, 50.0f);
    EXPECT_EQ(panel(0).x_axis.major_start, 150.0f);
    EXPECT_EQ(panel(0).x_axis.major_end, 350.0f);
    EXPECT_EQ(zoom_view_title(*view), "svplot - step.cmp - 127-376");

    // Later half: only SV 3's tens are shown, so the range closes round them
    // and the trace runs along the middle of the plot area.
    screen_after("+>");
    EXPECT_EQ(panel(0).data_box.x_low, 251.5f);
    EXPECT_EQ(panel(0).data_box.x_high, 501.0f);
    EXPECT_EQ(panel(0).data_box.y_low, 9.5f);
    EXPECT_EQ(panel(0).data_box.y_high, 10.5f);
    const plot_box s = panel(0).screen_box;
    EXPECT_NEAR(long_line_row(), (s.y_low + s.y_high) / 2, 1);

    // Y: the whole file's range again, -10 to 20 from the SV that is off.
    screen_after("+>Y");
    EXPECT_EQ(panel(0).data_box.y_low, whole.y_low);
    EXPECT_EQ(panel(0).data_box.y_high, whole.y_high);
    const float row =
        s.y_high - (10.0f - whole.y_low) / (whole.y_high - whole.y_low) * (s.y_high - s.y_low);
    EXPECT_NEAR(long_line_row(), row, 1);
}

// Zoom, pans (keys, wheel and drag), key Y and the selection write the
// panels' views and nothing else: the loaded series keep every byte through
// the product's own command loop, and zoomed out again each view shows the
// whole ranges it started with.
TEST_F(zoom_loop, ZoomWritesTheViewsNeverTheLoadedSeries)
{
    screen_after("", {"step.cmp", "step.cmp"}, {"-YTOGETHER"});
    const std::string loaded = series_bytes(list);
    ASSERT_FALSE(loaded.empty());
    const std::string whole_ranges[] = {ranges_bytes(panel(0)), ranges_bytes(panel(1))};
    const struct {
        const char *keys;
        std::vector<pointer_event> pointer;
        bool zoomed;
    } steps[] = {
        {"+", {}, true},
        {"++>", {}, true},
        {"<Y", {}, true},
        {"NY", {}, true},
        {"", {pointer_event{pointer_kind::wheel, 300, 200, 0, 0, 1, false}}, true},
        {"",
         {pointer_event{pointer_kind::pan_drag, 350, 200, 400, 200, 0, true},
          pointer_event{pointer_kind::pan_drag, 300, 200, 400, 200, 0, false}},
         true},
        {"-", {}, true},
        {"0", {}, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(std::string("after '") + step.keys + "'");
        EXPECT_FALSE(run->keys(step.keys));
        if (!step.pointer.empty())
            pointer(step.pointer);
        EXPECT_EQ(view->zoomed, step.zoomed);
        EXPECT_TRUE(series_bytes(list) == loaded) << "the loaded series changed";
        if (step.zoomed) {
            EXPECT_NE(ranges_bytes(panel(0)), whole_ranges[0]);
        }
    }
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(ranges_bytes(panel(k)), whole_ranges[k]) << "panel " << k;
        EXPECT_EQ(ranges_bytes(panel(k)), shown_bytes(panel(k).whole)) << "panel " << k;
    }
}

// A drag's every move is measured from where it began: the window after two
// moves is the window after the last move alone, however the moves rounded.
TEST_F(zoom_loop, PanDragFollowsTheWholeDrag)
{
    auto drag = [&](const char *keys, std::vector<int> moves) {
        screen_after(keys);
        std::vector<pointer_event> events;
        const int x0 = 400, y = 200;
        for (size_t k = 0; k < moves.size(); ++k)
            events.push_back(pointer_event{pointer_kind::pan_drag, moves[k], y, x0, y, 0, k == 0});
        pointer(events);
        return run->pixels();
    };
    const std::vector<uint8_t> one = drag("++", {333});
    const time_window after_one = view->window;
    const std::vector<uint8_t> three = drag("++", {391, 350, 333});
    EXPECT_EQ(view->window.low, after_one.low);
    EXPECT_EQ(view->window.high, after_one.high);
    EXPECT_EQ(screen_difference(one, three, 640), "");
    // Dragged to the left, later epochs come into view, by the columns moved.
    screen_after("++");
    const double span = static_cast<double>(view->window.high) - view->window.low;
    const double columns = panel(0).screen_box.x_high - panel(0).screen_box.x_low;
    const float expected = static_cast<float>(view->window.low + 67 * span / columns);
    drag("++", {333});
    EXPECT_FLOAT_EQ(view->window.low, expected);
    // Not zoomed: a drag changes nothing.
    EXPECT_EQ(screen_difference(drag("", {100}), screen_after(""), 640), "");
}

// The readout follows the cursor into the title and is gone when the cursor
// leaves the window or the plot areas.
TEST_F(zoom_loop, ReadoutFollowsTheCursor)
{
    screen_after("+>");
    const plot_box s = panel(0).screen_box;
    const int mid_x = static_cast<int>((s.x_low + s.x_high) / 2);
    const int mid_y = static_cast<int>((s.y_low + s.y_high) / 2);
    auto feed = [&](std::vector<pointer_event> events) {
        pointer(events);
        return zoom_view_title(*view);
    };
    const std::string zoomed = "svplot - step.cmp - 252-501";
    // SV 3 runs along the middle at 10 m from epoch 252 on.
    const std::string on_trace = feed({{pointer_kind::motion, mid_x, mid_y, 0, 0, 0, false}});
    EXPECT_EQ(on_trace.substr(0, zoomed.size() + 18), zoomed + " - SV03 epoch 376 ") << on_trace;
    EXPECT_EQ(on_trace.substr(on_trace.size() - 5), " 10 m");
    EXPECT_EQ(feed({{pointer_kind::leave, mid_x, mid_y, 0, 0, 0, false}}), zoomed);
    feed({{pointer_kind::motion, mid_x, mid_y, 0, 0, 0, false}});
    EXPECT_EQ(feed({{pointer_kind::motion, 2, 2, 0, 0, 0, false}}), zoomed) << "off the panel";
    // Back to the whole file with the cursor on the panel: the readout stays.
    feed({{pointer_kind::motion, mid_x, mid_y, 0, 0, 0, false}});
    const std::string whole = feed({{pointer_kind::double_click, mid_x, mid_y, 0, 0, 0, false}});
    EXPECT_EQ(whole.substr(0, 25), "svplot - step.cmp - SV03 ") << whole;
}

// With a time axis the window is one of times: panels whose epochs begin
// elsewhere show the same times, and the title gives the times.
TEST_F(zoom_loop, TimeAxisPanelsShowTheSameTimes)
{
    write_file(dir + "/later.cmp", compact_file({3, 7, 9, 11}, 400, step_value));
    // The first epoch of each file at 10:00:00.
    const std::vector<std::string> times = {"--interval", "30", "--start", "10:00"};
    screen_after("+", {"step.cmp", "later.cmp"}, times);
    ASSERT_TRUE(view->zoomed);
    const plot_box &a = panel(0).data_box, &b = panel(1).data_box;
    const time_base ta = plt_time_base(list[0]), tb = plt_time_base(list[1]);
    EXPECT_EQ(list[0]->first_epoch, 2.0f);
    EXPECT_EQ(list[1]->first_epoch, 4.0f);
    EXPECT_DOUBLE_EQ(time_of_epoch(ta, a.x_low), time_of_epoch(tb, b.x_low));
    EXPECT_DOUBLE_EQ(time_of_epoch(ta, a.x_high), time_of_epoch(tb, b.x_high));
    EXPECT_NE(a.x_low, b.x_low);
    // Epochs 126.75 to 376.25 of the first panel: 124.75 and 374.25 epochs of
    // 30 s after 10:00:00, 11:02:22.5 and 13:07:07.5, to the nearest second.
    EXPECT_EQ(zoom_view_title(*view), "svplot - step.cmp later.cmp - 11:02:23-13:07:08");
    // Whole again: each panel as loaded.
    screen_after("+0", {"step.cmp", "later.cmp"}, times);
    EXPECT_FALSE(view->zoomed);
    EXPECT_EQ(panel(1).data_box.x_low, panel(1).whole.data_box.x_low);
}

TEST_F(zoom_loop, ZoomStopsAtFourEpochs)
{
    screen_after("++++++++++++++++++++");
    EXPECT_FLOAT_EQ(panel(0).data_box.x_high - panel(0).data_box.x_low, 4.0f);
    EXPECT_EQ(zoom_view_title(*view), "svplot - step.cmp - 249.5-253.5");
    // The step at epoch 252 shows as a rise across the window.
    EXPECT_EQ(panel(0).data_box.y_low, 0.0f);
    EXPECT_EQ(panel(0).data_box.y_high, 10.0f);
}

// A COMPACT3 file of SVs G03 and G07 over `records` records 30 s apart from
// 00:00:00 GPS time.
std::string compact3_day(int records)
{
    std::string text = "COMPACT3\nGPS_START_TIME 2013  5 16  0  0  0.0000\n";
    for (int r = 0; r < records; ++r) {
        char line[96];
        std::snprintf(line, sizeof line, "%.4f %s\n%.3f %.3f\n", r * 30.0,
                      r == 0 ? "2 G03 G07" : "-1", step_value(0, r), step_value(1, r));
        text += line;
    }
    return text;
}

// Where a panel's window lies in its whole data: the fractions of its ends.
void expect_part(const panel_view &panel, double from, double to)
{
    const plot_box &whole = panel.whole.data_box;
    const double span = static_cast<double>(whole.x_high) - whole.x_low;
    EXPECT_NEAR((panel.data_box.x_low - whole.x_low) / span, from, 1e-4);
    EXPECT_NEAR((panel.data_box.x_high - whole.x_low) / span, to, 1e-4);
}

// A COMPACT panel (epochs) beside a COMPACT3 panel (GPS time): the window's
// times go to the timed panel, its epochs to the other, and each zoom step
// moves both by the same part of their data, whichever file comes first.
TEST_F(zoom_loop, EpochAndGpsTimePanelsEachZoomInTheirOwnUnits)
{
    write_file(dir + "/day.m12", compact3_day(500)); // 00:00:00 to 04:09:30
    struct window_case {
        std::vector<std::string> files;
        std::vector<std::string> options;
        std::string keys;
        double from, to; // the part of the data each panel shows
    };
    const double hour = 3600.0 / (499 * 30.0);
    const double epochs = 1.0 / 499.0; // step.cmp: epochs 2 to 501
    const std::vector<window_case> cases = {
        {{"day.m12", "step.cmp"}, {"--from", "01:00", "--to", "02:00"}, "", hour, 2 * hour},
        {{"step.cmp", "day.m12"}, {"--from", "01:00", "--to", "02:00"}, "", hour, 2 * hour},
        {{"step.cmp", "day.m12"}, {"--from", "102", "--to", "202"}, "", 100 * epochs, 200 * epochs},
        {{"day.m12", "step.cmp"}, {"--from", "102", "--to", "202"}, "", 100 * epochs, 200 * epochs},
        {{"day.m12", "step.cmp"}, {}, "+", 0.25, 0.75},
        {{"step.cmp", "day.m12"}, {}, "+>", 0.5, 1.0},
    };
    for (const window_case &c : cases) {
        SCOPED_TRACE(c.files[0] + " " + c.keys + (c.options.empty() ? "" : c.options[1]));
        screen_after(c.keys, c.files, c.options);
        ASSERT_TRUE(view->zoomed);
        EXPECT_EQ(run->out.find("--FROM"), std::string::npos) << run->out;
        EXPECT_EQ(run->out.find("--TO"), std::string::npos) << run->out;
        for (size_t k = 0; k < 2; ++k)
            expect_part(panel(k), c.from, c.to);
    }
    // The timed panel shows the times asked for, on the GPS clock.
    screen_after("", {"step.cmp", "day.m12"}, {"--from", "01:00", "--to", "02:00"});
    const time_base gps = plt_time_base(list[1]);
    EXPECT_NEAR(time_of_epoch(gps, panel(1).data_box.x_low), 3600.0, 0.01);
    EXPECT_NEAR(time_of_epoch(gps, panel(1).data_box.x_high), 7200.0, 0.01);
}

} // namespace
