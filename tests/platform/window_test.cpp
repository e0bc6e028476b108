// The window on a real X server: Xvfb is started for the test, the
// framebuffer is shown, and a screenshot of the screen is compared with the
// framebuffer's pixels in the palette's colours. Keys typed into the window
// arrive as key bytes.
#include "platform/device.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "test_support.h"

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

namespace {

std::string find_program(const char *name)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

// An X server of our own on a display number it picks itself.
struct xvfb_server {
    pid_t pid = -1;
    std::string display;

    bool start()
    {
        std::string xvfb = find_program("Xvfb");
        if (xvfb.empty())
            return false;
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM); // no server outlives a crashed test
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                  "-nolisten", "tcp", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return false;
        display = ":" + number;
        return true;
    }

    void stop()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
};

struct screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb; // 0x00RRGGBB
};

uint32_t be32(const std::string &s, size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

int mask_shift(uint32_t mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// An XWD dump of a TrueColor screen with 3 or 4 bytes per pixel.
bool parse_xwd(const std::string &d, screenshot *out, std::string *why)
{
    if (d.size() < 100) {
        *why = "short XWD header";
        return false;
    }
    const uint32_t header_size = be32(d, 0), width = be32(d, 16), height = be32(d, 20);
    const uint32_t byte_order = be32(d, 28), bits_per_pixel = be32(d, 44);
    const uint32_t bytes_per_line = be32(d, 48);
    const uint32_t masks[3] = {be32(d, 56), be32(d, 60), be32(d, 64)};
    const uint32_t ncolors = be32(d, 76);
    const size_t data = header_size + static_cast<size_t>(ncolors) * 12;
    const uint32_t bytes = bits_per_pixel / 8;
    if ((bytes != 3 && bytes != 4) || d.size() < data + static_cast<size_t>(bytes_per_line) * height) {
        *why = "unexpected XWD layout: " + std::to_string(bits_per_pixel) + " bits per pixel";
        return false;
    }
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->rgb.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned char *p =
                reinterpret_cast<const unsigned char *>(d.data()) + data + y * bytes_per_line + x * bytes;
            uint32_t v = 0;
            for (uint32_t i = 0; i < bytes; ++i) // byte order 0: least significant first
                v |= uint32_t(p[i]) << (8 * (byte_order == 0 ? i : bytes - 1 - i));
            uint32_t c = 0;
            for (int i = 0; i < 3; ++i)
                c |= ((v & masks[i]) >> mask_shift(masks[i]) & 0xFF) << (16 - 8 * i);
            out->rgb[static_cast<size_t>(y) * width + x] = c;
        }
    return true;
}

class WindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        if (!server.start())
            return;
        setenv("DISPLAY", server.display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    static void TearDownTestSuite()
    {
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
        dev_set_video_mode(DEV_DEFAULT_MODE);
        dev_use_window(0);
    }

    static bool take_screenshot(screenshot *shot, std::string *why)
    {
        std::string xwd = find_program("xwd");
        if (xwd.empty()) {
            *why = "xwd (x11-apps) is not installed";
            return false;
        }
        program_result r =
            run_program({xwd, "-root", "-silent", "-display", server.display}, "/tmp");
        if (r.status != 0) {
            *why = "xwd failed: " + r.err;
            return false;
        }
        return parse_xwd(r.out, shot, why);
    }

    // Lets the X server catch up with the window: events pumped, frame shown.
    static void settle()
    {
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
    ASSERT_TRUE(take_screenshot(&shot, &why)) << why;
    ASSERT_LE(wx + ww, shot.width);
    ASSERT_LE(wy + wh, shot.height);
    auto level = [](uint32_t v) { return (v * 255 + 31) / 63; };
    const uint8_t *fb = dev_pixels();
    for (int y = 0; y < wh; ++y)
        for (int x = 0; x < ww; ++x) {
            uint32_t p = pal[fb[(y / 2) * 640 + x / 2]];
            uint32_t want = level(p & 0x3F) << 16 | level(p >> 8 & 0x3F) << 8 | level(p >> 16 & 0x3F);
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
    EXPECT_EQ(ww * 3, wh * 4) << ww << " x " << wh;
    ASSERT_NE(dev_set_video_mode(4), 0);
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
    program_result r = run_program(
        {xdotool, "mousemove", std::to_string(wx + 100), std::to_string(wy + 100), "sleep", "0.2",
         "key", "n", "Up", "F1", "shift+a", "Left", "Escape"},
        "/tmp", {{"DISPLAY", server.display}});
    ASSERT_EQ(r.status, 0) << r.err;
    const key_source *keys = kbd_window_source();
    const int want[] = {'n', 0, 72, 0, 59, 'A', 0, 75, 27};
    for (int i = 0; i < int(sizeof want / sizeof want[0]); ++i) {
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
    EXPECT_EQ(dev_set_video_mode(18), 0);
    EXPECT_EQ(dev_pixels(), nullptr) << "still in text mode";
    EXPECT_EQ(win_id(), 0u);
    setenv("DISPLAY", server.display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
}

} // namespace
