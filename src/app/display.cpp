/*
 * Turns the detected adapter into a graphics mode and palette, keeps a native screen in step with
 * its window, and prints or closes the screen. The device layer holds the current mode, so these
 * functions keep no state and ask for the configuration again when they need it.
 */
#include "app/display.h"

#include "app/settings.h"
#include "dump/postscript.h"
#include "platform/device.h"
#include "platform/print.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

[[noreturn]] void quit_with(int status)
{
    std::fflush(stdout);
    std::exit(status);
}

} // namespace

void app_display_open(int interactive, const app_settings &settings)
{
    dev_use_window(interactive);
    dev_videoconfig config;
    dev_get_videoconfig(&config);

    const char *name = "NONE\n";
    // Mode 0 means no usable mode; an adapter without a case below keeps it and ends the run.
    int mode = 0;
    switch (config.adapter) {
    case DEV_CGA:
        name = "CGA\n";
        mode = 4;
        break;
    case DEV_HERCULES:
        name = "HERCULES\n";
        mode = 11;
        break;
    case DEV_MCGA:
        name = "MCGA\n";
        mode = 19;
        break;
    case DEV_EGA:
        // EGA is the one adapter whose mode also depends on the monitor: 15 for mono, 16
        // otherwise.
        if (config.monitor == DEV_MONO_MONITOR) {
            name = "EGA MONO\n";
            mode = 15;
        } else {
            name = "EGA COLOR\n";
            mode = 16;
        }
        break;
    case DEV_VGA:
        name = "VGA\n";
        mode = 18;
        break;
    case DEV_SVGA:
        name = "SVGA\n";
        mode = 18;
        break;
    case DEV_NATIVE:
        name = "NATIVE\n";
        mode = DEV_NATIVE_MODE;
        break;
    default:
        break;
    }
    // Printed before the mode is checked, so a run that fails still names its adapter. Each name
    // brings its own line feed.
    std::printf("Adapter: %s", name);
    if (mode == 0)
        quit_with(1);
    if (dev_set_video_mode(mode) == 0) {
        std::printf("Error opening graphics driver.\n");
        quit_with(1);
    }
    dev_remap_all_palette(settings.palette); // outcome ignored: fixed palettes stay as they are
}

bool app_display_follow_window(const app_settings &settings)
{
    dev_videoconfig config{};
    dev_get_videoconfig(&config);
    int w = 0, h = 0;
    // The window is asked for its size only in native mode; w and h are used only when that call
    // succeeds.
    if (config.mode != DEV_NATIVE_MODE || !dev_window_size(&w, &h))
        return false;
    // An unchanged size stops here, so the caller does not redraw for nothing.
    if (w == config.numxpixels && h == config.numypixels)
        return false;
    // Setting the mode again takes the window's size; a window that can no
    // longer show it is closed, which ends the keyboard loop.
    if (dev_set_video_mode(DEV_NATIVE_MODE) == 0)
        return false;
    dev_remap_all_palette(settings.palette);
    return true;
}

void app_print_screen(const dev_sink &screen, const app_settings &settings, int wait_ms)
{
    // The page stays in this local string until print_spool returns, as the spooler is given a
    // bare pointer and length.
    const std::string page = ps_screen_page(screen, true, settings[mono] != 0);
    print_spool(page.data(), page.size(), wait_ms);
}

void app_display_close()
{
    dev_set_video_mode(DEV_DEFAULT_MODE);
}
