#include "app/keyboard.h"

#include "app/display.h"
#include "app/export.h"
#include "app/readout.h"
#include "app/select.h"
#include "app/settings.h"
#include "dump/postscript.h"
#include "gfx/layout.h"
#include "gfx/traces.h"
#include "platform/device.h"
#include "platform/frame_trace.h"

namespace
{

// What the window source gives when a native screen's window changed size;
// no key byte has this value.
constexpr int WINDOW_RESIZED = 0x100;
// Home: a key without a character that the zoom gives a command.
constexpr int KEY_HOME = 0x101;

// The letter an extended key stands for; 0 for keys without a command.
int extended_key(int scan_code)
{
    switch (scan_code) {
    case KBD_RESIZE_SCAN:
        return WINDOW_RESIZED;
    case 71:
        return KEY_HOME;
    case 72:
        return 'N'; // up arrow
    case 75:
        return 'P'; // left arrow
    case 77:
        return 'N'; // right arrow
    case 80:
        return 'P'; // down arrow
    default:
        return 0;
    }
}

// What the loop draws on and with, and the view it changes.
struct loop_state {
    gr_canvas &cv;
    draw_style style;
    plot_list list;
    zoom_view *view;
};

// The readout for the cursor's last position, and the window title with it.
void show_readout(loop_state &st)
{
    zoom_view *view = st.view;
    plot_list list = st.list;
    std::string text;
    if (view->has_cursor) {
        const int k = app_panel_at(list, view->cursor_x, view->cursor_y);
        if (k >= 0) {
            const plot_file &file = *list[k];
            text = app_readout_text(file, app_nearest_point(file, view->cursor_x, view->cursor_y));
        }
    }
    if (text == view->readout)
        return;
    view->readout = text;
    dev_set_window_title(zoom_view_title(*view).c_str());
}

// Shows window when it differs from what the screen shows.
void show_window(loop_state &st, const time_window &window)
{
    if (!zoom_view_set(st.view, window))
        return;
    zoom_view_redraw(st.cv, st.style, *st.view, st.list);
    show_readout(st);
}

// The epoch under the cursor, in the window's epochs (those of the first panel).
double window_epoch_at(const loop_state &st, int x, int y)
{
    const int k = app_panel_for_row(st.list, static_cast<float>(y));
    return zoom_view_from_file(*st.view, static_cast<size_t>(k),
                               app_epoch_at(st.list, static_cast<float>(x), static_cast<float>(y)));
}

// A sky plot has no time window to zoom: its panels are polar.
bool sky_plot(plot_list list)
{
    return list[0] != nullptr && list[0]->x_axis.kind == axis_kind::polar;
}

void pointer_command(loop_state &st, const pointer_event &e)
{
    zoom_view *view = st.view;
    plot_list list = st.list;
    const time_window &w = view->window;
    if (sky_plot(list) && e.kind != pointer_kind::motion && e.kind != pointer_kind::leave)
        return;
    switch (e.kind) {
    case pointer_kind::wheel:
        show_window(st, zoom_wheel(w, e.notches, window_epoch_at(st, e.x, e.y), view->limits));
        break;
    case pointer_kind::pan_drag:
        // The data follows the cursor: a drag to the right shows earlier
        // epochs. Every move is measured from where the drag began, from the
        // window shown then.
        if (e.first)
            view->drag_from = w;
        // From the window's span and the area's width rather than the map's
        // rounded scale, so that a drag over half the area moves the window by
        // exactly half its span.
        if (const double width = app_plot_width(list, e.from_y); width > 0.0) {
            const double span = double(view->drag_from.high) - view->drag_from.low;
            show_window(
                st, zoom_shift(view->drag_from, -(e.x - e.from_x) * span / width, view->limits));
        }
        break;
    case pointer_kind::range_drag:
        if (app_panel_at(list, e.from_x, e.from_y) >= 0)
            show_window(st, zoom_range(window_epoch_at(st, e.from_x, e.from_y),
                                       window_epoch_at(st, e.x, e.from_y), view->limits));
        break;
    case pointer_kind::double_click:
        show_window(st, zoom_whole(view->limits));
        break;
    case pointer_kind::motion:
        view->has_cursor = true;
        view->cursor_x = static_cast<float>(e.x);
        view->cursor_y = static_cast<float>(e.y);
        show_readout(st);
        break;
    case pointer_kind::leave:
        view->has_cursor = false;
        show_readout(st);
        break;
    }
}

// The zoom keys; false for a key that is not one of them.
bool zoom_command(loop_state &st, int key)
{
    zoom_view *view = st.view;
    const time_window &w = view->window;
    if (sky_plot(st.list)) {
        switch (key) {
        case '+':
        case '=':
        case '-':
        case '<':
        case ',':
        case '>':
        case '.':
        case '0':
        case KEY_HOME:
        case 'Y':
        case 'y': {
            // Nothing to zoom; a native screen wide enough says so.
            dev_videoconfig config{};
            dev_get_videoconfig(&config);
            if (config.adapter == DEV_NATIVE)
                plt_status_note(st.cv, st.style, "no zoom in a sky plot");
            return true;
        }
        default:
            return false;
        }
    }
    switch (key) {
    case '+':
    case '=':
        show_window(st, zoom_in(w, view->limits));
        return true;
    case '-':
        show_window(st, zoom_out(w, view->limits));
        return true;
    case '<':
    case ',':
        show_window(st, zoom_pan(w, -1, view->limits));
        return true;
    case '>':
    case '.':
        show_window(st, zoom_pan(w, 1, view->limits));
        return true;
    case '0':
    case KEY_HOME:
        show_window(st, zoom_whole(view->limits));
        return true;
    case 'Y':
    case 'y':
        // Only a zoomed window has a distance range of its own.
        view->visible_y = !view->visible_y;
        if (view->zoomed) {
            zoom_view_redraw(st.cv, st.style, *view, st.list);
            show_readout(st);
        }
        return true;
    default:
        return false;
    }
}

} // namespace

void app_keyboard_loop(gr_canvas &cv, plot_list list, const key_source *keys,
                       const draw_style *start)
{
    zoom_view view;
    zoom_view_init(&view, list, "svplot");
    app_command_loop(cv, list, keys, nullptr, &view, start != nullptr ? *start : app_draw_style());
}

bool app_command_loop(gr_canvas &cv, plot_list list, const key_source *keys,
                      const pointer_source *pointer, zoom_view *view, const draw_style &start)
{
    ftrace_drawn(); // the first picture and the one-shot actions (or the scripted keys)
    // The marks as the settings have them now: an earlier run of the loop (the
    // scripted keys) may have switched them.
    loop_state st{cv, start, list, view};
    st.style.show_marks = plot_settings[show_marks] != 0;
    const draw_style &style = st.style;
    bool done = false;
    while (!done) {
        keys->wait(keys->context);
        int action = SEL_NONE;
        int key = keys->read(keys->context);
        if (key == KEY_END)
            return false;
        if (key == KEY_POINTER) {
            pointer_event e;
            if (pointer != nullptr && pointer->take(pointer->context, &e))
                pointer_command(st, e);
            ftrace_drawn();
            continue;
        }
        if (key == 0)
            key = extended_key(keys->read(keys->context));
        if (zoom_command(st, key)) {
            ftrace_drawn();
            continue;
        }

        switch (key) {
        case 'N':
        case 'n':
            action = SEL_NEXT;
            break;
        case 'P':
        case 'p':
            action = SEL_PREV;
            break;
        case 'F':
        case 'f':
            action = SEL_FIRST;
            break;
        case 'L':
        case 'l':
            action = SEL_LAST;
            break;
        case 'A':
        case 'a':
            action = SEL_ALL;
            break;
        case 'M':
        case 'm':
            plot_settings[show_marks] = plot_settings[show_marks] == 0 ? 1 : 0;
            st.style.show_marks = plot_settings[show_marks] != 0;
            zoom_view_redraw(cv, style, *view, list);
            break;
        case 'D':
        case 'd':
            plt_dump_screen(style.mono);
            break;
        case 'E':
        case 'e':
            app_export_numbered(style, list);
            break;
        case WINDOW_RESIZED:
            if (app_display_follow_window()) { // laid out again at the new size
                zoom_view_redraw(cv, style, *view, list);
                show_readout(st);
            }
            break;
        case 'Q':
        case 'q':
            action = SEL_QUIT;
            done = true;
            break;
        default:
            break;
        }
        if (action != SEL_NONE && action != SEL_QUIT) {
            plt_select(cv, style, list, action);
            // A zoomed window's distance range follows the SVs that are on.
            if (view->zoomed && view->visible_y) {
                zoom_view_redraw(cv, style, *view, list);
                show_readout(st);
            }
        }
        ftrace_drawn();
    }
    return true;
}
