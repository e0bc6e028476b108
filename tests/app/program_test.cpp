// svplot run as a whole program: messages byte for byte, exit statuses, the
// emulated adapters and the dump file.
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace
{

// Runs the svplot binary in a temporary directory and compares its output, exit status and
// morlen.ps with fixed expectations. A test writes its input through path(), calls svplot() with
// arguments and environment changes, then checks the returned result. Runs within one test share
// the directory, so a dump left by one run is there for the next. In this input the second value
// line follows a bare -1 instead of an SV list, yet it counts for the same two SVs: 2 + 2 = 4
// points.
const char SMALL_FILE[] = "COMPACT\nSOME HEADER TEXT\nSVS 5: 12:\n2 1 2\n 1.25 a-0.50\n-1\n"
                          "1.30 *\n0\nEND\n";

// Standard output of loading SMALL_FILE, from the SV count to autoscaling. The warning about the *
// is absent because it goes to standard error.
const char SMALL_LOAD[] = "2 SV's found\n"
                          "Will now count data points in file\n"
                          "2 points (2 allocated) and 0 flags for SV5\n"
                          "2 points (2 allocated) and 1 flags for SV12\n"
                          "\n4 points (4 allocated) and 1 flags\n"
                          "Will now read data points into memory\n"
                          "Finished reading data\n"
                          "Autoscaling data\n";

struct program_fixture : testing::Test {
    std::string dir = make_temp_dir();

    program_result svplot(std::vector<std::string> args,
                          const std::map<std::string, std::string> &env = {})
    {
        args.insert(args.begin(), svplot_bin());
        // Both variables start from a marker, so the display or adapter of the machine running the
        // tests does not decide the result. The hex escape ends before the u, which is not a hex
        // digit.
        std::map<std::string, std::string> full_env = {{"DISPLAY", "\x01unset"},
                                                       {"SVPLOT_ADAPTER", "\x01unset"}};
        // Must come after the defaults: a test's own entry, such as SVPLOT_ADAPTER, replaces the
        // marker.
        for (const auto &[k, v] : env)
            full_env[k] = v;
        return run_program(args, dir, full_env, 60);
    }
    std::string path(const std::string &name) const
    {
        return dir + "/" + name;
    }
};

TEST_F(program_fixture, OptionMessagesThenNoFiles)
{
    // Flags are matched whole and in either case: -foo is reported as -FOO, and -S5 is not split
    // into -S and 5. The argument after -S is its value even when it starts with a minus. Leading
    // digits count, so 2x gives 2, while abc reads as 0 and is refused.
    struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{}, ""},
        {{"-s", "3"}, "Smoothing: Averaging every 3 points\n"},
        {{"-S", "0", "-S", "abc", "-S", "-3", "-S", "2x"},
         "-S value of 0 is bad, value unchanged\n-S value of 0 is bad, value unchanged\n"
         "-S value of -3 is bad, value unchanged\nSmoothing: Averaging every 2 points\n"},
        {{"-foo", "-", "-monox", "-S5"},
         "Unknown flag -FOO found\nUnknown flag - found\nUnknown flag -MONOX found\n"
         "Unknown flag -S5 found\n"},
        {{"-d", "4", "-D", "0"},
         "Decimating: Taking every 4 points\n-D value of 0 is bad, value unchanged\n"},
        {{"-mono", "-all", "-quit", "-print", "-nosquare", "-nomark", "-ytogether", "-dump",
          "-rmps"},
         ""},
        {{"-S"}, "-S needs a value, value unchanged\n"},
    };
    for (const auto &c : cases) {
        const program_result r = svplot(c.args);
        SCOPED_TRACE(testing::PrintToString(c.args));
        // POSIX keeps the low eight bits of an exit status, so -1 would also read back as 255.
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, c.out + "No files to plot\nVersion date: 12/11/97\n");
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(program_fixture, ValueOfSIsNeverAFile)
{
    // A loadable file named 3 makes the test meaningful: if the value were also taken as a file
    // name, it would load and the "No files" message would not appear.
    write_file(path("3"), SMALL_FILE);
    const program_result r = svplot({"-s", "3"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Smoothing: Averaging every 3 points\nNo files to plot\n"
                     "Version date: 12/11/97\n");
}

TEST_F(program_fixture, BatchRunMessagesInOrder)
{
    write_file(path("a.cmp"), SMALL_FILE);
    // -S follows a.cmp, yet its message comes before the load, so the options are handled first.
    // The unknown -nofile does not swallow missing.cmp, and that failed open leaves the status at
    // 0.
    const program_result r = svplot({"a.cmp", "-QUIT", "-S", "1", "-nofile", "missing.cmp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("Smoothing: Averaging every 1 points\n"
                                 "Unknown flag -NOFILE found\n"
                                 "Will now load file a.cmp\n") +
                         SMALL_LOAD + "Adapter: VGA\nVersion date: 12/11/97\n");
    // The warning counts SVs from 0 in header order, so sv 1 is SV12.
    EXPECT_EQ(r.err, "*'s in data! sv 1\nCould not open file 'missing.cmp'\n");
}

TEST_F(program_fixture, AdapterReportAndModeSize)
{
    write_file(path("a.cmp"), SMALL_FILE);
    struct {
        std::string adapter;
        std::string line;
        int status;
        // PostScript image operands: width, height, bits per sample and matrix. With a height of
        // 350, the matrix sends y = 1 to -350 + 350 = 0 and y = 0 to 350, so the first row is at
        // the top.
        std::string image; // the dump's image line, when a mode was set
    } cases[] = {
        {"vga", "VGA", 0, "640 480 4 [640 0 0 -480 0 480]"},
        {"svga", "SVGA", 0, "640 480 4 [640 0 0 -480 0 480]"},
        {"ega", "EGA COLOR", 0, "640 350 4 [640 0 0 -350 0 350]"},
        {"ega-mono", "EGA MONO", 0, "640 350 4 [640 0 0 -350 0 350]"},
        {"mcga", "MCGA", 0, "320 200 4 [320 0 0 -200 0 200]"},
        {"cga", "CGA", 0, "320 200 4 [320 0 0 -200 0 200]"},
        {"hercules", "HERCULES", 0, "720 350 4 [720 0 0 -350 0 350]"},
        {"none", "NONE", 1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.adapter);
        const program_result r =
            svplot({"-QUIT", "-RMPS", "-DUMP", "a.cmp"}, {{"SVPLOT_ADAPTER", c.adapter}});
        EXPECT_EQ(r.status, c.status);
        const std::string tail = "Autoscaling data\nAdapter: " + c.line + "\n";
        // Has to be an ASSERT: substr() below would throw if the position were npos.
        ASSERT_NE(r.out.find(tail), std::string::npos) << r.out;
        const std::string ps = read_file(path("morlen.ps"));
        if (c.status == 0) {
            EXPECT_EQ(r.out.substr(r.out.find(tail)), tail + "Version date: 12/11/97\n");
            EXPECT_NE(ps.find(c.image + " {get_array inc_k} image\r\n"), std::string::npos);
        } else {
            EXPECT_EQ(r.out.substr(r.out.find(tail)), tail); // ends right after the report
            // The preceding case left a dump here, so its absence shows that -RMPS took effect
            // even though this run failed. Keep "none" after a case that dumps.
            EXPECT_FALSE(file_exists(path("morlen.ps")));
        }
    }
}

TEST_F(program_fixture, UnknownAdapterIsReportedAndActsAsNone)
{
    write_file(path("a.cmp"), SMALL_FILE);
    const program_result r = svplot({"-QUIT", "a.cmp"}, {{"SVPLOT_ADAPTER", "vga2"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Adapter: NONE\n"), std::string::npos);
    EXPECT_NE(r.err.find("SVPLOT_ADAPTER"), std::string::npos);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err; // '*' warning + one line
}

TEST_F(program_fixture, WithoutADisplayTheWindowCannotOpen)
{
    write_file(path("a.cmp"), SMALL_FILE);
    // Without -QUIT the run goes on to open a window. The adapter is still reported as VGA, so
    // status 1 here comes from the display.
    const program_result r = svplot({"a.cmp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.substr(r.out.find("Adapter:")),
              "Adapter: VGA\nError opening graphics driver.\n");
}

// Counts pages by their showpage operators; text without one gives 0.
int page_count(const std::string &ps)
{
    int n = 0;
    for (size_t at = ps.find("showpage"); at != std::string::npos; at = ps.find("showpage", at + 1))
        ++n;
    return n;
}

TEST_F(program_fixture, DumpsAppendAndRmpsStartsAfresh)
{
    write_file(path("a.cmp"), SMALL_FILE);
    ASSERT_EQ(svplot({"-QUIT", "-DUMP", "a.cmp"}).status, 0);
    ASSERT_EQ(svplot({"-QUIT", "-DUMP", "a.cmp"}).status, 0);
    std::string ps = read_file(path("morlen.ps"));
    EXPECT_EQ(page_count(ps), 2);
    // rfind() with position 0 tests for a prefix: it gives 0 on a match and npos otherwise.
    EXPECT_EQ(ps.rfind("%!\r\n", 0), 0u);

    // -DUMP stands before -RMPS on purpose. Deleting in argument order would remove the new page
    // too, but one page must remain.
    ASSERT_EQ(svplot({"-DUMP", "-RMPS", "-QUIT", "a.cmp"}).status, 0);
    ps = read_file(path("morlen.ps"));
    EXPECT_EQ(page_count(ps), 1);
    EXPECT_EQ(ps.rfind("%!\r\n", 0), 0u);

    // -RMPS alone, with nothing to delete, prints nothing of its own.
    const program_result r = svplot({"-RMPS", "-RMPS"});
    EXPECT_EQ(r.out, "No files to plot\nVersion date: 12/11/97\n");
}

TEST_F(program_fixture, OneShotActionsInFixedOrder)
{
    write_file(path("a.cmp"), SMALL_FILE);
    // A spooler that keeps what it is sent.
    write_file(path("lpr"), "#!/bin/sh\ncat > \"$(dirname \"$0\")/printed.ps\"\n");
    // The script must be executable to be found through PATH, where the test directory comes first
    // and so hides a real lpr.
    ASSERT_EQ(chmod(path("lpr").c_str(), 0755), 0);
    // -ALL comes after -DUMP here, yet must act before both the dump and the print.
    const program_result r =
        svplot({"-DUMP", "-ALL", "-PRINT", "-QUIT", "a.cmp"}, {{"PATH", dir + ":/usr/bin:/bin"}});
    ASSERT_EQ(r.status, 0) << r.err;
    // The printed page and the dumped page both show every SV on.
    const std::string printed = read_file(path("printed.ps"));
    const std::string dumped = read_file(path("morlen.ps"));
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed, dumped);

    // Control run without -ALL. -RMPS is needed because an appended page would make the file
    // differ from the earlier dump whatever -ALL did.
    ASSERT_EQ(svplot({"-RMPS", "-DUMP", "-QUIT", "a.cmp"}).status, 0);
    EXPECT_NE(read_file(path("morlen.ps")), dumped) << "-ALL changed nothing";
}

} // namespace
