// Pictures of a failed picture comparison as PNG files: what was drawn, what
// was expected and where they differ, so that a failure can be looked at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A PNG file (8-bit RGB, no interlace) of w x h pixels, rgb row by row.
std::string png_encode_rgb(int w, int h, const std::vector<uint8_t> &rgb);

// Writes <test>-<n>-actual.png, -expected.png and -difference.png (differing
// pixels white, the rest a dark copy of the expected picture) into the
// tests' build folder, the colour indices shown in the current video mode's
// colours. Returns a line naming the three files, for the failure message.
std::string write_failed_pictures(int w, int h, const uint8_t *got, const uint8_t *want);
