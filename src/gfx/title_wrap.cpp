#include "gfx/title_wrap.h"

std::vector<title_place> plt_wrap_title(const std::vector<int> &widths, int first_x, int left,
                                        int right, int gap, int *lines)
{
    std::vector<title_place> places;
    places.reserve(widths.size());
    int line = 0;
    int x = first_x;
    // A line that begins at the left edge with nothing on it takes any name,
    // so that a name too wide for every line cannot loop.
    bool empty_line = first_x <= left;
    for (const int w : widths) {
        if (!empty_line && static_cast<long long>(x) + w > right) {
            ++line;
            x = left;
        }
        places.push_back(title_place{line, x});
        x += w + gap;
        empty_line = false;
    }
    *lines = line + 1;
    return places;
}
