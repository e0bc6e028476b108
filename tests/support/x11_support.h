// A private X server for window tests, and screenshots of it.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// The full path of a program on the PATH, or "" when there is none.
std::string find_program(const char *name);

// An Xvfb server of our own on a display number it picks itself.
struct xvfb_server {
    pid_t pid = -1;
    std::string display; // ":N" once started

    // False when Xvfb is not installed or does not start.
    bool start();
    void stop();
};

struct screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb; // 0x00RRGGBB, row by row
};

// An XWD dump of a TrueColor screen with 3 or 4 bytes per pixel.
bool parse_xwd(const std::string &data, screenshot *out, std::string *why);
// The whole screen of the display, taken with xwd.
bool take_screenshot(const std::string &display, screenshot *shot, std::string *why);

// The 8-bit level shown for a 6-bit palette level.
inline uint32_t shown_level(uint32_t v)
{
    return (v * 255 + 31) / 63;
}

// The 0x00RRGGBB shown for a palette colour packed as 0x00BBGGRR in 6-bit levels.
inline uint32_t shown_colour(uint32_t packed)
{
    return shown_level(packed & 0x3F) << 16 | shown_level(packed >> 8 & 0x3F) << 8 |
           shown_level(packed >> 16 & 0x3F);
}
