// The software framebuffer device's state, shared by its two parts: the
// modes, colours and window (device.cpp) and the drawing into the pixels
// (device_draw.cpp). Nothing outside src/platform/device*.cpp includes it.
#pragma once

#include "platform/device.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct mode_info {
    int mode;
    int width;
    int height;
    int colours;
    bool programmable; // palette entries can be remapped
    bool background;   // set-background-colour changes what pixel value 0 shows
};

// The screen's pixels, a byte each, in a block of memory_screen_block.
struct pixel_block {
    uint8_t *bytes = nullptr;
    size_t size = 0;
    uint8_t &operator[](size_t i)
    {
        return bytes[i];
    }
    uint8_t *data()
    {
        return bytes;
    }
};

struct device_state {
    const mode_info *mode = nullptr; // null in text mode
    pixel_block pixels;
    int screens_had = 0; // blocks of pixels set up so far
    int width = 0;
    int height = 0;
    int colour = 0;
    int16_t pos_x = 0;
    int16_t pos_y = 0;
    uint32_t shown[256] = {}; // colour value shown for each pixel value
    uint32_t background = 0;  // last value given to set-background-colour
    int font_scale = 1;       // each font pixel drawn as a font_scale square
    int native_width = DEV_NATIVE_DEFAULT_WIDTH;
    int native_height = DEV_NATIVE_DEFAULT_HEIGHT;
    bool use_window = false;
    std::string title = "svplot";

    bool adapter_read = false;
    int16_t adapter = DEV_NODISPLAY;
    int16_t monitor = 0;
};

// The one device of the process (defined in device.cpp).
extern device_state dev_state;
