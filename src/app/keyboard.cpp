#include "app/keyboard.h"

#include "app/display.h"
#include "app/export.h"
#include "app/readout.h"
#include "app/select.h"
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

// The readout for the cursor's last position, and the window title with it.
// Worked out again after every key and pointer event, since a redraw, a new
// selection or a moved window can change the point under the cursor.
void show_readout(app_session *s)
{
    zoom_view *view = &s->view;
    plot_list list = s->list;
    std::string text;
    if (view->has_cursor) {
        const int k = app_panel_at(s->views, view->cursor_x, view->cursor_y);
        if (k >= 0) {
            const plot_file &file = *list[k];
            const panel_view &panel = s->views[static_cast<size_t>(k)];
            const readout_point p = app_nearest_point(file, panel, view->cursor_x, view->cursor_y);
            text = app_readout_text(file, panel, p, plot_list_len(list) > 1);
        }
    }
    if (text == view->readout)
        return;
    view->readout = text;
    dev_set_window_title(zoom_view_title(*view).c_str());
}

void redraw(app_session *s)
{
    zoom_view_redraw(s->screen, s->style, s->view, s->list, &s->views);
}

// Shows window when it differs from what the screen shows.
void show_window(app_session *s, const time_window &window)
{
    if (zoom_view_set(&s->view, window))
        redraw(s);
}

// The epoch under the cursor, in the window's epochs (those of the first panel).
double window_epoch_at(const app_session *s, int x, int y)
{
    const int k = app_panel_for_row(s->views, static_cast<float>(y));
    return zoom_view_from_file(
        s->view, static_cast<size_t>(k),
        app_epoch_at(s->list, s->views, static_cast<float>(x), static_cast<float>(y)));
}

// A sky plot has no time window to zoom: its panels are polar.
bool sky_plot(const panel_views &views)
{
    return !views.empty() && views[0].x_axis.kind == axis_kind::polar;
}

void pointer_command(app_session *s, const pointer_event &e)
{
    zoom_view *view = &s->view;
    const time_window &w = view->window;
    // Every event but leave says where the cursor is now: the readout after
    // a drag or a wheel turn is of the point under it.
    view->has_cursor = e.kind != pointer_kind::leave;
    view->cursor_x = static_cast<float>(e.x);
    view->cursor_y = static_cast<float>(e.y);
    if (sky_plot(s->views) && e.kind != pointer_kind::motion && e.kind != pointer_kind::leave)
        return;
    switch (e.kind) {
    case pointer_kind::wheel:
        show_window(s, zoom_wheel(w, e.notches, window_epoch_at(s, e.x, e.y), view->limits));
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
        if (const double width = app_plot_width(s->views, e.from_y); width > 0.0) {
            const double span = double(view->drag_from.high) - view->drag_from.low;
            show_window(
                s, zoom_shift(view->drag_from, -(e.x - e.from_x) * span / width, view->limits));
        }
        break;
    case pointer_kind::range_drag:
        if (app_panel_at(s->views, e.from_x, e.from_y) >= 0)
            show_window(s, zoom_range(window_epoch_at(s, e.from_x, e.from_y),
                                      window_epoch_at(s, e.x, e.from_y), view->limits));
        break;
    case pointer_kind::double_click:
        show_window(s, zoom_whole(view->limits));
        break;
    case pointer_kind::motion:
    case pointer_kind::leave:
        break;
    }
}

// The zoom keys; false for a key that is not one of them.
bool zoom_command(app_session *s, int key)
{
    zoom_view *view = &s->view;
    const time_window &w = view->window;
    if (sky_plot(s->views)) {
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
                plt_status_note(s->screen, s->style, "no zoom in a sky plot");
            return true;
        }
        default:
            return false;
        }
    }
    switch (key) {
    case '+':
    case '=':
        show_window(s, zoom_in(w, view->limits));
        return true;
    case '-':
        show_window(s, zoom_out(w, view->limits));
        return true;
    case '<':
    case ',':
        show_window(s, zoom_pan(w, -1, view->limits));
        return true;
    case '>':
    case '.':
        show_window(s, zoom_pan(w, 1, view->limits));
        return true;
    case '0':
    case KEY_HOME:
        show_window(s, zoom_whole(view->limits));
        return true;
    case 'Y':
    case 'y':
        // Only a zoomed window has a distance range of its own.
        view->visible_y = !view->visible_y;
        if (view->zoomed)
            redraw(s);
        return true;
    default:
        return false;
    }
}

} // namespace

bool app_command_loop(app_session *s, const key_source *keys, const pointer_source *pointer)
{
    ftrace_drawn(); // the first picture and the one-shot actions (or the scripted keys)
    const draw_style &style = s->style;
    bool done = false;
    while (!done) {
        keys->wait(keys->context);
        int action = SEL_NONE;
        int key = keys->read(keys->context);
        if (key == KEY_END)
            return false;
        if (key == KEY_POINTER) {
            pointer_event e;
            if (pointer != nullptr && pointer->take(pointer->context, &e)) {
                pointer_command(s, e);
                show_readout(s);
            }
            ftrace_drawn();
            continue;
        }
        if (key == 0)
            key = extended_key(keys->read(keys->context));
        if (zoom_command(s, key)) {
            show_readout(s);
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
            s->settings[show_marks] = s->settings[show_marks] == 0 ? 1 : 0;
            s->style.show_marks = s->settings[show_marks] != 0;
            redraw(s);
            break;
        case 'D':
        case 'd':
            plt_dump_screen(*s->screen.sink, style.mono);
            break;
        case 'E':
        case 'e':
            app_export_numbered({s->screen.sink, &style, &s->view, s->list, &s->views},
                                s->flags.exports);
            break;
        case WINDOW_RESIZED:
            if (app_display_follow_window(s->settings)) // laid out again at the new size
                redraw(s);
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
            // The picture of the new selection, drawn by the one picture
            // function (a zoomed window's distance range follows the SVs
            // that are on).
            app_select(s->list, &s->views, action);
            redraw(s);
        }
        if (!done)
            show_readout(s);
        ftrace_drawn();
    }
    return true;
}
