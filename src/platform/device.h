// The graphics device: a software framebuffer that stands in for a PC graphics
// adapter. It offers the operations the drawing code needs (video
// configuration, modes, palette, colours, lines, filled polygons, 8x8 text,
// pixel reads) and, when asked to, shows the framebuffer in an SDL2 window.
#pragma once

#include <cstdint>

// Adapter classes reported by the video configuration.
enum dev_adapter : int16_t {
    DEV_NODISPLAY = -1,
    DEV_UNKNOWN = 0,
    DEV_MDPA = 1,
    DEV_CGA = 2,
    DEV_HERCULES = 3,
    DEV_MCGA = 4,
    DEV_EGA = 5,
    DEV_VGA = 6,
    DEV_SVGA = 7,
    DEV_NATIVE = 8, // a screen of any size (SVPLOT_ADAPTER=native)
};

// Monitor types reported by the video configuration.
enum dev_monitor : int16_t {
    DEV_MONO_MONITOR = 1,
    DEV_COLOR_MONITOR = 2,
    DEV_ANALOG_COLOR = 3,
};

// The mode active when the program started (text mode): setting it leaves
// graphics, closes the window and frees the framebuffer.
constexpr int DEV_DEFAULT_MODE = -1;
// The native mode: 16 colours as in mode 18, at the size given by
// dev_set_native_size (or the window's size), with the 8x8 font drawn at a
// whole scale from the screen's height: 1 below 600 rows, 2 below 1200, ...,
// but never so large that a line of 70 characters (the status line) would
// not fit across the screen.
constexpr int DEV_NATIVE_MODE = 20;
constexpr int DEV_NATIVE_MIN_WIDTH = 320;
constexpr int DEV_NATIVE_MIN_HEIGHT = 200;
constexpr int DEV_NATIVE_MAX_SIZE = 8192;
constexpr int DEV_NATIVE_DEFAULT_WIDTH = 1280;
constexpr int DEV_NATIVE_DEFAULT_HEIGHT = 960;

struct dev_videoconfig {
    int16_t numxpixels; // 0 in text mode
    int16_t numypixels;
    int16_t numcolors;
    int16_t adapter;
    int16_t monitor;
    int16_t mode;
};

struct dev_point {
    int16_t x;
    int16_t y;
};

// The adapter and monitor codes come from the environment variable
// SVPLOT_ADAPTER (vga when unset; svga, ega, ega-mono, mcga, cga, hercules,
// native, none), read at the first query.
void dev_get_videoconfig(dev_videoconfig *config);
// Makes the next query read SVPLOT_ADAPTER again.
void dev_reread_adapter();
// Non-zero on success, 0 on failure (unknown mode, or no window could be opened).
// Any of the seven modes can be set whatever the adapter reported. A new mode
// starts all 0, draws in its highest colour, at position (0, 0). The native
// mode in a window takes the window's size: the size last given to
// dev_set_native_size when the window opens (less when the desktop is
// smaller), the window's own size when it is set again after a resize.
int dev_set_video_mode(int mode);
// The size of the native screen (each side held within 320x200 to 8192x8192;
// 1280x960 until set). Takes effect when the native mode is next set.
void dev_set_native_size(int width, int height);
// The scale of the 8x8 font for a native screen of this size.
int dev_native_font_scale(int width, int height);
// The window's drawable size in pixels; 0 when no window is open.
int dev_window_size(int *width, int *height);
// Palette entries 0 to 15; does nothing in modes 4, 11 and 15. Non-zero on success.
int dev_remap_all_palette(const uint32_t *colours);
// Sets the drawing colour (masked with colours - 1) and returns the previous one.
int dev_set_color(int colour);
int dev_get_color();
// Pixel value 0 shows this colour (0x00BBGGRR); returns the previous one.
uint32_t dev_set_bkcolor(uint32_t colour);
void dev_moveto(int16_t x, int16_t y);
void dev_lineto(int16_t x, int16_t y);
void dev_fill_polygon(int n, const dev_point *points);
// Fills the columns x0 to x1 and the rows y0 to y1 (either order, both ends
// included) in the current colour, clipped to the screen: the pixels of lines
// along each of those rows. The current position is unchanged.
void dev_fill_rect(int x0, int y0, int x1, int y1);
// A line from (x0, y0) to (x1, y1) and a filled rectangle in the given
// colour (as the device holds it), drawn only on the rows from row_lo to
// row_hi: there pixel for pixel as lineto from (x0, y0) and fill_rect draw
// them. The position and colour stay. Calls on rows apart may be made at once
// from several threads: a picture on the framebuffer sink is painted so, in
// bands of rows.
void dev_line_in_rows(int x0, int y0, int x1, int y1, int colour, int row_lo, int row_hi);
void dev_fill_rect_in_rows(int x0, int y0, int x1, int y1, int colour, int row_lo, int row_hi);
void dev_outtext(const char *text);
int dev_text_extent(const char *text);
int dev_font_height();
// The colour index of a pixel; -1 outside the screen or with no graphics mode.
int dev_get_pixel(int16_t x, int16_t y);

// Whether setting a graphics mode also opens a window (the interactive run).
void dev_use_window(int on);
// Shows the framebuffer in the window now, when there is one.
void dev_present();
// The window's title ("svplot" until set); takes effect at once when open.
void dev_set_window_title(const char *title);

// Read access for the window, the dumps and the tests: numxpixels x numypixels
// colour indices, row by row from the top; null with no graphics mode.
const uint8_t *dev_pixels();
// The 8-bit red, green and blue shown for a pixel value in the current mode
// (the value masked with colours - 1); a 6-bit level v shows as
// (v * 255 + 31) / 63. What a new mode shows before any palette change:
//   mode 4:  black, light cyan, light magenta, white (the bright CGA palette)
//   mode 11: black, white
//   mode 15: four grey levels 0, 21, 42, 63
//   16, 18:  the 16 standard colours (the palette table's values)
//   mode 19: 0-15 as mode 18, 16-31 a grey ramp from black to white,
//            32-247 a 6x6x6 colour cube (levels 0, 13, 25, 38, 50, 63; red
//            slowest, blue fastest), 248-255 black.
// Set-background-colour changes what value 0 shows (except in mode 11);
// remapping the palette replaces entries 0 to 15, background included.
void dev_display_rgb(int value, uint8_t rgb[3]);
