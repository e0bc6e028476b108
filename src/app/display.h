// Opening the display, the print-screen and the shutdown.
#pragma once

#include "app/settings.h"
#include "platform/sink.h"

// Reports the adapter, sets the matching graphics mode (opening the window
// when interactive) and loads the palette. Exits with status 1 when no mode
// can be used.
void app_display_open(int interactive, const app_settings &settings);
// A native screen in a window takes the window's size again after a resize,
// with the palette loaded. True when the screen changed size and is to be
// drawn again.
bool app_display_follow_window(const app_settings &settings);
// Sends the screen's pixels to the print spooler as one PostScript page,
// waiting for the spooler at most wait_ms at each step.
void app_print_screen(const dev_sink &screen, const app_settings &settings, int wait_ms);
// Restores the start-up mode (closing the window).
void app_display_close();
