// The view options in the option pass: names in any case, values taken from
// the next argument, bad and missing values reported and ignored.
#include "app/options.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// What one option pass leaves behind: the text it printed and the flags it set. The flags start
// zeroed, so a field that no option touches compares as 0 or false.
struct view_run {
    std::string out;
    run_flags flags{};
};

// Runs the option pass in this process rather than starting svplot, so the parsed flags can be
// read directly. The arguments come by value because argv needs writable char pointers; they point
// into args, which lives until the return.
view_run run_view(std::vector<std::string> args)
{
    std::vector<char *> argv{const_cast<char *>("svplot")};
    for (auto &a : args)
        argv.push_back(a.data());
    view_run r;
    // Capturing has to start before the pass and stop after it, or the messages that the cases
    // compare would be missed.
    testing::internal::CaptureStdout();
    app_settings settings;
    app_option_pass(static_cast<int>(argv.size()), argv.data(), &r.flags, &settings);
    r.out = testing::internal::GetCapturedStdout();
    return r;
}

TEST(ViewOptions, ValuesSwitchesAndMessages)
{
    // Start times are kept in seconds since midnight: 06:30 gives 6 * 3600 + 30 * 60 = 23400, and
    // 23:59:59 gives 86399. A rejected value leaves the earlier one standing, so 30 followed by -5
    // stays 30.
    struct {
        std::vector<std::string> args;
        std::string out;
        double interval, start;
        bool gaps, labels, legend, any;
    } cases[] = {
        {{}, "", 0, 0, false, false, false, false},
        {{"--interval", "30", "a.cmp"}, "", 30, 0, false, false, false, true},
        {{"--Interval", "0.5", "--START", "06:30"}, "", 0.5, 23400, false, false, false, true},
        {{"--start", "23:59:59"}, "", 0, 86399, false, false, false, true},
        {{"--gaps", "--LABELS", "--Legend"}, "", 0, 0, true, true, true, true},
        {{"--interval", "abc"},
         "--INTERVAL value of abc is bad, value unchanged\n",
         0,
         0,
         false,
         false,
         false,
         true},
        {{"--interval", "30", "--interval", "-5"},
         "--INTERVAL value of -5 is bad, value unchanged\n",
         30,
         0,
         false,
         false,
         false,
         true},
        {{"--start", "25:00"},
         "--START value of 25:00 is bad, value unchanged\n",
         0,
         0,
         false,
         false,
         false,
         true},
        // The value is taken even when it looks like an option.
        {{"--interval", "--gaps"},
         "--INTERVAL value of --gaps is bad, value unchanged\n",
         0,
         0,
         false,
         false,
         false,
         true},
        {{"--start"}, "--START needs a value, value unchanged\n", 0, 0, false, false, false, true},
        {{"--gap"}, "Unknown flag --GAP found\n", 0, 0, false, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const view_run r = run_view(c.args);
        EXPECT_EQ(r.out, c.out);
        // Exact comparison of doubles works here because 0, 0.5, 30 and the whole seconds all have
        // exact binary forms.
        EXPECT_EQ(r.flags.view.interval_s, c.interval);
        EXPECT_EQ(r.flags.view.start_s, c.start);
        EXPECT_EQ(r.flags.view.gaps, c.gaps);
        EXPECT_EQ(r.flags.view.labels, c.labels);
        EXPECT_EQ(r.flags.view.legend, c.legend);
        // Set as soon as a view option is named, even if its value is bad or missing; an unknown
        // name such as --GAP leaves it false.
        EXPECT_EQ(r.flags.view.any, c.any);
    }
}

// A pass that collects file names has to step over the argument after such an option, or the 30 of
// "--interval 30 a.cmp" would count as a file. The names are given in upper case, the form in
// which the messages show them.
TEST(ViewOptions, ValueOptionsSkipTheirValueInTheFilePass)
{
    EXPECT_TRUE(app_option_takes_value("--INTERVAL"));
    EXPECT_TRUE(app_option_takes_value("--START"));
    EXPECT_FALSE(app_option_takes_value("--GAPS"));
}

// svplot as a whole with every view option, in batch mode on each adapter:
// it draws, dumps and ends normally; a bad value is said and the run goes on.
TEST(ViewOptions, BatchRunsWithEveryViewOption)
{
    const std::string dir = make_temp_dir();
    for (const char *adapter : {"vga", "mcga", "hercules", "ega-mono"}) {
        SCOPED_TRACE(adapter);
        // The run starts in the temporary folder, so morlen.ps is looked for there and the example
        // files need full paths. The second --interval carries the bad value after a good one, and
        // the status must still be 0.
        const program_result r =
            run_program({svplot_bin(), "-QUIT", "-DUMP", "--interval", "30", "--start", "06:00",
                         "--gaps", "--labels", "--legend", "-ALL", "--interval", "abc",
                         source_path("examples/day30s-b.cmp"), source_path("examples/day30s.cmp")},
                        dir, {{"SVPLOT_ADAPTER", adapter}});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("--INTERVAL value of abc is bad, value unchanged\n"),
                  std::string::npos);
        EXPECT_TRUE(file_exists(dir + "/morlen.ps"));
    }
}

} // namespace
