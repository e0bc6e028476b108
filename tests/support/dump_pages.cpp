/*
 * Turns the hex image rows of a PostScript dump back into screens of colour indices, describes the
 * first pixel where two such screens differ, and builds COMPACT text from callbacks. The functions
 * share no state, and only a mismatch writes to disk, through write_failed_pictures.
 */
#include "dump_pages.h"

#include "picture_png.h"

#include <cstdio>
#include <sstream>

std::vector<std::vector<uint8_t>> dump_screens(const std::string &ps, int width, int height)
{
    std::vector<std::vector<uint8_t>> pages;
    const std::string start = "/Lines [\r\n";
    for (size_t at = ps.find(start); at != std::string::npos; at = ps.find(start, at + 1)) {
        std::vector<uint8_t> page;
        size_t line = at + start.size();
        for (int y = 0; y < height && line < ps.size(); ++y) {
            for (int x = 0; x < width; ++x) {
                // The first character of a row is not a pixel, hence the + 1; after it comes one
                // hex digit a pixel, '9' giving 9 and 'A' giving 10.
                const char c = ps[line + 1 + static_cast<size_t>(x)];
                page.push_back(static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10));
            }
            line = ps.find("\r\n", line) + 2;
        }
        pages.push_back(page);
    }
    return pages;
}

std::string screen_difference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b,
                              int width)
{
    // The loop and the picture writer both index b by the size of a, so unequal sizes must stop
    // here.
    if (a.size() != b.size())
        return "sizes differ";
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return "pixel " + std::to_string(i % width) + "," + std::to_string(i / width) + ": " +
                   std::to_string(a[i]) + " vs " + std::to_string(b[i]) + "; " +
                   write_failed_pictures(width, static_cast<int>(a.size() / width), a.data(),
                                         b.data());
    return "";
}

std::string compact_file(const std::vector<int> &svs, int epochs,
                         const std::function<double(int, int)> &value, const std::string &title,
                         const std::function<char(int, int)> &mark)
{
    std::ostringstream f;
    f << "COMPACT\n" << title << "\nSVS";
    for (int sv : svs)
        f << ' ' << sv << ':';
    f << "\n";
    for (int epoch = 0; epoch < epochs; ++epoch) {
        // Only the first record spells out its list, as in "2 1 2" for two SVs; the later ones
        // write -1 in its place.
        if (epoch == 0) {
            f << svs.size();
            for (size_t i = 1; i <= svs.size(); ++i)
                f << ' ' << i;
            f << '\n';
        } else {
            f << "-1\n";
        }
        for (size_t i = 0; i < svs.size(); ++i) {
            char token[40];
            std::snprintf(token, sizeof token, "%.3f", value(static_cast<int>(i), epoch));
            // An empty std::function throws when called, so it is tested first.
            const char m = mark ? mark(static_cast<int>(i), epoch) : 0;
            f << (i ? " " : "");
            if (m != 0)
                f << m;
            f << token;
        }
        f << '\n';
    }
    f << "END\n";
    return f.str();
}
