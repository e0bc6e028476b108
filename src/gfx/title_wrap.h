// Where the SV names of a panel title go when the title may wrap: the names
// follow the file name on the title's first line, and a name that would run
// past the right end of the room starts a new line at the left edge.
#pragma once

#include <vector>

struct title_place {
    int line; // 0 for the first line of the title
    int x;    // left column of the name
};

// widths: each name's width in pixels, in title order; first_x: the column of
// the first name (after the file name); left: the column where later lines
// begin; right: the first column past the room; gap: the pixels between two
// names. A name wider than a whole line still gets a line of its own. Returns
// one place per name; *lines gets the number of lines (1 when there is no
// name).
std::vector<title_place> plt_wrap_title(const std::vector<int> &widths, int first_x, int left,
                                        int right, int gap, int *lines);
