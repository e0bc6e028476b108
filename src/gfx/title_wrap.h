// Panel titles with a legend: where the SV names go when the title may wrap
// (the names follow the file name on the title's first line, and a name
// that would run past the right end of the room starts a new line at the
// left edge), the name of an SV, and the drawing of such a title.
#pragma once

#include "gfx/primitives.h"
#include "gfx/style.h"
#include "io/panel_view.h"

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

// The name of an SV in titles: its label when it has one, else the name of
// its identity ("SVnn", "G05"; io_trace_name).
// out has room for 16 characters.
void plt_sv_name(const sv_trace &trace, char *out);

// Rows between the tops of two lines of a title.
int plt_title_pitch(gr_canvas &cv);

// The lines a legend title of the file takes with every SV named, when the
// panel's left edge is at column left, and at most max_lines.
int plt_legend_lines(gr_canvas &cv, const plot_file *file, int left, int max_lines);

// The legend title of a panel on its view.title_lines lines above the plot
// area: the file name, then the names of the SVs that are on, each in its
// trace's colour ("NO SVS ON" when none is); with mono every SV, those that
// are on in the foreground colour and the others in the dim colour. Names
// that would need more lines are left out.
void plt_legend_title(gr_canvas &cv, const draw_style &style, const plot_file *file,
                      const panel_view &view);
