// A figure for print: paths and texts in points (1/72 inch, y down from
// the top left corner), written as SVG by our own writer, as a PDF page or a
// PNG image by cairo. Unlike the screen's pictures it has line widths,
// fonts of any size (a proportional sans: DejaVu Sans through fontconfig)
// and text anchored at its start, middle or end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct fig_rgb {
    uint8_t r, g, b;
};

inline bool operator==(fig_rgb a, fig_rgb b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// A path: points as x, y pairs; stroked when width > 0, filled when fill.
// Drawn inside clip (x0, y0, x1, y1) when clipped.
struct fig_path {
    std::vector<float> xy;
    fig_rgb stroke{0, 0, 0};
    float width = 0.0f; // points; 0: not stroked
    bool closed = false;
    bool fill = false;
    fig_rgb fill_colour{255, 255, 255};
    bool clipped = false;
    float clip[4] = {0, 0, 0, 0};
};

enum class fig_anchor { start, middle, end };

// A line of text: its baseline starts at x, y (or has its middle or end
// there). Bytes outside printable ASCII are written as U+FFFD in the SVG.
struct fig_text {
    float x = 0.0f, y = 0.0f;
    std::string text;
    float size = 10.0f; // points
    fig_anchor anchor = fig_anchor::start;
    fig_rgb colour{0, 0, 0};
    bool bold = false;
};

struct fig_item {
    bool is_text = false;
    fig_path path;
    fig_text text;
};

struct figure {
    float width = 0.0f; // points
    float height = 0.0f;
    fig_rgb background{255, 255, 255};
    std::vector<fig_item> items; // drawn in order
};

void fig_add_path(figure &f, fig_path path);
void fig_add_text(figure &f, fig_text text);

// The font's families as the SVG names them: DejaVu Sans, then fallbacks.
extern const char FIG_FONT_FAMILIES[];

// The width of text in the font at size points, from the advances of DejaVu
// Sans (the layout uses it, so that the figure is laid out the same whether
// or not the font is at hand).
float fig_text_width(const std::string &text, float size);

// The figure as an SVG document (width and height attributes in px_w x
// px_h when both are above 0, else in points; its viewBox in points).
std::string fig_svg(const figure &f, int px_w, int px_h);

// The figure on one PDF page of its size, or as a px_w x px_h PNG (8-bit RGB,
// with dpi in its pHYs chunk when dpi > 0), drawn by cairo. False with the
// reason in *error ("Could not write PATH: reason"); no file is left behind.
bool fig_write_pdf(const figure &f, const char *path, std::string *error);
bool fig_write_png(const figure &f, const char *path, int px_w, int px_h, int dpi,
                   std::string *error);
