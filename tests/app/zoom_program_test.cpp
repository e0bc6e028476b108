// svplot -QUIT with --keys: scripted zoom keys in a batch run, the dumped
// pages read back and looked at.
#include "dump_pages.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// As in the loop test: SV 3 steps from 0 to 10 half-way, SV 7 swings from -10
// to 20, SV 9 is flat.
double step_value(int sv, int record)
{
    if (sv == 0)
        return record < 250 ? 0.0 : 10.0;
    if (sv == 1)
        return 5.0 + 15.0 * std::sin(record * 0.05);
    return 1.0;
}

// step_value with a marker where a value is to be missing.
double gap_value(int sv, int record)
{
    return sv == 0 && record % 40 == 7 ? 9999.0 : step_value(sv, record);
}

struct zoom_program : testing::Test {
    std::string dir = make_temp_dir();

    void SetUp() override
    {
        write_file(dir + "/step.cmp", compact_file({3, 7, 9}, 500, step_value));
    }

    program_result svplot(std::vector<std::string> args)
    {
        args.insert(args.begin(), svplot_bin());
        args.push_back("step.cmp");
        return run_program(args, dir, {{"DISPLAY", "\x01unset"}, {"SVPLOT_ADAPTER", "\x01unset"}});
    }

    std::vector<std::vector<uint8_t>> pages() const
    {
        return dump_screens(read_file(dir + "/morlen.ps"), 640, 480);
    }
};

// The row of the one panel's plot area (rows 16 to 436 on VGA) that holds a
// long run of white trace pixels; -1 when none does.
int long_line_row(const std::vector<uint8_t> &screen)
{
    for (int y = 17; y < 436; ++y) {
        int run = 0;
        for (int x = 100; x < 620; ++x)
            run += screen[static_cast<size_t>(y) * 640 + x] == 15;
        if (run > 400)
            return y;
    }
    return -1;
}

TEST_F(zoom_program, ScriptedKeysDumpZoomedPages)
{
    const program_result plain = svplot({"-QUIT", "-NOSQUARE", "-DUMP"});
    ASSERT_EQ(plain.status, 0) << plain.out;
    const auto loaded = pages();
    ASSERT_EQ(loaded.size(), 1u);

    const program_result r =
        svplot({"-QUIT", "-RMPS", "-NOSQUARE", "--keys", "+D-D+>D{Home}D+>YD"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 36), "Adapter: VGA\nVersion date: 12/11/97\n");
    const auto p = pages();
    ASSERT_EQ(p.size(), 5u);
    EXPECT_NE(p[0], loaded[0]) << "zoomed in";
    EXPECT_EQ(screen_difference(p[1], loaded[0], 640), "") << "zoomed out: as loaded";
    EXPECT_EQ(screen_difference(p[3], loaded[0], 640), "") << "Home: as loaded";
    // The later half shows SV 3 at 10 only: the range closes round it and the
    // trace runs along the middle of the plot area (rows 16 to 436).
    EXPECT_NEAR(long_line_row(p[2]), 226, 1);
    // Y: the whole file's range, -10 to 20, puts 10 two thirds of the way up.
    EXPECT_NEAR(long_line_row(p[4]), 436 - 420 * 2 / 3, 2);
}

// Read with gaps, time labels and a legend: zoomed, then back to the whole
// file as loaded.
TEST_F(zoom_program, ZoomWithGapsAndATimeAxis)
{
    // Every 40th record's first SV has a missing value.
    std::istringstream lines(compact_file({3, 7, 9}, 500, gap_value));
    std::ostringstream day;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("9999.000", 0) == 0)
            day << '*' << line.substr(8) << '\n';
        else
            day << line << '\n';
    }
    write_file(dir + "/gaps.cmp", day.str());
    const std::vector<std::string> opts = {"-QUIT",  "-RMPS",      "--gaps", "--interval",
                                           "30",     "--legend",   "-ALL",   "-DUMP",
                                           "--keys", "++>D{Home}D"};
    std::vector<std::string> args = opts;
    args.insert(args.begin(), svplot_bin());
    args.push_back("gaps.cmp");
    const program_result r = run_program(args, dir, {{"DISPLAY", "\x01unset"}});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto p = pages();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NE(p[1], p[0]);
    EXPECT_EQ(screen_difference(p[2], p[0], 640), "");
}

TEST_F(zoom_program, StepsThroughSvsWhileZoomed)
{
    // Two zoomed pages of the third SV, the second panned to later epochs.
    const program_result r = svplot({"-QUIT", "-RMPS", "--keys", "NN+D>D"});
    ASSERT_EQ(r.status, 0) << r.out;
    const auto p = pages();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NE(p[0], p[1]);
    // The same pages whatever the order of zoom and selection.
    const program_result again = svplot({"-QUIT", "-RMPS", "--KeYs", "+NND>D"});
    ASSERT_EQ(again.status, 0) << again.out;
    const auto q = pages();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(screen_difference(q[0], p[0], 640), "");
    EXPECT_EQ(screen_difference(q[1], p[1], 640), "");
}

// Lit pixels in the status line's rows right of the commands' text (73
// characters of 8 columns at the screen's font scale, and two more).
int lit_right_of_status(const std::vector<uint8_t> &screen, int width, int height, int scale)
{
    const int h = 8 * scale, top = (height - 1) - 2 - h;
    int lit = 0;
    for (int y = top; y < top + h; ++y)
        for (int x = 2 + 75 * 8 * scale; x < width; ++x)
            lit += screen[static_cast<size_t>(y) * width + x] != 0;
    return lit;
}

TEST_F(zoom_program, WideNativeStatusLineShowsTheRange)
{
    struct {
        const char *adapter, *size;
        int width, height, scale;
        bool shown; // the range fits beside the commands, or beside the keys alone
    } cases[] = {
        {"native", "1920x1080", 1920, 1080, 2, true}, {"native", "1280x960", 1280, 960, 2, true},
        {"native", "800x480", 800, 480, 1, true},     {"vga", "", 640, 480, 1, false},
        {"hercules", "", 720, 350, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.adapter) + " " + c.size);
        std::vector<std::string> args = {svplot_bin(), "-QUIT", "-RMPS", "--keys", "D+D0D"};
        if (*c.size) {
            args.push_back("--size");
            args.push_back(c.size);
        }
        args.push_back("step.cmp");
        const program_result r =
            run_program(args, dir, {{"DISPLAY", "\x01unset"}, {"SVPLOT_ADAPTER", c.adapter}});
        ASSERT_EQ(r.status, 0) << r.out;
        const auto p = dump_screens(read_file(dir + "/morlen.ps"), c.width, c.height);
        ASSERT_EQ(p.size(), 3u);
        EXPECT_EQ(lit_right_of_status(p[0], c.width, c.height, c.scale), 0);
        EXPECT_EQ(lit_right_of_status(p[1], c.width, c.height, c.scale) > 0, c.shown);
        EXPECT_EQ(screen_difference(p[2], p[0], c.width), "") << "whole file: as loaded";
    }
}

TEST_F(zoom_program, BadKeyNamesAreReportedAndTheRestTaken)
{
    const program_result good = svplot({"-QUIT", "-RMPS", "--keys", "+D"});
    ASSERT_EQ(good.status, 0);
    const auto want = pages();
    const program_result r = svplot({"-QUIT", "-RMPS", "--keys", "{Bad}+{PgUp}D{"});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("--keys: unknown key name {Bad}, ignored\n"
                         "--keys: unknown key name {PgUp}, ignored\n"
                         "--keys: no closing brace after {, ignored\n"),
              std::string::npos)
        << r.out;
    const auto got = pages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(screen_difference(got[0], want[0], 640), "");

    const program_result missing =
        run_program({svplot_bin(), "step.cmp", "-QUIT", "--keys"}, dir, {{"DISPLAY", "\x01unset"}});
    EXPECT_EQ(missing.status, 0);
    EXPECT_EQ(missing.out.substr(0, 38), "--KEYS needs a value, value unchanged\n");
}

} // namespace
