// The screen: the status line at the bottom and one panel per file stacked
// from the top, each with a title strip above its plot area and room for the
// tick labels and the axis title below it.
#include "gfx/layout.h"

#include "gfx/frame.h"
#include "gfx/primitives.h"
#include "gfx/title_wrap.h"
#include "gfx/traces.h"

#include <cstdio>
#include <cstring>

const char VERSION_DATE[] = "12/11/97";

namespace
{

const char SHORT_STATUS[] = "VER %s: N P F L A M D Q"; // the keys alone

// The status line's commands; when the style fits texts and the line is too
// wide for the screen, the keys alone.
void status_text(gr_canvas &cv, const draw_style &style, char *buffer, size_t size)
{
    std::snprintf(buffer, size,
                  "VER %s: (N)ext (P)rev (F)irst (L)ast (A)ll (M)arks (D)ump PS (Q)uit",
                  VERSION_DATE);
    if (style.fit_texts && 2 + gr_text_width(cv, buffer) > gr_screen_width(cv) - 1)
        std::snprintf(buffer, size, SHORT_STATUS, VERSION_DATE);
}

constexpr int TITLE_BUFFER = 1000; // a title text, terminator included

// The SV list of a title: "SVnn " (or the SV's label and a blank) for every
// trace that is on, or "NO SVS ON".
// A list longer than the title buffer ends with "..." after the last entry
// that fits with it; such a list is far wider than any screen anyway.
void sv_list(const plot_file *file, const panel_view &view, char *out)
{
    constexpr int limit = TITLE_BUFFER - 1;
    int len = 0;
    int before_last = 0; // length before the entry appended last
    bool any = false;
    bool cut = false;
    out[0] = '\0';
    for (int k = 0; k < file->sv_count; ++k) {
        const sv_trace &trace = file->traces[k];
        if (!panel_shows(view, k))
            continue;
        any = true;
        char name[16];
        plt_sv_name(trace, name);
        char entry[24];
        const int n = std::snprintf(entry, sizeof entry, "%s ", name);
        if (len + n > limit) {
            cut = true;
            break;
        }
        std::memcpy(out + len, entry, static_cast<size_t>(n) + 1);
        before_last = len;
        len += n;
    }
    if (!any) {
        std::strcpy(out, "NO SVS ON");
        return;
    }
    if (cut) {
        if (len + 3 > limit)
            len = before_last;
        std::memcpy(out + len, "...", 4);
    }
}

} // namespace

void plt_title(gr_canvas &cv, const plot_file *file, const panel_view &view,
               const draw_style &style)
{
    if (style.legend) {
        plt_legend_title(cv, style, file, view);
        return;
    }
    const float left = view.screen_box.x_low;
    const float top = view.screen_box.y_low;
    const int h = gr_text_height(cv);
    const double ty = (double(top) - 5) - h;
    const char *name = plot_file_path(file);
    gr_text(cv, static_cast<int32_t>(left), static_cast<int32_t>(ty), name);
    const double tx = double(left) + (gr_text_width(cv, name) + 10);

    char list[TITLE_BUFFER];
    sv_list(file, view, list);
    gr_text(cv, static_cast<int32_t>(tx), static_cast<int32_t>(ty), list);
}

void plt_clear_panel(gr_canvas &cv, const draw_style &style, const panel_view &view)
{
    const int x_last = gr_screen_width(cv) - 1;
    const int saved = gr_get_color(cv);
    gr_set_color(cv, style.bg_colour);

    const plot_box &s = view.screen_box;
    const gr_rect plot_area = {
        static_cast<int32_t>(s.x_high + 0.5), static_cast<int32_t>(s.x_low + 0.5),
        static_cast<int32_t>(s.y_high + 0.5), static_cast<int32_t>(s.y_low + 0.5)};
    gr_box(cv, &plot_area, style.bg_colour);

    const double top = s.y_low;
    const int h = gr_text_height(cv);
    // A wrapped title has its lines above the last one.
    const int above = view.title_lines > 1 ? (view.title_lines - 1) * plt_title_pitch(cv) : 0;
    const gr_rect title_strip = {x_last, plot_area.x_low, static_cast<int32_t>(top - 5),
                                 static_cast<int32_t>((top - 5) - h - above)};
    gr_box(cv, &title_strip, style.bg_colour);

    gr_set_color(cv, saved);
}

namespace
{

// The column where text ends the status line two characters clear of its
// commands; -1 when it does not fit.
int note_column(gr_canvas &cv, const char *status, const char *text)
{
    const int gap = 2 * gr_text_width(cv, " ");
    const int x = (gr_screen_width(cv) - 1) - 2 - gr_text_width(cv, text);
    return x < 2 + gr_text_width(cv, status) + gap ? -1 : x;
}

} // namespace

bool plt_status_note(gr_canvas &cv, const draw_style &style, const char *text)
{
    char status[80];
    status_text(cv, style, status, sizeof status);
    const int h = gr_text_height(cv);
    const int row = (gr_screen_height(cv) - 1) - 2 - h;
    int x = note_column(cv, status, text);
    const int saved = gr_get_color(cv);
    // A screen that fits its texts gives the note the room of the commands'
    // words: the keys alone stand before it, as on a narrow screen.
    char keys[80];
    std::snprintf(keys, sizeof keys, SHORT_STATUS, VERSION_DATE);
    if (x < 0 && style.fit_texts && std::strcmp(status, keys) != 0) {
        x = note_column(cv, keys, text);
        if (x < 0)
            return false;
        const gr_rect line = {gr_screen_width(cv) - 1, 0, gr_screen_height(cv) - 1, row};
        gr_box(cv, &line, style.bg_colour);
        gr_set_color(cv, style.fg_colour);
        gr_text(cv, 2, row, keys);
    }
    if (x < 0)
        return false;
    gr_set_color(cv, style.fg_colour);
    gr_text(cv, x, row, text);
    gr_set_color(cv, saved);
    return true;
}

void plt_draw_all(gr_canvas &cv, const draw_style &style, plot_list list, panel_views *views)
{
    const int n = list != nullptr ? plot_list_len(list) : 0;
    const int w = gr_screen_width(cv);
    const int h_screen = gr_screen_height(cv);

    gr_set_color(cv, style.fg_colour);
    gr_set_bkcolor(cv, style.bg_colour);
    const gr_rect screen = {w - 1, 0, h_screen - 1, 0};
    gr_box(cv, &screen, style.bg_colour);

    const int h = gr_text_height(cv);
    char status[80];
    status_text(cv, style, status, sizeof status);
    gr_text(cv, 2, (h_screen - 1) - 2 - h, status);

    if (n <= 0)
        return;

    // The layout's numbers (h is the text height: 8, times the font's scale
    // on a native screen) place every row and column of the picture as it
    // has always been: the dumps and PNGs held by tests/regress/outputs.sha256
    // depend on each of them, so they stay even where a rounder one would do.
    //  - y_last: the last row a panel may use; the status line's h rows end
    //    2 rows above the screen's bottom and begin 3 rows below y_last.
    //  - margin: left of the plot area, 5 columns, the distance title (one
    //    character wide), 5 columns, the widest tick label, 3 columns.
    //  - plot_height: each panel gives 3h + 23 rows to its texts: h + 8 above
    //    (3 rows, the title, 5 rows down to the area), 2h + 13 below (the
    //    tick labels 3 rows down, the axis title 5 rows under them, 5 rows
    //    after), and 2 rows that stay blank above the status line.
    //  - right: 10 columns kept free so the label of the last tick, centred
    //    on the area's right edge, stays on the screen.
    const int y_last = (h_screen - 1) - (h + 5);
    int margin = 0;
    for (int i = 0; i < n; ++i) {
        const int width = plt_y_label_width(cv, (*views)[static_cast<size_t>(i)]);
        if (width > margin)
            margin = width;
    }
    margin = margin + h + 13;

    const int plot_height = (y_last + 1 - (3 * h + 23) * n) / n;
    const int left = 0 + margin;
    const int right = (w - 1) - 10;

    int y = 0;
    for (int i = 0; i < n; ++i) {
        const plot_file *file = list[i];
        panel_view &view = (*views)[static_cast<size_t>(i)];
        // A wrapped legend title takes its lines from the panel's plot area,
        // at most half of it; the panel keeps its place on the screen.
        const int pitch = plt_title_pitch(cv);
        view.title_lines =
            style.legend ? plt_legend_lines(cv, file, left, 1 + plot_height / 2 / pitch) : 0;
        const int extra = view.title_lines > 1 ? (view.title_lines - 1) * pitch : 0;
        y = y + h + 8 + extra;
        const int top = y;
        y = y + plot_height - extra;
        const int bottom = y;
        y = y + 2 * h + 13;
        view.screen_box.x_high = static_cast<float>(right);
        view.screen_box.x_low = static_cast<float>(left);
        view.screen_box.y_high = static_cast<float>(bottom);
        view.screen_box.y_low = static_cast<float>(top);
        plt_axis_labels(cv, file, view, style.fit_texts);
        plt_title(cv, file, view, style);
        plt_traces(cv, style, file, view);
    }
}
