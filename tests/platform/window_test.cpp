// The window on a real X server: Xvfb is started for the test, the
// framebuffer is shown, and a screenshot of the screen is compared with the
// framebuffer's pixels in the palette's colours. Keys typed into the window
// arrive as key bytes.
#include "platform/device.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "test_support.h"
#include "x11_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// Starts one X server for the whole suite, points SDL at it through the environment, and drives
// the device through real windows there. Drawing goes to the framebuffer, dev_present puts it in
// the window, and the tests read it back from outside with a screenshot or send keys from another
// process. The server and the environment are shared state, so each test must leave text mode and
// both variables as it found them.
class WindowTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // On failure the environment stays untouched and SetUp skips each test by the server's
        // pid.
        if (!server.start())
            return;
        // Must be set before SDL opens its video driver, which connects to the display named here.
        setenv("DISPLAY", server.display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    static void TearDownTestSuite()
    {
        // Text mode closes the window, so this comes while the server it is connected to still
        // runs.
        dev_set_video_mode(DEV_DEFAULT_MODE);
        server.stop();
    }
    void SetUp() override
    {
        if (server.pid <= 0)
            GTEST_SKIP() << "Xvfb is not installed: the window is not tested";
    }
    void TearDown() override
    {
        // Runs after a failed ASSERT too, so a test may return early without leaving its window to
        // the next.
        dev_set_video_mode(DEV_DEFAULT_MODE);
        dev_use_window(0);
    }

    // Lets the X server catch up with the window: events pumped, frame shown.
    static void settle()
    {
        // Twenty rounds of 20 ms, so at least 0.4 s.
        for (int i = 0; i < 20; ++i) {
            SDL_PumpEvents();
            dev_present();
            usleep(20000);
        }
    }

    static xvfb_server server;
};

xvfb_server WindowTest::server;

TEST_F(WindowTest, ShowsTheFramebufferInThePalettesColours)
{
    dev_use_window(1);
    dev_set_window_title("svplot test");
    ASSERT_NE(dev_set_video_mode(18), 0) << "window on " << server.display;
    uint32_t pal[16];
    // Six bits a channel, red lowest: entry 5 is red 21, green 48, blue 35. Red differs in all
    // sixteen entries, so a wrong index can't pass as the right colour.
    for (int i = 0; i < 16; ++i)
        pal[i] = static_cast<uint32_t>((i * 4 + 1) % 64) | static_cast<uint32_t>(63 - i * 3) << 8 |
                 static_cast<uint32_t>(i * 7 % 64) << 16;
    dev_remap_all_palette(pal);
    // Blocks of every colour, in a layout that differs across and down.
    for (int y = 0; y < 480; ++y) {
        dev_set_color((y / 8 * 3) % 16);
        dev_moveto(0, int16_t(y));
        dev_lineto(639, int16_t(y));
        for (int x = 0; x < 640; x += 16) {
            // One step a column and three a band of 8 rows: at x = 32, y = 8 the colour is 2 + 3 =
            // 5.
            dev_set_color((x / 16 + y / 8 * 3) % 16);
            dev_moveto(int16_t(x), int16_t(y));
            dev_lineto(int16_t(x + 7), int16_t(y));
        }
    }
    settle();

    SDL_Window *w = SDL_GetWindowFromID(win_id());
    ASSERT_NE(w, nullptr);
    int wx = 0, wy = 0, ww = 0, wh = 0;
    SDL_GetWindowPosition(w, &wx, &wy);
    SDL_GetWindowSize(w, &ww, &wh);
    EXPECT_EQ(ww, 1280) << "two times 640 fits a 1280 x 1024 screen";
    EXPECT_EQ(wh, 960);
    EXPECT_STREQ(SDL_GetWindowTitle(w), "svplot test");

    screenshot shot;
    std::string why;
    ASSERT_TRUE(take_screenshot(server.display, &shot, &why)) << why;
    // The window must lie wholly on the screen, or the indexing below would leave the screenshot.
    ASSERT_LE(wx + ww, shot.width);
    ASSERT_LE(wy + wh, shot.height);
    const uint8_t *fb = dev_pixels();
    for (int y = 0; y < wh; ++y)
        for (int x = 0; x < ww; ++x) {
            // Each framebuffer pixel covers 2 x 2 window pixels: window 101,51 reads framebuffer
            // 50,25.
            uint32_t want = shown_colour(pal[fb[(y / 2) * 640 + x / 2]]);
            uint32_t got = shot.rgb[static_cast<size_t>(wy + y) * shot.width + wx + x];
            ASSERT_EQ(got, want) << "first differing pixel: window " << x << "," << y
                                 << " (framebuffer " << x / 2 << "," << y / 2 << ")";
        }
}

TEST_F(WindowTest, LowResolutionModesAreShownAt4By3)
{
    dev_use_window(1);
    ASSERT_NE(dev_set_video_mode(16), 0);
    SDL_Window *w = SDL_GetWindowFromID(win_id());
    ASSERT_NE(w, nullptr);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    // Multiplied crosswise to stay exact in integers, as 1280 * 3 = 960 * 4.
    EXPECT_EQ(ww * 3, wh * 4) << ww << " x " << wh;
    ASSERT_NE(dev_set_video_mode(4), 0);
    // Looked up afresh, as the mode change may have replaced the window.
    w = SDL_GetWindowFromID(win_id());
    SDL_GetWindowSize(w, &ww, &wh);
    EXPECT_EQ(ww, 1280) << "four times 320 x 240";
    EXPECT_EQ(wh, 960);
    dev_set_video_mode(DEV_DEFAULT_MODE);
    EXPECT_EQ(win_id(), 0u) << "text mode closes the window";
}

TEST_F(WindowTest, TypedKeysArriveInOrder)
{
    std::string xdotool = find_program("xdotool");
    if (xdotool.empty())
        GTEST_SKIP() << "xdotool is not installed";
    dev_use_window(1);
    dev_set_window_title("svplot keys");
    ASSERT_NE(dev_set_video_mode(18), 0);
    settle();
    SDL_Window *w = SDL_GetWindowFromID(win_id());
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(w, &wx, &wy);
    // With no window manager the keyboard follows the pointer.
    program_result r =
        run_program({xdotool, "mousemove", std::to_string(wx + 100), std::to_string(wy + 100),
                     "sleep", "0.2", "key", "n", "Up", "F1", "shift+a", "Left", "Escape"},
                    "/tmp", {{"DISPLAY", server.display}});
    ASSERT_EQ(r.status, 0) << r.err;
    const key_source *keys = kbd_window_source();
    // Six keys make nine bytes: Up, F1 and Left each arrive as 0 and then a scan code.
    const int want[] = {'n', 0, 72, 0, 59, 'A', 0, 75, 27};
    for (int i = 0; i < int(sizeof want / sizeof want[0]); ++i) {
        // The keys come from another process, so each byte is waited for before it is read.
        keys->wait(keys->context);
        EXPECT_EQ(keys->read(keys->context), want[i]) << "byte " << i;
    }
    // Closing the window reads as q.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(keys->read(keys->context), 'q');
}

TEST_F(WindowTest, NoDisplayMeansSetModeFails)
{
    // Nor does SDL's off-screen driver, which nobody can see, stand in for it.
    unsetenv("DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    dev_use_window(1);
    // EXPECT, not ASSERT, from here on: an early return would skip restoring the variables below.
    EXPECT_EQ(dev_set_video_mode(18), 0);
    EXPECT_EQ(dev_pixels(), nullptr) << "still in text mode";
    EXPECT_EQ(win_id(), 0u);
    setenv("DISPLAY", server.display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
}

} // namespace
