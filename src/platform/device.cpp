// The software framebuffer device: its modes, colours and window. The drawing
// into its pixels is in device_draw.cpp.
//
// Sections: the mode table and the device's state; the adapter from the
// environment and each mode's colours; the dev_ calls: modes and the native
// screen's size, colours, the window and the pixels as shown.
#include "platform/device.h"

#include "platform/device_state.h"
#include "platform/memory.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

namespace
{

constexpr mode_info MODES[] = {
    {4, 320, 200, 4, false, true},   // CGA, high-intensity cyan/magenta/white
    {11, 720, 350, 2, false, false}, // Hercules, black and white
    {15, 640, 350, 4, false, true},  // EGA with a monochrome monitor, 4 grey levels
    {16, 640, 350, 16, true, true},  // EGA colour
    {18, 640, 480, 16, true, true},  // VGA
    {19, 320, 200, 256, true, true}, // MCGA
};
// The native mode: its size is the device's native size, not the table's.
constexpr mode_info NATIVE = {DEV_NATIVE_MODE, 0, 0, 16, true, true};

// The 16 standard colours of the colour adapters, 0x00BBGGRR with 6-bit levels.
constexpr uint32_t STANDARD16[16] = {
    0x000000, 0x2A0000, 0x002A00, 0x2A2A00, 0x00002A, 0x2A002A, 0x00152A, 0x2A2A2A,
    0x151515, 0x3F1515, 0x153F15, 0x3F3F15, 0x15153F, 0x3F153F, 0x153F3F, 0x3F3F3F,
};

constexpr uint32_t pack6(int r, int g, int b)
{
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b) << 16;
}

void read_adapter()
{
    struct entry {
        const char *name;
        int16_t adapter;
        int16_t monitor;
    };
    static const entry ADAPTERS[] = {
        {"vga", DEV_VGA, DEV_ANALOG_COLOR},           {"svga", DEV_SVGA, DEV_ANALOG_COLOR},
        {"ega", DEV_EGA, DEV_COLOR_MONITOR},          {"ega-mono", DEV_EGA, DEV_MONO_MONITOR},
        {"mcga", DEV_MCGA, DEV_ANALOG_COLOR},         {"cga", DEV_CGA, DEV_COLOR_MONITOR},
        {"hercules", DEV_HERCULES, DEV_MONO_MONITOR}, {"none", DEV_NODISPLAY, 0},
        {"native", DEV_NATIVE, DEV_ANALOG_COLOR},
    };
    dev_state.adapter_read = true;
    const char *value = std::getenv("SVPLOT_ADAPTER");
    if (!value)
        value = "vga";
    for (const entry &e : ADAPTERS) {
        if (::strcasecmp(value, e.name) == 0) { // any case, like the options
            dev_state.adapter = e.adapter;
            dev_state.monitor = e.monitor;
            return;
        }
    }
    std::fprintf(stderr, "SVPLOT_ADAPTER must be one of vga, svga, ega, ega-mono, mcga, cga, "
                         "hercules, none; using none\n");
    dev_state.adapter = DEV_NODISPLAY;
    dev_state.monitor = 0;
}

// What each pixel value shows right after a mode is set.
void load_default_colours(int mode)
{
    uint32_t *s = dev_state.shown;
    std::fill(s, s + 256, 0u);
    switch (mode) {
    case 4:
        s[1] = pack6(21, 63, 63); // light cyan
        s[2] = pack6(63, 21, 63); // light magenta
        s[3] = pack6(63, 63, 63); // white
        break;
    case 11:
        s[1] = pack6(63, 63, 63);
        break;
    case 15:
        s[1] = pack6(21, 21, 21);
        s[2] = pack6(42, 42, 42);
        s[3] = pack6(63, 63, 63);
        break;
    case 19: {
        std::copy(STANDARD16, STANDARD16 + 16, s);
        for (int i = 0; i < 16; ++i) { // 16 to 31: a grey ramp from black to white
            int v = (i * 63 + 7) / 15;
            s[16 + i] = pack6(v, v, v);
        }
        // 32 to 247: a 6 x 6 x 6 colour cube, red slowest; 248 to 255 stay black.
        static const int LEVEL[6] = {0, 13, 25, 38, 50, 63};
        for (int i = 0; i < 216; ++i)
            s[32 + i] = pack6(LEVEL[i / 36], LEVEL[i / 6 % 6], LEVEL[i % 6]);
        break;
    }
    default:
        std::copy(STANDARD16, STANDARD16 + 16, s);
        break;
    }
}

} // namespace

device_state dev_state;

void dev_get_videoconfig(dev_videoconfig *config)
{
    if (!dev_state.adapter_read)
        read_adapter();
    config->numxpixels = static_cast<int16_t>(dev_state.width);
    config->numypixels = static_cast<int16_t>(dev_state.height);
    config->numcolors = static_cast<int16_t>(dev_state.mode ? dev_state.mode->colours : 0);
    config->adapter = dev_state.adapter;
    config->monitor = dev_state.monitor;
    config->mode = static_cast<int16_t>(dev_state.mode ? dev_state.mode->mode : DEV_DEFAULT_MODE);
}

void dev_reread_adapter()
{
    dev_state.adapter_read = false;
}

namespace
{

// A black screen of size pixels. The block of the mode before is kept when it
// has that size: giving its pages back and faulting in new ones would cost
// more than clearing it. With no memory left the run ends as when operator
// new finds none.
void set_pixels(size_t size)
{
    if (dev_state.pixels.bytes != nullptr && dev_state.pixels.size == size) {
        std::memset(dev_state.pixels.bytes, 0, size);
        return;
    }
    memory_release(dev_state.pixels.bytes);
    dev_state.pixels = pixel_block{};
    // The run's first screen may lie among the loaded data's pages; later
    // ones (a window of another size) come from the heap, which keeps what
    // it is given back.
    const size_t bytes = size > 0 ? size : 1;
    void *block = dev_state.screens_had > 0 ? std::calloc(bytes, 1) : memory_screen_block(bytes);
    ++dev_state.screens_had;
    if (block == nullptr) {
        if (std::new_handler handler = std::get_new_handler())
            handler(); // ends the run
        throw std::bad_alloc();
    }
    dev_state.pixels.bytes = static_cast<uint8_t *>(block);
    dev_state.pixels.size = size;
}

} // namespace

int dev_set_video_mode(int mode)
{
    if (mode == DEV_DEFAULT_MODE) {
        if (win_is_open())
            win_close();
        dev_state.mode = nullptr; // the pixels' block is kept for the next mode
        dev_state.width = dev_state.height = 0;
        dev_state.pos_x = dev_state.pos_y = 0;
        dev_state.font_scale = 1;
        return 1;
    }
    const mode_info *m = mode == DEV_NATIVE_MODE ? &NATIVE : nullptr;
    for (const mode_info &e : MODES)
        if (e.mode == mode)
            m = &e;
    if (!m)
        return 0;
    int width = m->width, height = m->height;
    if (m == &NATIVE) {
        width = dev_state.native_width;
        height = dev_state.native_height;
        if (dev_state.use_window && !win_open_native(&width, &height, dev_state.title.c_str()))
            return 0;
    } else if (dev_state.use_window && !win_open(m->width, m->height, dev_state.title.c_str())) {
        return 0;
    }
    dev_state.mode = m;
    dev_state.width = width;
    dev_state.height = height;
    dev_state.font_scale = m == &NATIVE ? dev_native_font_scale(width, height) : 1;
    set_pixels(static_cast<size_t>(width) * height);
    dev_state.colour = m->colours - 1; // a new mode draws in its highest colour
    dev_state.pos_x = dev_state.pos_y = 0;
    dev_state.background = 0;
    load_default_colours(mode);
    return 1;
}

void dev_set_native_size(int width, int height)
{
    dev_state.native_width = std::clamp(width, DEV_NATIVE_MIN_WIDTH, DEV_NATIVE_MAX_SIZE);
    dev_state.native_height = std::clamp(height, DEV_NATIVE_MIN_HEIGHT, DEV_NATIVE_MAX_SIZE);
}

int dev_native_font_scale(int width, int height)
{
    // 70 cells of 8 pixels: the status line and its margins at every scale.
    constexpr int COLUMNS = 70 * 8;
    return std::max(1, std::min(height / 600 + 1, width / COLUMNS));
}

int dev_window_size(int *width, int *height)
{
    return win_size(width, height) ? 1 : 0;
}

int dev_remap_all_palette(const uint32_t *colours)
{
    if (!dev_state.mode)
        return 0;
    if (!dev_state.mode->programmable)
        return 1; // nothing to change; not a failure
    for (int i = 0; i < 16; ++i)
        dev_state.shown[i] = colours[i] & 0x3F3F3F;
    return 1;
}

int dev_set_color(int colour)
{
    int previous = dev_state.colour;
    dev_state.colour = colour & ((dev_state.mode ? dev_state.mode->colours : 16) - 1);
    return previous;
}

int dev_get_color()
{
    return dev_state.colour;
}

uint32_t dev_set_bkcolor(uint32_t colour)
{
    uint32_t previous = dev_state.background;
    dev_state.background = colour;
    if (dev_state.mode && dev_state.mode->background)
        dev_state.shown[0] = colour & 0x3F3F3F;
    return previous;
}

void dev_use_window(int on)
{
    dev_state.use_window = on != 0;
}

void dev_set_window_title(const char *title)
{
    dev_state.title = title ? title : "svplot";
    if (dev_state.use_window && win_is_open())
        win_set_title(dev_state.title.c_str());
}

void dev_present()
{
    if (!dev_state.mode || !dev_state.use_window || !win_is_open())
        return;
    uint32_t rgb[256];
    for (int i = 0; i < 256; ++i) {
        uint8_t c[3];
        dev_display_rgb(i, c);
        rgb[i] = static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
    }
    win_present(dev_state.pixels.data(), dev_state.width, dev_state.height, rgb);
}

const uint8_t *dev_pixels()
{
    return dev_state.mode ? dev_state.pixels.data() : nullptr;
}

void dev_display_rgb(int value, uint8_t rgb[3])
{
    if (!dev_state.mode) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        return;
    }
    uint32_t v = dev_state.shown[value & (dev_state.mode->colours - 1)];
    for (int i = 0; i < 3; ++i)
        rgb[i] = static_cast<uint8_t>((((v >> (8 * i)) & 0x3F) * 255 + 31) / 63);
}
