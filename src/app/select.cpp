#include "app/select.h"

#include "gfx/frame.h"
#include "gfx/layout.h"
#include "gfx/traces.h"

namespace
{

int first_on(const panel_view &view)
{
    int f = 0;
    while (f < static_cast<int>(view.on.size()) && view.on[static_cast<size_t>(f)] == 0)
        ++f;
    return f;
}

int position_before(int position)
{
    return position > 0 ? position - 1 : 0;
}

// The first panel moves by position in its own SV list and gives the SV
// identity that the later panels follow.
sv_id step_first_panel(const plot_file *file, panel_view *view, int action)
{
    const int last = file->sv_count - 1;
    int f = first_on(*view);
    if (f > last)
        f = 0; // the panel always has a trace on; keep a sane start if not
    int target = 0;
    switch (action) {
    case SEL_NEXT:
        target = f < last ? f + 1 : f;
        break;
    case SEL_PREV:
        target = view->p_returns_to;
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
    view->on.assign(static_cast<size_t>(file->sv_count), 0);
    view->on[static_cast<size_t>(target)] = 1;
    view->p_returns_to = position_before(target);
    return io_trace_id(file->traces[target]);
}

// The other panels show the SV of the same identity (G05, not R05).
void follow_sv(const plot_file *file, panel_view *view, sv_id selected)
{
    bool found = false;
    view->on.assign(static_cast<size_t>(file->sv_count), 0);
    for (int i = 0; i < file->sv_count; ++i) {
        if (!found && io_trace_id(file->traces[i]) == selected) {
            found = true;
            view->on[static_cast<size_t>(i)] = 1;
            view->p_returns_to = position_before(i);
        }
    }
}

void select_all(const plot_file *file, panel_view *view)
{
    view->p_returns_to = first_on(*view);
    view->on.assign(static_cast<size_t>(file->sv_count), 1);
}

} // namespace

void app_select(plot_list list, panel_views *views, int action)
{
    const int n = plot_list_len(list);
    sv_id selected_sv{};
    for (int k = 0; k < n; ++k) {
        const plot_file *file = list[k];
        panel_view *view = &(*views)[static_cast<size_t>(k)];
        if (file->sv_count <= 0)
            continue;
        if (action == SEL_ALL)
            select_all(file, view);
        else if (k == 0)
            selected_sv = step_first_panel(file, view, action);
        else
            follow_sv(file, view, selected_sv);
    }
}

void plt_select(gr_canvas &cv, const draw_style &style, plot_list list, panel_views *views,
                int action)
{
    const int n = plot_list_len(list);
    if (n == 0)
        return;
    app_select(list, views, action);
    for (int k = 0; k < n; ++k) {
        const plot_file *file = list[k];
        const panel_view &view = (*views)[static_cast<size_t>(k)];
        // Only this panel is redrawn; scales and labels stay as they are.
        plt_clear_panel(cv, style, view);
        plt_frame(cv, file, view);
        plt_title(cv, file, view, style);
        plt_traces(cv, style, file, view);
    }
    plt_marks(cv, style, list, *views);
}
