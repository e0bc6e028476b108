// svplot in a real window on a private X server, driven by real key presses:
// the keys step the selection, D dumps, q ends the run. The dumped pages are
// compared with the same key sequence replayed on the framebuffer in-process,
// and a screenshot of the window with the framebuffer.
#include "app/load.h"
#include "app/select.h"
#include "app/settings.h"
#include "gfx/layout.h"
#include "gfx/traces.h"
#include "platform/device.h"
#include "platform/sink.h"
#include "test_support.h"
#include "x11_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Everything here draws on the screen through one canvas.
gr_canvas cv = gr_make_canvas(dev_framebuffer_sink());
draw_style style = app_draw_style();

// A small file whose SVs rise and fall along the day, with a few marks.
std::string day_file(const std::vector<int> &svs, int seed)
{
    std::ostringstream f;
    f << "COMPACT\nTEST DATA\nSVS";
    for (int sv : svs)
        f << ' ' << sv << ':';
    f << "\n" << svs.size();
    for (size_t i = 1; i <= svs.size(); ++i)
        f << ' ' << i;
    f << '\n';
    for (int epoch = 0; epoch < 40; ++epoch) {
        if (epoch > 0)
            f << "-1\n";
        for (size_t i = 0; i < svs.size(); ++i) {
            const double v = std::sin((epoch + seed * 7 + i * 11) * 0.2) * (1.0 + i);
            char token[32];
            std::snprintf(token, sizeof token, "%.3f", v);
            f << (i ? " " : "") << (epoch % 13 == 5 && i == 1 ? "e" : "") << token;
        }
        f << '\n';
    }
    f << "END\n";
    return f.str();
}

std::vector<std::vector<uint8_t>> dump_pages(const std::string &ps, int width, int height)
{
    std::vector<std::vector<uint8_t>> pages;
    for (size_t at = ps.find("/Lines [\r\n"); at != std::string::npos;
         at = ps.find("/Lines [\r\n", at + 1)) {
        std::vector<uint8_t> page;
        size_t line = at + 10;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const char c = ps[line + 1 + static_cast<size_t>(x / 2) * 2 + (x % 2)];
                page.push_back(static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10));
            }
            line = ps.find("\r\n", line) + 2;
        }
        pages.push_back(page);
    }
    return pages;
}

// The first pixel where two screens differ, as text; "" when they are equal.
std::string first_difference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b,
                             int width)
{
    if (a.size() != b.size())
        return "sizes differ";
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return "pixel " + std::to_string(i % width) + "," + std::to_string(i / width) + ": " +
                   std::to_string(a[i]) + " vs " + std::to_string(b[i]);
    return "";
}

std::vector<uint8_t> framebuffer()
{
    return std::vector<uint8_t>(dev_pixels(), dev_pixels() + 640 * 480);
}

// The screens that the key sequence N N Right P Down A M F1 D L D leaves at
// each D, replayed through the drawing code without a window.
std::vector<std::vector<uint8_t>> replay(const std::string &dir)
{
    plot_list list = nullptr;
    plot_list_new(&list);
    testing::internal::CaptureStdout();
    for (const char *name : {"a.cmp", "b.cmp"}) {
        const std::string path = dir + "/" + name;
        FILE *f = std::fopen(path.c_str(), "r");
        auto *file = static_cast<plot_file *>(std::calloc(1, sizeof(plot_file)));
        EXPECT_EQ(io_load_plot(name, f, file), 1);
        std::fclose(f);
        plot_list_add(&list, file);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_NE(dev_set_video_mode(18), 0);
    dev_remap_all_palette(palette);
    plt_draw_all(cv, style, list);
    plt_marks(cv, style, list);
    for (int action : {SEL_NEXT, SEL_NEXT, SEL_NEXT, SEL_PREV, SEL_PREV, SEL_ALL})
        plt_select(cv, style, list, action);
    style.show_marks = false;
    plt_draw_all(cv, style, list);
    plt_marks(cv, style, list);
    std::vector<std::vector<uint8_t>> screens{framebuffer()};
    plt_select(cv, style, list, SEL_LAST);
    screens.push_back(framebuffer());
    style.show_marks = true;
    dev_set_video_mode(DEV_DEFAULT_MODE);
    return screens;
}

pid_t start_svplot(const std::string &dir, const std::string &display, bool trace = false)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("SVPLOT_ADAPTER");
        if (trace)
            setenv("SVPLOT_TRACE", "1", 1);
        else
            unsetenv("SVPLOT_TRACE");
        const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        const std::string bin = svplot_bin();
        execl(bin.c_str(), bin.c_str(), "a.cmp", "b.cmp", static_cast<char *>(nullptr));
        _exit(127);
    }
    return pid;
}

// Waits up to the limit for the process to end; its exit status, or -1.
int wait_for_exit(pid_t pid, int seconds)
{
    for (int i = 0; i < seconds * 20; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

int pages_in(const std::string &path)
{
    const std::string ps = read_file(path);
    int n = 0;
    for (size_t at = ps.find("showpage"); at != std::string::npos; at = ps.find("showpage", at + 1))
        ++n;
    return n;
}

bool wait_for_pages(const std::string &path, int pages, int seconds)
{
    for (int i = 0; i < seconds * 20; ++i) {
        // A page is complete once its closing lines are written.
        const std::string ps = read_file(path);
        if (pages_in(path) >= pages && ps.size() > 4 && ps.substr(ps.size() - 4) == "\r\n\r\n")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(WindowEndToEnd, KeysStepTheSelectionAndDumpWhatIsShown)
{
    xvfb_server server;
    if (!server.start())
        GTEST_SKIP() << "Xvfb is not installed: the real window is not tested";
    const std::string xdotool = find_program("xdotool");
    if (xdotool.empty()) {
        server.stop();
        GTEST_SKIP() << "xdotool is not installed: no key presses can be sent";
    }
    const std::string dir = make_temp_dir();
    write_file(dir + "/a.cmp", day_file({3, 7, 11}, 1));
    write_file(dir + "/b.cmp", day_file({7, 11, 20}, 2));
    const std::map<std::string, std::string> env{{"DISPLAY", server.display}};

    const pid_t pid = start_svplot(dir, server.display);
    const program_result found =
        run_program({xdotool, "search", "--sync", "--name", "^svplot"}, dir, env, 30);
    ASSERT_EQ(found.status, 0) << "no svplot window appeared: " << read_file(dir + "/err.txt");
    const std::string window = found.out.substr(0, found.out.find('\n'));
    const program_result geometry =
        run_program({xdotool, "getwindowgeometry", "--shell", window}, dir, env);
    int wx = 0, wy = 0, ww = 0, wh = 0;
    std::istringstream lines(geometry.out);
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        const std::string key = line.substr(0, eq);
        const int value = eq == std::string::npos ? 0 : std::atoi(line.c_str() + eq + 1);
        if (key == "X")
            wx = value;
        if (key == "Y")
            wy = value;
        if (key == "WIDTH")
            ww = value;
        if (key == "HEIGHT")
            wh = value;
    }
    ASSERT_EQ(ww, 1280) << "largest whole scale of 640 x 480 on 1280 x 1024";
    ASSERT_EQ(wh, 960);

    // With no window manager the keyboard follows the pointer. All keys go at
    // once: none may be lost while an earlier one is being drawn.
    const program_result keys = run_program({xdotool,
                                             "mousemove",
                                             std::to_string(wx + 200),
                                             std::to_string(wy + 200),
                                             "sleep",
                                             "0.3",
                                             "key",
                                             "--delay",
                                             "30",
                                             "N",
                                             "n",
                                             "Right",
                                             "P",
                                             "Down",
                                             "A",
                                             "M",
                                             "F1",
                                             "D",
                                             "L",
                                             "D"},
                                            dir, env);
    ASSERT_EQ(keys.status, 0) << keys.err;
    ASSERT_TRUE(wait_for_pages(dir + "/morlen.ps", 2, 30)) << "two dumps expected";
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the window shows the frame

    screenshot shot;
    std::string why;
    ASSERT_TRUE(take_screenshot(server.display, &shot, &why)) << why;
    ASSERT_EQ(run_program({xdotool, "key", "q"}, dir, env).status, 0);
    EXPECT_EQ(wait_for_exit(pid, 30), 0);
    server.stop();

    const std::string out = read_file(dir + "/out.txt");
    EXPECT_EQ(out.substr(out.size() - 36), "Adapter: VGA\nVersion date: 12/11/97\n");
    EXPECT_EQ(read_file(dir + "/err.txt").find("svplot trace"), std::string::npos)
        << "frame timing written without SVPLOT_TRACE";

    const auto pages = dump_pages(read_file(dir + "/morlen.ps"), 640, 480);
    ASSERT_EQ(pages.size(), 2u);
    const auto expected = replay(dir);
    EXPECT_EQ(first_difference(pages[0], expected[0], 640), "") << "page 1: every SV on, marks off";
    EXPECT_EQ(first_difference(pages[1], expected[1], 640), "")
        << "page 2: the last SV of the first panel, followed by the second";
    EXPECT_NE(pages[0], pages[1]);

    // The window shows the last screen through the palette, twice as large.
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x) {
            const uint32_t want = shown_colour(palette[expected[1][(y / 2) * 640 + x / 2]]);
            const uint32_t got = shot.rgb[static_cast<size_t>(wy + y) * shot.width + wx + x];
            ASSERT_EQ(got, want) << "first differing window pixel " << x << "," << y;
        }
}

// With SVPLOT_TRACE=1 each frame handed to the window gets one line naming
// its key (or start-up), and its time is the sum of drawing and presenting.
TEST(WindowEndToEnd, TraceWritesALinePerFrame)
{
    xvfb_server server;
    if (!server.start())
        GTEST_SKIP() << "Xvfb is not installed: the real window is not tested";
    const std::string xdotool = find_program("xdotool");
    if (xdotool.empty()) {
        server.stop();
        GTEST_SKIP() << "xdotool is not installed: no key presses can be sent";
    }
    const std::string dir = make_temp_dir();
    write_file(dir + "/a.cmp", day_file({3, 7, 11}, 1));
    write_file(dir + "/b.cmp", day_file({7, 11, 20}, 2));
    const std::map<std::string, std::string> env{{"DISPLAY", server.display}};
    const pid_t pid = start_svplot(dir, server.display, true);
    const program_result found =
        run_program({xdotool, "search", "--sync", "--name", "^svplot"}, dir, env, 30);
    ASSERT_EQ(found.status, 0) << "no svplot window appeared: " << read_file(dir + "/err.txt");
    const std::string window = found.out.substr(0, found.out.find('\n'));
    const program_result geometry =
        run_program({xdotool, "getwindowgeometry", "--shell", window}, dir, env);
    int wx = 0, wy = 0;
    std::istringstream lines(geometry.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("X=", 0) == 0)
            wx = std::atoi(line.c_str() + 2);
        if (line.rfind("Y=", 0) == 0)
            wy = std::atoi(line.c_str() + 2);
    }
    // A pause after each key, so that each gets a frame of its own.
    ASSERT_EQ(run_program({xdotool,
                           "mousemove",
                           std::to_string(wx + 200),
                           std::to_string(wy + 200),
                           "sleep",
                           "0.3",
                           "key",
                           "a",
                           "sleep",
                           "0.5",
                           "key",
                           "n",
                           "sleep",
                           "0.5",
                           "key",
                           "Right",
                           "sleep",
                           "0.5",
                           "key",
                           "q"},
                          dir, env)
                  .status,
              0);
    EXPECT_EQ(wait_for_exit(pid, 30), 0);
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
