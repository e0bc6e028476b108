// The pages of a morlen.ps, read back into screens of colour indices, and
// COMPACT files made up for the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Every page of a 16-level dump of a width x height screen, row by row.
std::vector<std::vector<uint8_t>> dump_screens(const std::string &ps, int width, int height);

// The first pixel where two screens differ, as text, with the names of the
// actual (a), expected (b) and difference PNGs written for a look at them
// (support/picture_png.h); "" when they are equal.
std::string screen_difference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b,
                              int width);

// A COMPACT file of the given number of records with the given SVs, every SV
// listed in every record; value(sv position, record) gives each value, written
// with three decimals, and mark(sv position, record), when given, the event
// mark before it (0 for none). The first record's epoch is the number of SVs
// (its count), so record r is at epoch svs.size() + r.
std::string compact_file(const std::vector<int> &svs, int epochs,
                         const std::function<double(int, int)> &value,
                         const std::string &title = "ZOOM TEST",
                         const std::function<char(int, int)> &mark = nullptr);
