// svplot in a real window on a private X server, driven by real key presses:
// the keys step the selection, D dumps, q ends the run. The dumped pages are
// compared with the same key sequence replayed on the framebuffer in-process,
// and a screenshot of the window with the framebuffer.
#include "app/load.h"
#include "app/select.h"
#include "app/settings.h"
#include "dump_pages.h"
#include "gfx/layout.h"
#include "gfx/traces.h"
#include "platform/device.h"
#include "platform/sink.h"
#include "session_support.h"
#include "test_support.h"
#include "window_support.h"
#include "x11_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

// A small file whose SVs rise and fall along the day, with a few marks.
std::string day_file(const std::vector<int> &svs, int seed)
{
    return compact_file(
        svs, 40,
        [seed](int i, int epoch) {
            return std::sin((epoch + seed * 7 + i * 11) * 0.2) * (1.0 + i);
        },
        "TEST DATA", [](int i, int epoch) { return epoch % 13 == 5 && i == 1 ? 'e' : '\0'; });
}

// The screens that the key sequence N N Right P Down A M F1 D L D leaves at
// each D, replayed through the program's phases without a window (F1 has no
// command, and no name in the scripted keys).
std::vector<std::vector<uint8_t>> replay(const std::string &dir)
{
    session_run run({"a.cmp", "b.cmp"}, dir);
    EXPECT_FALSE(run.keys("NN{Right}P{Down}AM"));
    std::vector<std::vector<uint8_t>> screens{run.pixels()};
    EXPECT_FALSE(run.keys("L"));
    screens.push_back(run.pixels());
    return screens;
}

// Two files in a folder of their own on a private X server, svplot on them
// in a window there, and xdotool to drive it.
class WindowEndToEnd : public testing::Test
{
  protected:
    void SetUp() override
    {
        if (const std::string why = start_x_with_xdotool(&server, &xdotool); !why.empty())
            GTEST_SKIP() << why;
        dir = make_temp_dir();
        write_file(dir + "/a.cmp", day_file({3, 7, 11}, 1));
        write_file(dir + "/b.cmp", day_file({7, 11, 20}, 2));
        env = {{"DISPLAY", server.display}};
    }
    void TearDown() override
    {
        server.stop();
    }
    // svplot started on the two files, with or without frame timing, and
    // the place of its window.
    void open_window(bool trace)
    {
        pid = start_svplot_in(
            dir, server.display, {"a.cmp", "b.cmp"},
            {{"SVPLOT_ADAPTER", "\x01unset"}, {"SVPLOT_TRACE", trace ? "1" : "\x01unset"}});
        window = find_svplot_window(xdotool, dir, env);
        ASSERT_NE(window, "") << "no svplot window appeared: " << read_file(dir + "/err.txt");
        geometry = get_window_geometry(xdotool, window, dir, env);
    }
    // xdotool with the actions, after the pointer is moved into the window:
    // with no window manager the keyboard follows the pointer.
    program_result in_window(const std::vector<std::string> &actions) const
    {
        std::vector<std::string> args = {xdotool,
                                         "mousemove",
                                         std::to_string(geometry.x + 200),
                                         std::to_string(geometry.y + 200),
                                         "sleep",
                                         "0.3"};
        args.insert(args.end(), actions.begin(), actions.end());
        return run_program(args, dir, env);
    }

    xvfb_server server;
    std::string xdotool, dir, window;
    std::map<std::string, std::string> env;
    pid_t pid = -1;
    window_geometry geometry;
};

TEST_F(WindowEndToEnd, KeysStepTheSelectionAndDumpWhatIsShown)
{
    ASSERT_NO_FATAL_FAILURE(open_window(false));
    const int wx = geometry.x, wy = geometry.y;
    ASSERT_EQ(geometry.w, 1280) << "largest whole scale of 640 x 480 on 1280 x 1024";
    ASSERT_EQ(geometry.h, 960);

    // All keys go at once: none may be lost while an earlier one is being
    // drawn.
    const program_result keys = in_window(
        {"key", "--delay", "30", "N", "n", "Right", "P", "Down", "A", "M", "F1", "D", "L", "D"});
    ASSERT_EQ(keys.status, 0) << keys.err;
    ASSERT_TRUE(wait_for_pages(dir + "/morlen.ps", 2, 30))
        << "two dumps expected; svplot's standard error: " << read_file(dir + "/err.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the window shows the frame

    screenshot shot;
    std::string why;
    ASSERT_TRUE(take_screenshot(server.display, &shot, &why)) << why;
    ASSERT_EQ(run_program({xdotool, "key", "q"}, dir, env).status, 0);
    EXPECT_EQ(wait_for_exit(pid, 30), 0)
        << "svplot's standard error: " << read_file(dir + "/err.txt");
    server.stop();

    const std::string out = read_file(dir + "/out.txt");
    EXPECT_EQ(out.substr(out.size() - 36), "Adapter: VGA\nVersion date: 12/11/97\n");
    EXPECT_EQ(read_file(dir + "/err.txt").find("svplot trace"), std::string::npos)
        << "frame timing written without SVPLOT_TRACE";

    const auto pages = dump_screens(read_file(dir + "/morlen.ps"), 640, 480);
    ASSERT_EQ(pages.size(), 2u);
    const auto expected = replay(dir);
    EXPECT_EQ(screen_difference(pages[0], expected[0], 640), "")
        << "page 1: every SV on, marks off";
    EXPECT_EQ(screen_difference(pages[1], expected[1], 640), "")
        << "page 2: the last SV of the first panel, followed by the second";
    EXPECT_NE(pages[0], pages[1]);

    // The window shows the last screen through the palette, twice as large.
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x) {
            const uint32_t want =
                shown_colour(app_settings{}.palette[expected[1][(y / 2) * 640 + x / 2]]);
            const uint32_t got = shot.rgb[static_cast<size_t>(wy + y) * shot.width + wx + x];
            ASSERT_EQ(got, want) << "first differing window pixel " << x << "," << y;
        }
}

// With SVPLOT_TRACE=1 each frame handed to the window gets one line naming
// its key (or start-up), and its time is the sum of drawing and presenting.
TEST_F(WindowEndToEnd, TraceWritesALinePerFrame)
{
    ASSERT_NO_FATAL_FAILURE(open_window(true));
    // A pause after each key, so that each gets a frame of its own.
    ASSERT_EQ(in_window({"key", "a", "sleep", "0.5", "key", "n", "sleep", "0.5", "key", "Right",
                         "sleep", "0.5", "key", "q"})
                  .status,
              0);
    EXPECT_EQ(wait_for_exit(pid, 30), 0)
        << "svplot's standard error: " << read_file(dir + "/err.txt");
    server.stop();

    std::vector<std::string> names;
    std::istringstream err(read_file(dir + "/err.txt"));
    for (std::string line; std::getline(err, line);) {
        char name[64] = {};
        double total = -1, draw = -1, present = -1;
        if (std::sscanf(line.c_str(), "svplot trace: %63[^:]: %lf ms (draw %lf ms, present %lf ms)",
                        name, &total, &draw, &present) != 4) {
            EXPECT_EQ(line.find("svplot trace"), std::string::npos) << line;
            continue;
        }
        names.push_back(name);
        EXPECT_GE(draw, 0) << line;
        EXPECT_GE(present, 0) << line;
        EXPECT_NEAR(total, draw + present, 0.0015) << line;
    }
    const std::vector<std::string> want = {"start-up", "key a", "key n", "key scan 77"};
    EXPECT_EQ(names, want);
}

} // namespace
