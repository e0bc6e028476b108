// The quality-check options as a user runs them: the sky plot's geometry in
// the PNG and the vector pictures at several screen sizes, the bad geometry
// files that leave the plain time axis, and --stats.
#include "picture_support.h"
#include "test_support.h"
#include "x11_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// A COMPACT file of three SVs, one record each: SV 1 at the first epoch, SV 2
// at the second, SV 3 at the third, with the three values given.
std::string three_records(const char *v1, const char *v2, const char *v3)
{
    return std::string("COMPACT\nSVS 1: 2: 3:\n1 1\n") + v1 + "\n1 2\n" + v2 + "\n1 3\n" + v3 +
           "\n";
}

struct geometry_fixture : testing::Test {
    std::string dir = make_temp_dir();

    void SetUp() override
    {
        // Values 1, 2, 3: the three colours of the scale's low end, middle and top.
        write_file(dir + "/d.cmp", three_records("1.000", "2.000", "3.000"));
        // SV 1 due east on the horizon, SV 2 north at 45 degrees, SV 3 at the zenith.
        write_file(dir + "/d.azi", three_records("90.0", "0.0", "0.0"));
        write_file(dir + "/d.ele", three_records("0.0", "45.0", "90.0"));
    }
    program_result svplot(std::vector<std::string> args, const char *size = nullptr)
    {
        if (size != nullptr)
            args.insert(args.begin(), {"--size", size});
        args.insert(args.begin(), svplot_bin());
        return run_program(args, dir,
                           {{"DISPLAY", "\x01unset"}, {"SVPLOT_ADAPTER", size ? "native" : "vga"}},
                           120);
    }
};

// The horizon circle read off a picture by its north-south line: the
// longest vertical run of one colour in the left four fifths of the screen
// (a picture whose points lie off that line).
struct circle_seen {
    int cx = 0, cy = 0, r = 0;
};

circle_seen find_circle(const rgb_image &img, uint32_t line)
{
    circle_seen best;
    int longest = 0;
    for (int x = 0; x < img.width * 4 / 5; ++x) {
        int run = 0;
        for (int y = 0; y < img.height; ++y) {
            run = img.at(x, y) == line ? run + 1 : 0;
            if (run > longest) {
                longest = run;
                best.cx = x;
                best.r = (run - 1) / 2;
                best.cy = y - best.r;
            }
        }
    }
    return best;
}

// The point's colour: neither the page's two colours, and the same over the
// 3x3 dot.
void expect_dot(const rgb_image &img, int x, int y, uint32_t page, uint32_t line)
{
    const uint32_t c = img.at(x, y);
    EXPECT_NE(c, page) << x << "," << y;
    EXPECT_NE(c, line) << x << "," << y;
}

TEST_F(geometry_fixture, SkyPointsLandWhereTheirAzimuthAndElevationSay)
{
    for (const char *size : {"320x200", "640x480", "1000x700", "1280x960"}) {
        SCOPED_TRACE(size);
        // The first picture (the first SV) in s.*; then N, E, N and E export
        // the second and third SV's pictures as svplot-000 and -001 (the
        // pictures of --png, --svg and --pdf would show the view the keys
        // leave, so they have a run of their own).
        const program_result r = svplot({"-QUIT", "--sky", "d.azi", "d.ele", "--png", "s.png",
                                         "--svg", "s.svg", "--pdf", "s.pdf", "d.cmp"},
                                        size);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const program_result keys =
            svplot({"-QUIT", "--sky", "d.azi", "d.ele", "--keys", "NENE", "d.cmp"}, size);
        ASSERT_EQ(keys.status, 0) << keys.out << keys.err;
        rgb_image east, north, zenith, svg;
        std::string why;
        ASSERT_TRUE(read_png(dir + "/s.png", &east, &why)) << why;
        ASSERT_TRUE(read_png(dir + "/svplot-000.png", &north, &why)) << why;
        ASSERT_TRUE(read_png(dir + "/svplot-001.png", &zenith, &why)) << why;
        const circle_seen c = find_circle(east, 0xFFFFFF);
        ASSERT_GT(c.r, 20);
        expect_dot(east, c.cx + c.r, c.cy, 0, 0xFFFFFF);
        expect_dot(north, c.cx, c.cy - c.r / 2, 0, 0xFFFFFF);
        expect_dot(zenith, c.cx, c.cy, 0, 0xFFFFFF);
        // Elsewhere on the line there is no point.
        EXPECT_EQ(east.at(c.cx, c.cy - c.r / 2), 0xFFFFFFu);
        EXPECT_EQ(north.at(c.cx + c.r, c.cy), 0xFFFFFFu);

        // The SVG draws the same: black lines on white, the point in its colour.
        ASSERT_TRUE(render_svg(dir + "/s.svg", &svg, &why)) << why;
        const circle_seen v = find_circle(svg, 0x000000);
        EXPECT_NEAR(v.cx, c.cx, 1);
        EXPECT_NEAR(v.cy, c.cy, 1);
        EXPECT_NEAR(v.r, c.r, 1);
        expect_dot(svg, v.cx + v.r, v.cy, 0xFFFFFF, 0x000000);
        // So does the PDF, sampled at the centres of the screen's pixels.
        rgb_image pdf;
        const int w = east.width, h = east.height;
        const double pts = std::min(841.89 / w, 595.28 / h), k = 2;
        ASSERT_TRUE(render_pdf(dir + "/s.pdf", 72.0 * k / pts, &pdf, &why)) << why;
        const rgb_image page = sample_at_centres(pdf, w, h, k, (841.89 - w * pts) / 2 / pts * k,
                                                 (595.28 - h * pts) / 2 / pts * k);
        const circle_seen p = find_circle(page, 0x000000);
        EXPECT_NEAR(p.cx, c.cx, 1);
        EXPECT_NEAR(p.cy, c.cy, 1);
        EXPECT_NEAR(p.r, c.r, 1);
        expect_dot(page, p.cx + p.r, p.cy, 0xFFFFFF, 0x000000);
        for (const char *f : {"svplot-000.png", "svplot-001.png", "svplot-000.svg",
                              "svplot-001.svg", "svplot-000.pdf", "svplot-001.pdf"})
            std::remove((dir + "/" + f).c_str());
    }
}

// A geometry that cannot be used is reported in one line naming its file,
// and the picture is the plain one, to the byte.
TEST_F(geometry_fixture, BadGeometryLeavesThePlainTimeAxis)
{
    write_file(dir + "/high.ele", three_records("0.0", "91.5", "90.0"));
    write_file(dir + "/wide.azi", three_records("90.0", "361.0", "0.0"));
    // Another run: its epochs begin far after these.
    write_file(dir + "/other.ele", "COMPACT\nSVS 1: 2: 3:\n900 1\n10.0\n1 2\n20.0\n1 3\n30.0\n");
    ASSERT_EQ(svplot({"-QUIT", "--png", "plain.png", "d.cmp"}).status, 0);
    const std::string plain = read_file(dir + "/plain.png");
    struct bad_case {
        std::vector<std::string> args;
        std::string line;
    };
    const bad_case cases[] = {
        {{"--elevation", "none.ele"}, "Could not open geometry file 'none.ele': plain time axis\n"},
        {{"--sky", "d.azi", "none.ele"},
         "Could not open geometry file 'none.ele': plain time axis\n"},
        {{"--elevation", "high.ele"},
         "Elevation file 'high.ele' holds 91.5, outside 0 to 90 degrees: plain time axis\n"},
        {{"--sky", "wide.azi", "d.ele"},
         "Azimuth file 'wide.azi' holds 361, outside 0 to 360 degrees: plain time axis\n"},
        {{"--elevation", "other.ele"},
         "No time of 'd.cmp' is in geometry file 'other.ele': plain time axis\n"},
    };
    for (const bad_case &c : cases) {
        SCOPED_TRACE(c.args[1]);
        std::vector<std::string> args = {"-QUIT", "--png", "bad.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("d.cmp");
        const program_result r = svplot(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.line);
        EXPECT_EQ(read_file(dir + "/bad.png"), plain);
    }
}

} // namespace

namespace
{

// The report figure has no sky plot: with --style report a sky plot's
// pictures are the screen's, as without it, and each says so in one line
// (not a figure of the sky's points joined along an axis of epochs).
TEST_F(geometry_fixture, ReportStyleWritesTheSkyPlotAsTheScreenShowsIt)
{
    const program_result plain =
        svplot({"-QUIT", "--sky", "d.azi", "d.ele", "--png", "p.png", "--svg", "p.svg", "d.cmp"});
    ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
    const program_result report = svplot({"-QUIT", "--style", "report", "--sky", "d.azi", "d.ele",
                                          "--png", "r.png", "--svg", "r.svg", "d.cmp"});
    ASSERT_EQ(report.status, 0) << report.out << report.err;
    EXPECT_EQ(read_file(dir + "/r.png"), read_file(dir + "/p.png"));
    EXPECT_EQ(read_file(dir + "/r.svg"), read_file(dir + "/p.svg"));
    for (const char *name : {"r.png", "r.svg"})
        EXPECT_NE(report.err.find(std::string(name) +
                                  ": --STYLE report draws no sky plot, written as the screen "
                                  "shows it\n"),
                  std::string::npos)
            << report.err;
    EXPECT_EQ(plain.err.find("sky plot"), std::string::npos) << plain.err;
}

// In a sky plot the zoom keys change no panel; a native screen says so at the
// end of its status line (at 1280 pixels, with the keys alone before it),
// other screens stay as they were.
TEST_F(geometry_fixture, ZoomKeysDoNothingInASkyPlot)
{
    struct screen_case {
        const char *size; // native; null for vga
        bool note;
    };
    for (const screen_case c : {screen_case{nullptr, false}, screen_case{"1280x960", true},
                                screen_case{"1920x1080", true}}) {
        const char *size = c.size;
        SCOPED_TRACE(size ? size : "vga");
        const program_result r = svplot(
            {"-QUIT", "--sky", "d.azi", "d.ele", "--keys", "E+<>-.,0{Home}YE", "d.cmp"}, size);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        rgb_image before, after;
        std::string why;
        ASSERT_TRUE(read_png(dir + "/svplot-000.png", &before, &why)) << why;
        ASSERT_TRUE(read_png(dir + "/svplot-001.png", &after, &why)) << why;
        const int status_rows = size ? 2 * 8 + 5 : 0; // the status line, at scale 2
        const int h = before.height;
        long long differ_above = 0, differ_status = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < before.width; ++x)
                if (before.at(x, y) != after.at(x, y))
                    ++(y < h - status_rows ? differ_above : differ_status);
        EXPECT_EQ(differ_above, 0);
        EXPECT_EQ(differ_status > 0, c.note);
        for (const char *f : {"svplot-000.png", "svplot-001.png", "svplot-000.svg",
                              "svplot-001.svg", "svplot-000.pdf", "svplot-001.pdf"})
            std::remove((dir + "/" + f).c_str());
    }
}

TEST_F(geometry_fixture, StatsTablesOnStandardOutput)
{
    const program_result r = svplot({"-QUIT", "--stats", "--elevation", "d.ele", "d.cmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    const char *want[] = {
        "Statistics of d.cmp (values in m)\n"
        "SV          points segments  marks           mean             sd            rms"
        "            min            max\n"
        "SV01             1        1      0       1.000000       0.000000       1.000000"
        "       1.000000       1.000000\n",
        "ALL              3        3      0       2.000000       0.816497       2.160247"
        "       1.000000       3.000000\n",
        "Elevation bands of d.cmp (values in m)\nband         count            rms\n"
        "0-5              1       1.000000\n",
        "45-50            1       2.000000\n",
        "85-90            1       3.000000\n",
        "d.cmp: 0 points without elevation left out\n",
    };
    for (const char *w : want)
        EXPECT_NE(r.out.find(w), std::string::npos) << w << "\nin\n" << r.out;
    // The tables of the series as loaded come before the placing.
    EXPECT_LT(r.out.find("ALL "), r.out.find("points without elevation"));
}

// Values that six decimals show as zero are written without a sign, a -0
// and a mean of -1.5e-9 as 0.000000.
TEST_F(geometry_fixture, StatsTableWritesNoNegativeZero)
{
    write_file(dir + "/z.cmp", "COMPACT\nSVS 1:\n1 1\n-0.000000001\n1 1\n-0.000000002\n1 1\n-0\n");
    const program_result r = svplot({"-QUIT", "--stats", "z.cmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("SV01             3        1      0       0.000000"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("-0.000000"), std::string::npos) << r.out;
}

} // namespace

namespace
{

// svplot-inspect gives the numbers of the tables: per trace under "stats",
// per file under "elevation_bands", written here as the tables print them.
TEST_F(geometry_fixture, InspectGivesTheNumbersOfTheTables)
{
    write_file(dir + "/g.cmp", "COMPACT\nSVS 1: 2: 3:\n3 1 2 3\n1.5 -2.25S 3.0\n-1\n2.5 * -4.0\n"
                               "2 1 3\n0.5 7.125\n");
    const program_result table =
        svplot({"-QUIT", "--gaps", "--stats", "--elevation", "d.ele", "g.cmp"});
    ASSERT_EQ(table.status, 0) << table.err;
    const program_result doc = run_program(
        {find_program("python3"), "-c",
         "import json, subprocess, sys\n"
         "d = json.loads(subprocess.run(sys.argv[1:], capture_output=True).stdout)['files'][0]\n"
         "for t in d['traces']:\n"
         "    s = t['stats']\n"
         "    print('%-8s %9d %8d %6d %14.6f %14.6f %14.6f %14.6f %14.6f' % ('SV%02d' % "
         "t['sv_number'],\n"
         "          s['points'], s['segments'], s['marks'], s['mean'], s['sd'], s['rms'],\n"
         "          s['min'], s['max']))\n"
         "for b in d['elevation_bands']:\n"
         "    print('%-8s %9d %14.6f' % ('%d-%d' % (b['low'], b['high']), b['count'], b['rms']))\n",
         inspect_bin(), "--gaps", "--stats", "--elevation", "d.ele", "g.cmp"},
        dir);
    ASSERT_EQ(doc.status, 0) << doc.err;
    std::istringstream lines(doc.out);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        EXPECT_NE(table.out.find(line + "\n"), std::string::npos) << line << "\nnot in\n"
                                                                  << table.out;
        ++n;
    }
    EXPECT_EQ(n, 3 + 18);
}

} // namespace

namespace
{

// A COMPACT3 day and its elevation file list their SVs in other orders, each
// has an SV the other lacks (R05, J01), and the elevation file's records are
// 10 s before the data's (within half its 30 s interval): G05 and E11 find
// their own elevations, R05 none.
TEST_F(geometry_fixture, Compact3MatchesByNameAndGpsTime)
{
    write_file(dir + "/a.c3", "COMPACT3\nGPS_START_TIME 2027 1 2 0 0 0.0\n"
                              "0.0 3 G05 R05 E11\n1.5 2.5 3.5\n"
                              "30.0 3 G05 R05 E11\n1.6 2.6 3.6\n"
                              "60.0 2 G05 E11\n1.7 3.7\n");
    write_file(dir + "/a.e3", "COMPACT3\nGPS_START_TIME 2027 1 1 23 59 50.0\n"
                              "0.0 3 E11 G05 J01\n40.0 10.0 5.0\n"
                              "30.0 3 E11 G05 J01\n41.0 11.0 5.0\n"
                              "60.0 2 E11 G05\n42.0 12.0\n");
    const program_result r = svplot({"-QUIT", "--stats", "--elevation", "a.e3", "a.c3"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *line :
         {"\n10-15            3       1.602082\n", "\n40-45            3       3.600926\n",
          "\n5-10             0       0.000000\n", "\na.c3: 2 points without elevation left out\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin\n" << r.out;
}

} // namespace

namespace
{

// A long sky day is worked out on the worker threads: the same picture, to
// the byte, as on one thread.
TEST_F(geometry_fixture, LongSkyPictureIsTheSameOnOneThreadAndMany)
{
    std::string data = "COMPACT\nSVS 1: 2: 3:\n3 1 2 3\n", azi = data, ele = data;
    char line[128];
    for (int e = 0; e < 40000; ++e) {
        const double a = e * 0.0005;
        std::snprintf(line, sizeof line, "%.3f %.3f %.3f\n", std::sin(a * 7.0), -std::cos(a * 3.0),
                      0.1 * e / 40000.0);
        data += e > 0 ? std::string("-1\n") + line : line;
        std::snprintf(line, sizeof line, "%.3f %.3f %.3f\n", std::fmod(a * 40.0, 360.0),
                      std::fmod(a * 40.0 + 120.0, 360.0), std::fmod(a * 40.0 + 240.0, 360.0));
        azi += e > 0 ? std::string("-1\n") + line : line;
        std::snprintf(line, sizeof line, "%.3f %.3f %.3f\n", 45.0 + 44.0 * std::sin(a),
                      45.0 + 44.0 * std::cos(a), 45.0 - 44.0 * std::sin(a));
        ele += e > 0 ? std::string("-1\n") + line : line;
    }
    write_file(dir + "/long.cmp", data);
    write_file(dir + "/long.azi", azi);
    write_file(dir + "/long.ele", ele);
    std::string pictures[2];
    for (int k = 0; k < 2; ++k) {
        std::vector<std::string> args = {svplot_bin(), "-QUIT", "-ALL",  "--sky",   "long.azi",
                                         "long.ele",   "--png", "t.png", "long.cmp"};
        const program_result r = run_program(args, dir,
                                             {{"DISPLAY", "\x01unset"},
                                              {"SVPLOT_ADAPTER", "vga"},
                                              {"SVPLOT_THREADS", k == 0 ? "1" : "4"}},
                                             120);
        ASSERT_EQ(r.status, 0) << r.err;
        pictures[k] = read_file(dir + "/t.png");
    }
    EXPECT_FALSE(pictures[0].empty());
    EXPECT_EQ(pictures[0], pictures[1]);
}

} // namespace

namespace
{

// Against elevation the points are drawn as points: of three points of one
// SV, at elevations 10, 45 and 80, the middle one leaves its square inside
// the frame (the others stand on its edges) and no line joins them; on the
// time axis they are joined.
TEST_F(geometry_fixture, AgainstElevationPointsStandAlone)
{
    write_file(dir + "/two.cmp", "COMPACT\nSVS 1:\n1 1\n1.000\n-1\n1.250\n-1\n1.500\n");
    write_file(dir + "/two.ele", "COMPACT\nSVS 1:\n1 1\n10.0\n-1\n45.0\n-1\n80.0\n");
    struct line_case {
        std::vector<std::string> options;
        bool joined;
    };
    for (const line_case &c : {line_case{{"--elevation", "two.ele"}, false}, line_case{{}, true}}) {
        SCOPED_TRACE(c.joined ? "time axis" : "elevation");
        std::vector<std::string> args = {"-QUIT", "--png", "two.png"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("two.cmp");
        ASSERT_EQ(svplot(args).status, 0);
        rgb_image img;
        std::string why;
        ASSERT_TRUE(read_png(dir + "/two.png", &img, &why)) << why;
        // The frame: its left edge is the longest white column, from its top
        // edge; the top edge's run ends at the right edge, whose run ends at
        // the bottom edge.
        int left = 0, top = 0, right = 0, bottom = 0, longest = 0;
        for (int x = 0; x < img.width; ++x) {
            for (int y = 0, run = 0; y < img.height; ++y) {
                run = img.at(x, y) == 0xFFFFFF ? run + 1 : 0;
                if (run > longest)
                    longest = run, left = x, top = y - run + 1;
            }
        }
        for (right = left; right + 1 < img.width && img.at(right + 1, top) == 0xFFFFFF; ++right) {
        }
        for (bottom = top; bottom + 1 < img.height && img.at(right, bottom + 1) == 0xFFFFFF;
             ++bottom) {
        }
        // Inside the frame, clear of its ticks: only the trace's pixels.
        int lit = 0;
        for (int y = top + 12; y < bottom - 12; ++y)
            for (int x = left + 12; x < right - 12; ++x)
                lit += img.at(x, y) != 0;
        if (c.joined) {
            EXPECT_GT(lit, 100);
        } else {
            EXPECT_GT(lit, 0);
            EXPECT_LE(lit, 9); // one square of nine pixels
        }
    }
}

} // namespace

namespace
{

// Zoom on the elevation axis: key + shows the middle half of 0 to 90 degrees,
// labelled in degrees, with the distance range of the one point shown there
// (SV 2 at 45 degrees, value 2).
TEST_F(geometry_fixture, ZoomOnTheElevationAxis)
{
    const program_result r =
        svplot({"-QUIT", "-ALL", "--elevation", "d.ele", "--keys", "+E", "d.cmp"}, "1280x960");
    ASSERT_EQ(r.status, 0) << r.err;
    const program_result text =
        run_program({find_program("pdftotext"), "-raw", dir + "/svplot-000.pdf", "-"}, dir);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(("\n" + text.out).find("\n30.0 40.0 50.0 60.0\nELEVATION [deg]\n"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("\n1.6\n1.8\n2.0\n2.2\n2.4\n"), std::string::npos) << text.out;
}

} // namespace
