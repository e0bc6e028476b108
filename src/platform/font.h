// The 8x8 fixed-pitch screen font: one glyph for every character code 0 to
// 255. Printable ASCII (32 to 126) has designed letter shapes; every other
// code is shown as a "hex box": a bar across the top (dotted for the control
// codes 0 to 31 and 127, solid for 128 to 255) over the code's two hex digits.
#pragma once

#include <cstdint>

constexpr int FONT_WIDTH = 8;
constexpr int FONT_HEIGHT = 8;

// The 8 rows of a glyph from the top; bit 7 of a row is its leftmost pixel.
const uint8_t *font_glyph(unsigned char code);
