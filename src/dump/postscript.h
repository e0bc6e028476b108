// The screen as a PostScript page in morlen.ps.
#pragma once

#include "platform/sink.h"

#include <cstdint>
#include <string>

// Appends one page of the screen's pixels (the pixel view of the screen
// sink; an empty page when it has none) to morlen.ps, creating the file with
// its prolog when it does not exist or is empty; with mono the page holds 1
// bit per pixel. Only a regular file is opened, without waiting; it is locked
// for the page, a tail cut inside a page is first cut back to the last whole
// page, and a file that does not begin as a dump is left alone. SIGINT,
// SIGTERM and SIGHUP wait while the page is written. Returns 1 when the page
// was written, -1 after reporting a failure on standard error.
int plt_dump_screen(const dev_sink &screen, bool mono);

// The screen's pixels as PostScript text: the prolog (when with_prolog) and one
// page, exactly as plt_dump_screen writes them, CR LF line ends included.
std::string ps_screen_page(const dev_sink &screen, bool with_prolog, bool mono);

// One screen row as the hex digits of an image row: pixels packed most
// significant bits first, 8 a byte with 2 levels or 2 a byte with 16 levels;
// values are limited first (2 levels: non-zero is 1; 16 levels: above 15 is 15).
// A row that ends inside a byte ends with that byte printed with "%2X".
std::string ps_encode_row(const uint8_t *pixels, int width, int levels);
