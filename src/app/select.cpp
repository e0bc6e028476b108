#include "app/select.h"

#include "gfx/frame.h"
#include "gfx/layout.h"
#include "gfx/traces.h"

namespace
{

int first_on(const plot_file *file)
{
    int f = 0;
    while (f < file->sv_count && file->traces[f].on == 0)
        ++f;
    return f;
}

int position_before(int position)
{
    return position > 0 ? position - 1 : 0;
}

// The first panel moves by position in its own SV list and gives the SV
// identity that the later panels follow.
sv_id step_first_panel(plot_file *file, int action)
{
    const int last = file->sv_count - 1;
    int f = first_on(file);
    if (f > last)
        f = 0; // the panel always has a trace on; keep a sane start if not
    int target = 0;
    switch (action) {
    case SEL_NEXT:
        target = f < last ? f + 1 : f;
        break;
    case SEL_PREV:
        target = file->p_returns_to;
        break;
    case SEL_FIRST:
        target = 0;
        break;
    default:
        target = last;
        break;
    }
    if (target < 0 || target > last)
        target = 0;
    for (int i = f; i <= last; ++i)
        file->traces[i].on = 0;
    file->traces[target].on = 1;
    file->p_returns_to = position_before(target);
    return io_trace_id(file->traces[target]);
}

// The other panels show the SV of the same identity (G05, not R05).
void follow_sv(plot_file *file, sv_id selected)
{
    bool found = false;
    for (int i = 0; i < file->sv_count; ++i) {
        sv_trace &trace = file->traces[i];
        if (!found && io_trace_id(trace) == selected) {
            found = true;
            trace.on = 1;
            file->p_returns_to = position_before(i);
        } else {
            trace.on = 0;
        }
    }
}

void select_all(plot_file *file)
{
    file->p_returns_to = first_on(file);
    for (int i = 0; i < file->sv_count; ++i)
        file->traces[i].on = 1;
}

} // namespace

void app_select(plot_list list, int action)
{
    const int n = plot_list_len(list);
    sv_id selected_sv{};
    for (int k = 0; k < n; ++k) {
        plot_file *file = list[k];
        if (action == SEL_ALL)
            select_all(file);
        else if (k == 0)
            selected_sv = step_first_panel(file, action);
        else
            follow_sv(file, selected_sv);
    }
}

void plt_select(gr_canvas &cv, const draw_style &style, plot_list list, const panel_views &views,
                int action)
{
    const int n = plot_list_len(list);
    if (n == 0)
        return;
    app_select(list, action);
    for (int k = 0; k < n; ++k) {
        const plot_file *file = list[k];
        const panel_view &view = views[static_cast<size_t>(k)];
        // Only this panel is redrawn; scales and labels stay as they are.
        plt_clear_panel(cv, style, view);
        plt_frame(cv, file, view);
        plt_title(cv, file, view, style);
        plt_traces(cv, style, file, view);
    }
    plt_marks(cv, style, list, views);
}
