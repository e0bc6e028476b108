// The native screen in a real window on a private X server: it starts at
// 1280x960 and writes the pictures asked for on the command line without
// -QUIT; resized, it is laid out again at the window's size, which the key E
// exports and the window shows pixel for pixel.
#include "app/load.h"
#include "app/settings.h"
#include "gfx/layout.h"
#include "gfx/traces.h"
#include "io/plot_data.h"
#include "picture_support.h"
#include "platform/device.h"
#include "platform/sink.h"
#include "session_support.h"
#include "test_support.h"
#include "window_support.h"
#include "x11_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

namespace
{

std::string small_day()
{
    std::ostringstream f;
    f << "COMPACT\nTEST DATA\nSVS 4: 9: 17:\n3 1 2 3\n";
    for (int epoch = 0; epoch < 120; ++epoch) {
        if (epoch > 0)
            f << "-1\n";
        for (int i = 0; i < 3; ++i)
            f << (i ? " " : "") << (epoch == 30 && i == 1 ? "S" : "")
              << std::sin(epoch * 0.1 + i) * (1 + i);
        f << '\n';
    }
    f << "END\n";
    return f.str();
}

// A picture file, read once it is whole (a PNG ends with its IEND chunk).
bool wait_for_png(const std::string &path, rgb_image *img, int seconds)
{
    std::string why;
    for (int i = 0; i < seconds * 20; ++i) {
        const std::string data = file_exists(path) ? read_file(path) : "";
        if (data.size() > 12 && data.compare(data.size() - 8, 4, "IEND") == 0)
            return read_png(path, img, &why);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The screen the file gives on a native w x h screen, through the program's
// phases in this process.
std::vector<uint8_t> replay(const std::string &dir, int w, int h)
{
    setenv("SVPLOT_ADAPTER", "native", 1);
    dev_reread_adapter();
    std::vector<uint8_t> screen;
    {
        session_run run({"--size", std::to_string(w) + "x" + std::to_string(h), "a.cmp"}, dir);
        screen = run.pixels();
    }
    unsetenv("SVPLOT_ADAPTER");
    dev_reread_adapter();
    dev_set_native_size(DEV_NATIVE_DEFAULT_WIDTH, DEV_NATIVE_DEFAULT_HEIGHT);
    return screen;
}

TEST(NativeWindow, ResizedWindowIsLaidOutAgainAndExported)
{
    xvfb_server server;
    std::string xdotool;
    if (const std::string why = start_x_with_xdotool(&server, &xdotool); !why.empty())
        GTEST_SKIP() << why;
    const std::string dir = make_temp_dir();
    write_file(dir + "/a.cmp", small_day());
    const std::map<std::string, std::string> env{{"DISPLAY", server.display}};
    const pid_t pid = start_svplot_in(dir, server.display, {"--png", "start.png", "a.cmp"},
                                      {{"SVPLOT_ADAPTER", "native"}});
    const std::string window = find_svplot_window(xdotool, dir, env);
    ASSERT_NE(window, "") << "no window: " << read_file(dir + "/err.txt");

    // It starts at 1280x960 (the desktop is 1280x1024), and the first picture
    // is written with the window open.
    window_geometry g = get_window_geometry(xdotool, window, dir, env);
    EXPECT_EQ(g.w, 1280);
    EXPECT_EQ(g.h, 960);
    rgb_image first;
    ASSERT_TRUE(wait_for_png(dir + "/start.png", &first, 30)) << read_file(dir + "/err.txt");
    EXPECT_EQ(first.width, 1280);
    EXPECT_EQ(first.height, 960);

    ASSERT_EQ(run_program({xdotool, "windowsize", window, "800", "600"}, dir, env).status, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    g = get_window_geometry(xdotool, window, dir, env);
    ASSERT_EQ(g.w, 800);
    ASSERT_EQ(g.h, 600);
    const program_result keys = run_program({xdotool, "mousemove", std::to_string(g.x + 100),
                                             std::to_string(g.y + 100), "sleep", "0.3", "key", "e"},
                                            dir, env);
    ASSERT_EQ(keys.status, 0) << keys.err;
    rgb_image exported;
    ASSERT_TRUE(wait_for_png(dir + "/svplot-000.png", &exported, 30))
        << read_file(dir + "/err.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the window shows the frame
    screenshot shot;
    std::string why;
    ASSERT_TRUE(take_screenshot(server.display, &shot, &why)) << why;
    ASSERT_EQ(run_program({xdotool, "key", "q"}, dir, env).status, 0);
    EXPECT_EQ(wait_for_exit(pid, 30), 0)
        << "svplot's standard error: " << read_file(dir + "/err.txt");
    server.stop();

    const std::string out = read_file(dir + "/out.txt");
    EXPECT_NE(
        out.find("Adapter: NATIVE\nExported svplot-000.png, svplot-000.svg, svplot-000.pdf\n"),
        std::string::npos)
        << out;
    EXPECT_EQ(read_file(dir + "/err.txt"), "");
    // The export is the screen laid out at 800x600 ...
    ASSERT_EQ(exported.width, 800);
    ASSERT_EQ(exported.height, 600);
    const std::vector<uint8_t> want = replay(dir, 800, 600);
    for (int i = 0; i < 800 * 600; ++i)
        ASSERT_EQ(exported.rgb[i], shown_colour(app_settings{}.palette[want[i]]))
            << "pixel " << i % 800 << "," << i / 800;
    // ... and the window shows it, one pixel per pixel.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            ASSERT_EQ(shot.rgb[static_cast<size_t>(g.y + y) * shot.width + g.x + x],
                      exported.rgb[static_cast<size_t>(y) * 800 + x])
                << "window pixel " << x << "," << y;
    EXPECT_TRUE(file_exists(dir + "/svplot-000.pdf"));
}

} // namespace
