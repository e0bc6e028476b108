// Figures for reports as a user makes them: the report style's text, page
// margins and PNG resolution; the view named on the command line against
// the same view reached by keys; the pictures after --keys and key E's names.
#include "picture_support.h"
#include "test_support.h"
#include "x11_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// A day of three SVs labelled G02, G06, G09: 2881 records 30 s apart (with
// --interval 30, 00:00 to 24:00), a mark now and then.
std::string day_file()
{
    std::string text = "COMPACT\nREPORT TEST\nSVS 02:G02 06:G06 09:G09\n";
    for (int r = 0; r < 2881; ++r) {
        text += r == 0 ? "3 1 2 3\n" : "-1\n";
        for (int i = 0; i < 3; ++i) {
            char v[32];
            std::snprintf(v, sizeof v, "%s%.3f%s", i == 1 && r % 400 == 7 ? "S" : "",
                          std::sin((r + 7 * i) * 0.01) * (1 + i), i < 2 ? " " : "\n");
            text += v;
        }
    }
    return text + "END\n";
}

struct report_fixture : testing::Test {
    std::string dir = make_temp_dir();

    void SetUp() override
    {
        ASSERT_EQ(::mkdir((dir + "/sub").c_str(), 0755), 0);
        write_file(dir + "/sub/day.cmp", day_file());
    }
    program_result svplot(std::vector<std::string> args, const char *adapter = "vga")
    {
        args.insert(args.begin(), svplot_bin());
        std::map<std::string, std::string> env = {{"DISPLAY", "\x01unset"}};
        env["SVPLOT_ADAPTER"] = adapter;
        return run_program(args, dir, env, 120);
    }
    // The SVG's texts, one a line, and its font family first.
    std::string svg_texts(const std::string &name)
    {
        const program_result r =
            run_program({find_program("python3"), "-c",
                         "import sys, xml.etree.ElementTree as E\n"
                         "root = E.parse(sys.argv[1]).getroot()\n"
                         "print(root.get('font-family'))\n"
                         "for t in root.iter('{http://www.w3.org/2000/svg}text'):\n"
                         "    print(t.text)\n",
                         dir + "/" + name},
                        dir);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
};

TEST_F(report_fixture, ReportSvgHasTitleAxisTitlesAndLegendAsTextAndNoKeyHelp)
{
    const program_result r = svplot({"-QUIT", "-ALL", "--labels", "--interval", "30", "--style",
                                     "report", "--svg", "r.svg", "sub/day.cmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string texts = svg_texts("r.svg");
    EXPECT_EQ(texts.rfind("'DejaVu Sans', ", 0), 0u) << texts;
    for (const char *want : {"\nday.cmp\n", "\nDistance (m)\n", "\nTime (hh:mm)\n", "\nG02\n",
                             "\nG06\n", "\nG09\n", "\n12:00\n"})
        EXPECT_NE(texts.find(want), std::string::npos) << want << "\n" << texts;
    for (const char *never : {"(N)ext", "VER ", "12/11/97", "sub/", "-0.0", "\n-0\n", "DISTANCE"})
        EXPECT_EQ(texts.find(never), std::string::npos) << never << "\n" << texts;

    const program_result named = svplot({"-QUIT", "--style", "report", "--title", "Multipath MP1",
                                         "--ylabel", "MP1 (m)", "--svg", "n.svg", "sub/day.cmp"});
    ASSERT_EQ(named.status, 0) << named.err;
    const std::string own = svg_texts("n.svg");
    EXPECT_NE(own.find("\nMultipath MP1\n"), std::string::npos) << own;
    EXPECT_NE(own.find("\nMP1 (m)\n"), std::string::npos) << own;
    EXPECT_NE(own.find("\nEpoch\n"), std::string::npos) << own;

    // A file of another quantity names its own axis, and a GPS clock its date.
    const program_result mp = svplot(
        {"-QUIT", "--style", "report", "--svg", "m.svg", source_path("examples/multi3.m12")});
    ASSERT_EQ(mp.status, 0) << mp.err;
    const std::string multipath = svg_texts("m.svg");
    EXPECT_NE(multipath.find("\nMultipath (m)\n"), std::string::npos) << multipath;
    EXPECT_NE(multipath.find("\nTime (hh:mm) GPS 2013-05-16\n"), std::string::npos) << multipath;
}

// The PDF's page and the ink on it: at least 10 mm clear at every edge, on
// A4 and on letter paper, text (pdftotext's boxes) and lines (a rendering's
// ink) alike.
TEST_F(report_fixture, ReportPdfKeepsItsMarginsOnEitherPaper)
{
    struct paper_case {
        const char *paper;
        const char *size; // as pdfinfo names the page
        double w, h;      // points
    };
    const paper_case cases[] = {{"a4", "841.89 x 595.28 pts (A4)", 841.89, 595.28},
                                {"letter", "792 x 612 pts (letter)", 792, 612}};
    for (const paper_case &c : cases) {
        SCOPED_TRACE(c.paper);
        const program_result r = svplot({"-QUIT", "-ALL", "--interval", "30", "--style", "report",
                                         "--paper", c.paper, "--pdf", "r.pdf", "sub/day.cmp"});
        ASSERT_EQ(r.status, 0) << r.err;
        const program_result info = run_program({find_program("pdfinfo"), dir + "/r.pdf"}, dir);
        EXPECT_NE(info.out.find(c.size), std::string::npos) << info.out;
        rgb_image page;
        std::string why;
        const double dpi = 100;
        ASSERT_TRUE(render_pdf(dir + "/r.pdf", dpi, &page, &why)) << why;
        int x0 = page.width, y0 = page.height, x1 = -1, y1 = -1;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x)
                if (page.rgb[static_cast<size_t>(y) * page.width + x] != 0xFFFFFF) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, 0) << "a blank page";
        const double mm = 25.4 / dpi; // a pixel
        EXPECT_GE(x0 * mm, 10.0);
        EXPECT_GE(y0 * mm, 10.0);
        EXPECT_GE((page.width - 1 - x1) * mm, 10.0);
        EXPECT_GE((page.height - 1 - y1) * mm, 10.0);
    }
}

// A PNG of --size 2400x1600 --dpi 300, whatever the adapter: that size, and
// 300 dpi (11811 pixels a metre) in its pHYs chunk.
TEST_F(report_fixture, ReportPngHasTheSizeAndResolutionAskedFor)
{
    for (const char *adapter : {"vga", "cga"}) {
        SCOPED_TRACE(adapter);
        const program_result r = svplot({"-QUIT", "--style", "report", "--size", "2400x1600",
                                         "--dpi", "300", "--png", "r.png", "sub/day.cmp"},
                                        adapter);
        ASSERT_EQ(r.status, 0) << r.err;
        rgb_image png;
        std::string why;
        ASSERT_TRUE(read_png(dir + "/r.png", &png, &why)) << why;
        EXPECT_EQ(png.width, 2400);
        EXPECT_EQ(png.height, 1600);
        const std::string bytes = read_file(dir + "/r.png");
        const size_t at = bytes.find("pHYs");
        ASSERT_NE(at, std::string::npos);
        auto u32 = [&](size_t k) {
            return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])) << 24 |
                   static_cast<uint32_t>(static_cast<unsigned char>(bytes[k + 1])) << 16 |
                   static_cast<uint32_t>(static_cast<unsigned char>(bytes[k + 2])) << 8 |
                   static_cast<uint32_t>(static_cast<unsigned char>(bytes[k + 3]));
        };
        EXPECT_EQ(u32(at + 4), 11811u);
        EXPECT_EQ(u32(at + 8), 11811u);
        EXPECT_EQ(bytes[at + 12], '\x01');
    }
}

// --sv and --from/--to show the view the keys would make: N (the second SV)
// and + (the middle half, 06:00 to 18:00), to the byte; and G06 from 16:10
// to 17:10 shows G06 alone in that window (its ticks and range note).
TEST_F(report_fixture, NamedViewIsTheViewTheKeysMake)
{
    const std::vector<std::string> common = {"-QUIT",      "--size", "1280x560",
                                             "--interval", "30",     "--labels"};
    auto run = [&](std::vector<std::string> more, const std::string &name) {
        std::vector<std::string> args = common;
        args.insert(args.end(), more.begin(), more.end());
        args.insert(args.end(), {"--svg", name + ".svg", "--png", name + ".png", "sub/day.cmp"});
        const program_result r = svplot(args, "native");
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    };
    run({"--keys", "N+"}, "keys");
    run({"--sv", "G06", "--from", "06:00", "--to", "18:00"}, "named");
    EXPECT_EQ(read_file(dir + "/keys.svg"), read_file(dir + "/named.svg"));
    EXPECT_EQ(read_file(dir + "/keys.png"), read_file(dir + "/named.png"));
    run({}, "first");
    EXPECT_NE(read_file(dir + "/first.png"), read_file(dir + "/named.png"));

    const program_result r = run({"--sv", "g06", "--from", "16:10", "--to", "17:10"}, "g");
    EXPECT_EQ(r.out.find("ignored"), std::string::npos) << r.out;
    const std::string texts = svg_texts("g.svg");
    EXPECT_NE(texts.find("\n16:10:00-17:10:00\n"), std::string::npos) << texts;
    EXPECT_NE(texts.find("\nG06 \n"), std::string::npos) << texts;
    EXPECT_EQ(texts.find("G02"), std::string::npos) << texts;
    EXPECT_EQ(texts.find("G09"), std::string::npos) << texts;
    for (const char *tick : {"\n16:20\n", "\n16:40\n", "\n17:00\n"})
        EXPECT_NE(texts.find(tick), std::string::npos) << tick << texts;
    for (const char *outside : {"\n16:00\n", "\n17:20\n"})
        EXPECT_EQ(texts.find(outside), std::string::npos) << outside << texts;
}

// Names and times that cannot be had: one line each, and the rest goes on.
TEST_F(report_fixture, UnknownNamesAndTimesAreReportedAndPassedOver)
{
    const program_result r =
        svplot({"-QUIT", "--labels", "--interval", "30", "--sv", "G06,R07,??", "--from", "25:00",
                "--to", "2+01:00", "--png", "p.png", "sub/day.cmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *line :
         {"--SV name ?? is bad, ignored\n",
          "--SV R07 is no SV of the files, "
          "ignored\n",
          "--FROM value of 25:00 is bad, ignored\n", "--TO 2+01:00 is outside the data, ignored\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_TRUE(file_exists(dir + "/p.png"));
}

// An --sv of commas alone names no SV: one line, and the panel keeps its SVs.
TEST_F(report_fixture, SvOfNoNamesIsReported)
{
    for (const char *value : {",,", ",", ""}) {
        SCOPED_TRACE(std::string("'") + value + "'");
        const program_result r = svplot({"-QUIT", "--sv", value, "sub/day.cmp"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("--SV value of ") + value + " names no SV, ignored\n"),
                  std::string::npos)
            << r.out;
    }
}

// --interval and --start set the times of COMPACT files; a COMPACT2 or
// COMPACT3 file keeps its GPS time, and one line says so.
TEST_F(report_fixture, IntervalIsSaidNotToApplyToFilesOnTheGpsClock)
{
    write_file(dir + "/g.m12", "COMPACT3\nGPS_START_TIME 2013 5 16 0 0 0\n0.0 1 G01\n1\n"
                               "30.0 -1\n2\n");
    const char line[] =
        "--INTERVAL and --START do not apply to g.m12: it carries its own GPS time\n";
    struct interval_case {
        std::vector<std::string> args;
        bool said;
    };
    const interval_case cases[] = {
        {{"--interval", "30", "--start", "06:00", "g.m12"}, true},
        {{"--interval", "30", "sub/day.cmp", "g.m12"}, true},
        {{"g.m12"}, false},
        {{"--interval", "30", "sub/day.cmp"}, false},
    };
    for (const interval_case &c : cases) {
        std::vector<std::string> args = {"-QUIT"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const program_result r = svplot(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.find(line) != std::string::npos, c.said) << r.out;
    }
}

// A window with no room between its ends names both ends, the data's start
// or end where the command line gives only one (the day is 00:00 to 1+00:00).
TEST_F(report_fixture, AnEmptyWindowNamesItsEnds)
{
    struct tcase {
        std::vector<std::string> args;
        const char *line;
    };
    const tcase cases[] = {
        {{"--to", "00:00"}, "--TO 00:00 is not after the data's start, ignored\n"},
        {{"--from", "1+00:00"}, "--FROM 1+00:00 is not before the data's end, ignored\n"},
        {{"--from", "05:00", "--to", "04:00"}, "--FROM 05:00 is not before --TO 04:00, ignored\n"},
    };
    for (const tcase &c : cases) {
        std::vector<std::string> args = {"-QUIT", "--interval", "30"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("sub/day.cmp");
        const program_result r = svplot(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << c.line << r.out;
    }
}

// Key E names its three files by --export-name; the pictures of --png,
// --svg and --pdf show the view after --keys (here one SV, zoomed), not the
// first picture.
TEST_F(report_fixture, KeyEAndThePicturesFollowTheKeys)
{
    const program_result r = svplot(
        {"-QUIT", "--export-name", "fig", "--keys", "NE+E", "--png", "after.png", "sub/day.cmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Exported fig-000.png, fig-000.svg, fig-000.pdf\n"
                         "Exported fig-001.png, fig-001.svg, fig-001.pdf\n"),
              std::string::npos)
        << r.out;
    for (const char *name : {"fig-000.svg", "fig-001.pdf", "fig-001.png"})
        EXPECT_TRUE(file_exists(dir + "/" + name)) << name;
    // The last E saw what --png writes after the keys.
    EXPECT_EQ(read_file(dir + "/after.png"), read_file(dir + "/fig-001.png"));
    EXPECT_NE(read_file(dir + "/after.png"), read_file(dir + "/fig-000.png"));
}

// --colour-by system on the screen: the GPS SVs in the blues (light blue for
// odd numbers, dark blue for even), not in the colours of the cycle.
TEST_F(report_fixture, ColourBySystemOnTheScreen)
{
    auto colours = [&](const std::vector<std::string> &more) {
        std::vector<std::string> args = {"-QUIT", "-ALL", "--labels", "--png", "s.png"};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back("sub/day.cmp");
        const program_result r = svplot(args);
        EXPECT_EQ(r.status, 0) << r.err;
        rgb_image png;
        std::string why;
        EXPECT_TRUE(read_png(dir + "/s.png", &png, &why)) << why;
        std::map<uint32_t, int> count;
        for (uint32_t c : png.rgb)
            ++count[c];
        return count;
    };
    const uint32_t light_blue = 0x5555FF, green = 0x00AA00;
    std::map<uint32_t, int> cycle = colours({});
    EXPECT_GT(cycle[green], 100);
    EXPECT_EQ(cycle[light_blue], 0);
    std::map<uint32_t, int> by_system = colours({"--colour-by", "SYSTEM"});
    EXPECT_EQ(by_system[green], 0);
    EXPECT_GT(by_system[light_blue], 100);
}

} // namespace
