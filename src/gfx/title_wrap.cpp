// Panel titles with a legend. Sections: where the names go; the legend title.
#include "gfx/title_wrap.h"

#include <cstdio>
#include <string>

// ---- where the names go -----------------------------------------------------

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
        // The gap after a name is not part of the test, so a name may end exactly at right. After
        // a wrap the name is placed without a second test, so one that is too wide runs past
        // right. The sum is widened to keep it from overflowing.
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

// ---- the legend title -------------------------------------------------------

namespace
{

// The size of text must match the limit of 16 that plt_sv_name writes with.
struct legend_name {
    char text[16];
    int32_t colour;
};

// The names a legend title shows, each in its colour: the k-th trace that is
// on takes entry k of the colour cycle, as its trace does. With no view
// every trace counts as on.
std::vector<legend_name> legend_names(const draw_style &style, const plot_file *file,
                                      const panel_view *view, bool every)
{
    std::vector<legend_name> names;
    int index = 0;
    for (int k = 0; k < file->sv_count; ++k) {
        const sv_trace &trace = file->traces[k];
        const bool on = view == nullptr || panel_shows(*view, k);
        if (!on && !every)
            continue;
        legend_name n{};
        plt_sv_name(trace, n.text);
        if (style.mono)
            n.colour = on ? style.fg_colour : style.dim_colour;
        else
            n.colour = style_trace_colour(style, index, io_trace_id(trace));
        index += on;
        names.push_back(n);
    }
    if (names.empty()) {
        legend_name none{"NO SVS ON", style.fg_colour};
        names.push_back(none);
    }
    return names;
}

std::vector<int> widths_of(gr_canvas &cv, const std::vector<legend_name> &names)
{
    std::vector<int> widths;
    for (const legend_name &n : names)
        widths.push_back(gr_text_width(cv, n.text));
    return widths;
}

// Counting the lines and drawing them both start from this x; if they differed, the lines reserved
// would not match the lines drawn.
int first_name_x(gr_canvas &cv, const plot_file *file, int left)
{
    return left + gr_text_width(cv, plot_file_path(file)) + 10;
}

} // namespace

void plt_sv_name(const sv_trace &trace, char *out)
{
    io_trace_name(trace, out);
}

int plt_title_pitch(gr_canvas &cv)
{
    return gr_text_height(cv) + 2;
}

int plt_legend_lines(gr_canvas &cv, const plot_file *file, int left, int max_lines)
{
    draw_style every_on;
    every_on.mono = true; // every SV named
    int lines = 1;
    plt_wrap_title(widths_of(cv, legend_names(every_on, file, nullptr, true)),
                   first_name_x(cv, file, left), left, gr_screen_width(cv), gr_text_width(cv, " "),
                   &lines);
    return lines < max_lines ? lines : (max_lines > 1 ? max_lines : 1);
}

void plt_legend_title(gr_canvas &cv, const draw_style &style, const plot_file *file,
                      const panel_view &view)
{
    const int left = static_cast<int>(view.screen_box.x_low);
    const int lines = view.title_lines > 1 ? view.title_lines : 1;
    const int pitch = plt_title_pitch(cv);
    const double top_row =
        (double(view.screen_box.y_low) - 5) - gr_text_height(cv) - (lines - 1) * pitch;
    gr_text(cv, left, static_cast<int32_t>(top_row), plot_file_path(file));

    const std::vector<legend_name> names = legend_names(style, file, &view, style.mono);
    int used = 0;
    const std::vector<title_place> places =
        plt_wrap_title(widths_of(cv, names), first_name_x(cv, file, left), left,
                       gr_screen_width(cv), gr_text_width(cv, " "), &used);
    const int saved = gr_get_color(cv);
    for (size_t i = 0; i < names.size() && places[i].line < lines; ++i) {
        gr_set_color(cv, names[i].colour);
        gr_text(cv, places[i].x, static_cast<int32_t>(top_row + places[i].line * pitch),
                names[i].text);
    }
    gr_set_color(cv, saved);
}
