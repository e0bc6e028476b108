// Reading back the pictures svplot writes, rendering its SVG and PDF files
// with the usual command-line tools, and comparing pictures that may differ
// by the smoothing of edges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct rgb_image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb; // 0x00RRGGBB, row by row from the top

    uint32_t at(int x, int y) const
    {
        return rgb[static_cast<size_t>(y) * width + x];
    }
};

// A PNG file decoded (by cairo, not by svplot's writer).
bool read_png(const std::string &path, rgb_image *out, std::string *why);
// An SVG file rendered pixel for pixel with rsvg-convert.
bool render_svg(const std::string &path, rgb_image *out, std::string *why);
// The first page of a PDF file rendered with pdftoppm at dpi.
bool render_pdf(const std::string &path, double dpi, rgb_image *out, std::string *why);

// A w x h picture read off a rendering at k rendered pixels a picture pixel
// whose picture starts at (dx, dy): each pixel the one under its centre.
rgb_image sample_at_centres(const rgb_image &rendered, int w, int h, double k, double dx,
                            double dy);

// How two pictures of the same drawing agree when one of them has smoothed
// edges: a pixel of `want` that is not white counts as found when `got` has a
// pixel within `reach` pixels of it whose every channel lies within `levels`
// of it.
struct picture_match {
    long long checked = 0; // pixels of want that are not white
    long long found = 0;
    std::string misses; // the first few pixels not found, "(x,y) " each
};
picture_match match_pixels(const rgb_image &want, const rgb_image &got, int reach, int levels);
