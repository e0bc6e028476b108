#include "app/keyboard.h"

#include "app/display.h"
#include "app/export.h"
#include "app/select.h"
#include "app/settings.h"
#include "dump/postscript.h"
#include "gfx/layout.h"
#include "gfx/traces.h"
#include "platform/frame_trace.h"

namespace
{

// What the window source gives when a native screen's window changed size;
// no key byte has this value.
constexpr int WINDOW_RESIZED = 0x100;

// The letter an extended key stands for; 0 for keys without a command.
int extended_key(int scan_code)
{
    switch (scan_code) {
    case KBD_RESIZE_SCAN:
        return WINDOW_RESIZED;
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

} // namespace

void app_keyboard_loop(gr_canvas &cv, plot_list list, const key_source *keys,
                       const draw_style *start)
{
    ftrace_drawn(); // the first picture and the one-shot actions
    draw_style style = start != nullptr ? *start : app_draw_style();
    bool done = false;
    while (!done) {
        keys->wait(keys->context);
        int action = SEL_NONE;
        int key = keys->read(keys->context);
        if (key == 0)
            key = extended_key(keys->read(keys->context));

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
            style.show_marks = plot_settings[show_marks] != 0;
            plt_draw_all(cv, style, list);
            plt_marks(cv, style, list);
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
                plt_draw_all(cv, style, list);
                plt_marks(cv, style, list);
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
        if (action != SEL_NONE && action != SEL_QUIT)
            plt_select(cv, style, list, action);
        ftrace_drawn();
    }
}
