// A run through the product's phases (options, load, display, first picture,
// one-shot actions, keys) where opt-in features meet: the zoom with one
// distance range, the shared time range of time-axis files, the legend's
// wrap boundary, the zoom's limit at the end of the data, the readout
// after keys and drags, and a sky plot's session.
#include "app/placement.h"
#include "app/zoom_view.h"
#include "dump_pages.h"
#include "platform/device.h"
#include "scale/time_ticks.h"
#include "session_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// SV 3 rises slowly; SV 7 swings widely; in the second file they swing
// with other sizes, so every file has a distance range of its own.
double small(int sv, int record)
{
    return sv == 0 ? record * 0.01 : 2.0 * std::sin(record * 0.05);
}

double large(int sv, int record)
{
    return sv == 0 ? 40.0 - record * 0.02 : 25.0 * std::cos(record * 0.04);
}

// A file whose first records have no value for any SV ('*', read with
// --gaps): its data begins later than its first epoch.
std::string late_file(int records, int missing)
{
    std::string f = "COMPACT\nLATE\nSVS 3: 7:\n2 1 2\n";
    for (int r = 0; r < records; ++r) {
        if (r > 0)
            f += "-1\n";
        if (r < missing)
            f += "* *\n";
        else
            f += std::to_string(r % 5) + ".5 " + std::to_string(r % 3) + ".25\n";
    }
    return f + "END\n";
}

struct phases : testing::Test {
    std::string dir = make_temp_dir();
    std::string old_cwd;

    void SetUp() override
    {
        write_file(dir + "/small.cmp", compact_file({3, 7}, 300, small));
        write_file(dir + "/large.cmp", compact_file({3, 7}, 500, large));
        char buf[4096];
        old_cwd = getcwd(buf, sizeof buf);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(old_cwd.c_str()), 0);
    }
};

// The load phase gives each panel a view of its own that shows the file's
// first SV, P returning to it; the file itself carries no selection. A
// COMPACT and a COMPACT3 file alike.
TEST_F(phases, EveryPanelStartsOnItsFirstSv)
{
    write_file("a.c3", "COMPACT3\nGPS_START_TIME 2027 1 2 0 0 0.0\n"
                       "0.0 3 G05 R05 E11\n1.5 2.5 3.5\n"
                       "30.0 3 G05 R05 E11\n1.6 2.6 3.6\n");
    session_run run({"small.cmp", "a.c3", "large.cmp"});
    ASSERT_EQ(run.s.views.size(), 3u);
    const std::vector<int32_t> want[] = {{1, 0}, {1, 0, 0}, {1, 0}};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(run.s.views[k].on, want[k]) << "panel " << k;
        EXPECT_EQ(run.s.views[k].p_returns_to, 0) << "panel " << k;
    }
    // -ALL: every SV of every panel on, P returning to the first that was.
    session_run all({"-ALL", "small.cmp", "a.c3"});
    EXPECT_EQ(all.s.views[1].on, (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(all.s.views[1].p_returns_to, 0);
}

// A picture of another size is laid out on views of its own: the screen's
// views keep the boxes the screen was laid out with, so that the readout and
// the drags after the export still find the panels where the screen shows
// them.
TEST_F(phases, PictureOfAnotherSizeLeavesTheScreensViews)
{
    session_run screen_only({"small.cmp"});
    session_run sized({"--size", "1000x800", "--svg", "sized.svg", "small.cmp"});
    ASSERT_NE(read_file("sized.svg").find("1000"), std::string::npos);
    const plot_box &want = screen_only.s.views[0].screen_box, &got = sized.s.views[0].screen_box;
    EXPECT_EQ(got.x_high, want.x_high);
    EXPECT_EQ(got.x_low, want.x_low);
    EXPECT_EQ(got.y_high, want.y_high);
    EXPECT_EQ(got.y_low, want.y_low);
    EXPECT_EQ(want.x_high, 629.0f); // the 640-column screen's plot area
}

// A batch run whose scripted keys leave nothing to read the screen's record
// (no E, no --svg or --pdf; PNG and D read the pixels) draws without it, and
// its screen is the screen of the same keys drawn with the record kept.
TEST_F(phases, ScriptedKeysRecordOnlyWhatAnOutputReads)
{
    struct {
        const char *keys;
        std::vector<std::string> outputs;
        bool recorded;
    } cases[] = {
        {"A+-+>", {}, false},
        {"A++D<", {"--png", "keys.png"}, false},
        {"{Right}+M+", {}, false}, // a scan code is no E
        {"A+E", {}, true},
        {"+e-", {}, true},
        {"A+-", {"--svg", "keys.svg"}, true},
        {"A+-", {"--pdf", "keys.pdf"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        auto run_keys = [&](std::vector<std::string> outputs, bool *recorded) {
            std::vector<std::string> args = {"--keys", c.keys};
            args.insert(args.end(), outputs.begin(), outputs.end());
            args.push_back("small.cmp");
            args.push_back("large.cmp");
            session_run run(args);
            app_phase_scripted_keys(&run.s);
            *recorded = run.s.screen.sink->recorded != nullptr;
            return run.pixels();
        };
        bool recorded = false, kept = false;
        const std::vector<uint8_t> got = run_keys(c.outputs, &recorded);
        EXPECT_EQ(recorded, c.recorded);
        const std::vector<uint8_t> want = run_keys({"--svg", "kept.svg"}, &kept);
        ASSERT_TRUE(kept);
        EXPECT_TRUE(got == want);
    }
}

// -YTOGETHER gives the panels one distance range as loaded, and keeps one
// while zoomed (over the points each window shows), until Y asks for the
// whole files' range again.
TEST_F(phases, OneDistanceRangeStaysOneWhileZoomed)
{
    for (const char *keys : {"", "+", "++>", "+Y", "+N", "+A"}) {
        SCOPED_TRACE(keys);
        session_run together({"-YTOGETHER", "small.cmp", "large.cmp"});
        EXPECT_FALSE(together.keys(keys));
        const plot_box &a = together.s.views[0].data_box, &b = together.s.views[1].data_box;
        EXPECT_EQ(a.y_low, b.y_low);
        EXPECT_EQ(a.y_high, b.y_high);
        // Without the option each panel has its own range.
        session_run apart({"small.cmp", "large.cmp"});
        EXPECT_FALSE(apart.keys(keys));
        EXPECT_NE(apart.s.views[0].data_box.y_high, apart.s.views[1].data_box.y_high);
        // The common range holds both panels' ranges.
        EXPECT_LE(a.y_low, apart.s.views[1].data_box.y_low);
        EXPECT_GE(a.y_high, apart.s.views[1].data_box.y_high);
        EXPECT_LE(a.y_low, apart.s.views[0].data_box.y_low);
        EXPECT_GE(a.y_high, apart.s.views[0].data_box.y_high);
    }
}

// With --interval every panel spans the same times of day: from the earliest
// start to the latest end among the files, whichever file holds each.
TEST_F(phases, TimeAxisFilesShareOneTimeRange)
{
    write_file("late.cmp", late_file(200, 40));
    for (const std::vector<std::string> &files :
         {std::vector<std::string>{"late.cmp", "large.cmp"}, {"large.cmp", "late.cmp"}}) {
        session_run run({"--gaps", "--interval", "30", "--start", "06:00", files[0], files[1]});
        plot_list list = run.s.list;
        const panel_views &views = run.s.views;
        const time_base ta = plt_time_base(list[0]), tb = plt_time_base(list[1]);
        EXPECT_DOUBLE_EQ(time_of_epoch(ta, views[0].data_box.x_low),
                         time_of_epoch(tb, views[1].data_box.x_low));
        EXPECT_DOUBLE_EQ(time_of_epoch(ta, views[0].data_box.x_high),
                         time_of_epoch(tb, views[1].data_box.x_high));
        // large.cmp starts first (06:00, its first epoch) and ends last.
        const int big = files[0] == "large.cmp" ? 0 : 1;
        const time_base tbig = plt_time_base(list[big]);
        EXPECT_DOUBLE_EQ(time_of_epoch(tbig, views[big].data_box.x_low), 6 * 3600.0);
        EXPECT_DOUBLE_EQ(time_of_epoch(tbig, views[big].data_box.x_high),
                         6 * 3600.0 + 30.0 * (views[big].data_box.x_high - list[big]->first_epoch));
        EXPECT_EQ(views[big].data_box.x_high - list[big]->first_epoch, 499.0f);
        // Zoomed and back, the panels still agree.
        EXPECT_FALSE(run.keys("+>0"));
        EXPECT_DOUBLE_EQ(time_of_epoch(ta, views[0].data_box.x_high),
                         time_of_epoch(tb, views[1].data_box.x_high));
    }
}

// A legend title whose last name ends on the screen's last column stays on
// one line; one column less and that name starts a second line.
TEST_F(phases, LegendWrapsAtTheScreenEdge)
{
    std::vector<int> svs;
    for (int k = 1; k <= 13; ++k)
        svs.push_back(k);
    write_file("a.cmp", compact_file(svs, 50, small));
    setenv("SVPLOT_ADAPTER", "native", 1);
    dev_reread_adapter();
    int end = 0;
    {
        session_run probe({"--legend", "-ALL", "--size", "640x480", "a.cmp"});
        ASSERT_EQ(probe.s.views[0].title_lines, 1);
        // The file name, 10 pixels, then each "SVnn" and a space but the last.
        const int left = static_cast<int>(probe.s.views[0].screen_box.x_low);
        end = left + 5 * 8 + 10 + 13 * 5 * 8 - 8;
    }
    struct {
        int width, lines;
    } cases[] = {{end, 1}, {end - 1, 2}, {end + 1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        const std::string size = std::to_string(c.width) + "x480";
        session_run run({"--legend", "-ALL", "--size", size, "a.cmp"});
        EXPECT_EQ(run.s.views[0].title_lines, c.lines);
        // The plot area gives the second line its room.
        session_run plain({"-ALL", "--size", size, "a.cmp"});
        EXPECT_EQ(run.s.views[0].screen_box.y_low - plain.s.views[0].screen_box.y_low,
                  c.lines == 1 ? 0.0f : 10.0f);
    }
    unsetenv("SVPLOT_ADAPTER");
    dev_reread_adapter();
}

// Panning a zoomed window right stops with the window's end on the last
// epoch of the data, the window as wide as before; with two panels that is
// the end of the longer file, whichever panel shows it.
TEST_F(phases, ZoomStopsAtTheEndOfTheData)
{
    const std::string pans(12, '>');
    for (const std::vector<std::string> &files : {std::vector<std::string>{"large.cmp"},
                                                  {"small.cmp", "large.cmp"},
                                                  {"large.cmp", "small.cmp"}}) {
        SCOPED_TRACE(files[0] + " " + files.back());
        session_run run(files);
        EXPECT_FALSE(run.keys("++"));
        const time_window zoomed = run.s.view.window;
        EXPECT_FALSE(run.keys(pans));
        const time_window &w = run.s.view.window;
        EXPECT_TRUE(run.s.view.zoomed);
        EXPECT_EQ(w.high, 501.0f); // large.cmp's 500 records, the first at epoch 2
        EXPECT_FLOAT_EQ(w.high - w.low, zoomed.high - zoomed.low);
        for (int k = 0; run.s.list[k] != nullptr; ++k)
            EXPECT_EQ(run.s.views[k].data_box.x_high, 501.0f) << "panel " << k;
        // Back to the start the same way.
        EXPECT_FALSE(run.keys(std::string(12, '<')));
        EXPECT_EQ(w.low, 2.0f);
    }
}

// After every key and drag the readout is of the point under the cursor on
// the screen now: the same text a fresh move of the cursor to where it is
// gives.
TEST_F(phases, ReadoutFollowsKeysAndDrags)
{
    session_run run({"small.cmp", "large.cmp"});
    const plot_box s = run.s.views[0].screen_box;
    const int x = static_cast<int>((s.x_low + s.x_high) / 2);
    const int y = static_cast<int>((s.y_low + s.y_high) / 2);
    auto fresh = [&](int px, int py) {
        run.pointer({{pointer_kind::motion, px, py, 0, 0, 0, false}});
        return run.s.view.readout;
    };
    const std::string first = fresh(x, y);
    EXPECT_EQ(first.substr(0, 15), "small.cmp: SV03") << first;
    // N: SV 7 alone is on.
    EXPECT_FALSE(run.keys("N"));
    const std::string after_n = run.s.view.readout;
    EXPECT_EQ(after_n.substr(0, 15), "small.cmp: SV07") << after_n;
    EXPECT_EQ(fresh(x, y), after_n);
    EXPECT_FALSE(run.keys("P+"));
    const std::string zoomed = run.s.view.readout;
    EXPECT_EQ(fresh(x, y), zoomed);
    // A left drag moves the window under the cursor, which ends the drag
    // elsewhere.
    run.pointer({{pointer_kind::pan_drag, x - 120, y, x, y, 0, true}});
    const std::string dragged = run.s.view.readout;
    EXPECT_NE(dragged, zoomed);
    EXPECT_EQ(fresh(x - 120, y), dragged);
    EXPECT_NE(run.title().find(dragged), std::string::npos) << run.title();
    // The second panel names its own file.
    const plot_box t = run.s.views[1].screen_box;
    EXPECT_EQ(fresh(x, static_cast<int>((t.y_low + t.y_high) / 2)).substr(0, 11), "large.cmp: ");
}

// With --labels the readout names the SV as its panel does, and a panel that
// follows the first one's selection shows the SV of the same identity: SVs
// that share a number (G05 and E05) are not mixed up.
TEST_F(phases, ReadoutNamesTheSvByItsLabel)
{
    auto labelled = [](const char *svs, int n) {
        std::ostringstream f;
        f << "COMPACT\nLABELS\nSVS " << svs << "\n" << n;
        for (int k = 1; k <= n; ++k)
            f << ' ' << k;
        f << '\n';
        for (int r = 0; r < 40; ++r) {
            if (r > 0)
                f << "-1\n";
            for (int k = 0; k < n; ++k)
                f << (k ? " " : "") << k + 1 << '.' << r % 10;
            f << '\n';
        }
        f << "END\n";
        return f.str();
    };
    write_file("a.cmp", labelled("5:G05 5:E05 7:R07", 3));
    write_file("b.cmp", labelled("7:R07 5:G05 5:E05", 3));
    session_run run({"--labels", "a.cmp", "b.cmp"});
    EXPECT_FALSE(run.keys("N"));
    for (int k = 0; k < 2; ++k) {
        const plot_box s = run.s.views[k].screen_box;
        run.pointer({{pointer_kind::motion, static_cast<int>((s.x_low + s.x_high) / 2),
                      static_cast<int>((s.y_low + s.y_high) / 2), 0, 0, 0, false}});
        const std::string file = k == 0 ? "a.cmp" : "b.cmp";
        EXPECT_EQ(run.s.view.readout.substr(0, 17), file + ": E05 epoch ") << run.s.view.readout;
    }
}

// A sky plot through the phases: the zoom keys leave its window as it was,
// and the session frees its files as they were loaded (the placed traces'
// arrays are the placement's, not the files').
TEST_F(phases, SkyPlotKeepsItsWindowAndIsFreedAsLoaded)
{
    write_file("sky.azi", compact_file({3, 7}, 300, [](int sv, int r) {
                   return sv == 0 ? 90.0 : (r % 360) * 1.0;
               }));
    write_file("sky.ele", compact_file({3, 7}, 300, [](int sv, int r) {
                   return sv == 0 ? 30.0 : (r % 90) * 1.0;
               }));
    for (const char *keys : {"", "+", "+>N", "A-0"}) {
        SCOPED_TRACE(keys);
        session_run run({"--sky", "sky.azi", "sky.ele", "small.cmp"});
        ASSERT_EQ(run.s.placed_kind, placement_kind::sky) << run.out;
        ASSERT_NE(run.s.list[0]->traces[0].sky_east, nullptr);
        const time_window before = run.s.view.window;
        EXPECT_FALSE(run.keys(keys));
        EXPECT_FALSE(run.s.view.zoomed);
        EXPECT_EQ(run.s.view.window.low, before.low);
        EXPECT_EQ(run.s.view.window.high, before.high);
    } // each session frees its files here
    // The files get their traces as loaded back before they are freed.
    session_run run({"--sky", "sky.azi", "sky.ele", "small.cmp"});
    app_unplace_files(&run.s.placed);
    EXPECT_EQ(run.s.list[0]->traces[0].sky_east, nullptr);
    EXPECT_EQ(run.s.list[0]->sv_count, 2);
}

} // namespace
