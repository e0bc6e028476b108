// The SDL2 window that shows the framebuffer of the graphics device. Only the
// device and the key source use it, and only in an interactive run.
#pragma once

#include <cstdint>

// Opens (or reshapes) the window for a width x height framebuffer shown at a
// 4:3 shape. Returns false when no window can be opened (no display).
bool win_open(int width, int height, const char *title);
// Opens the window of the native screen at *width x *height, or less when the
// desktop is smaller (the 4:3 shape kept), and shown pixel for pixel. When the
// window is open already it keeps its size. Either way the framebuffer size
// to use, the window's own size, is left in *width and *height.
bool win_open_native(int *width, int *height, const char *title);
// Whether the open window shows a native screen, which follows its size.
bool win_follows_size();
// The window's size in pixels; false when no window is open.
bool win_size(int *width, int *height);
void win_close();
bool win_is_open();
void win_set_title(const char *title);
// Uploads the framebuffer (colour indices, row by row) through the 256-entry
// colour table (0x00RRGGBB) and shows it.
void win_present(const uint8_t *pixels, int width, int height, const uint32_t *rgb);
// Shows the last uploaded frame again (after an expose or a resize).
void win_repaint();
// A position in the window as SDL reports it (in the renderer's logical size:
// the 4:3 shown size, or the native screen's own) to a framebuffer pixel.
void win_to_framebuffer(int x, int y, int *fb_x, int *fb_y);
// The SDL id of the window, 0 when none is open.
uint32_t win_id();
