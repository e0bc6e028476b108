#include "app/run.h"

#include "app/display.h"
#include "app/key_script.h"
#include "app/keyboard.h"
#include "app/load.h"
#include "app/options.h"
#include "app/select.h"
#include "app/settings.h"
#include "app/zoom_view.h"
#include "dump/postscript.h"
#include "gfx/layout.h"
#include "gfx/traces.h"
#include "io/plot_data.h"
#include "platform/device.h"
#include "platform/keys.h"
#include "platform/sink.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// The window's title: the program's name and the files it shows, cut short
// when there are many.
std::string window_title(plot_list list)
{
    std::string title = "svplot";
    for (int k = 0; list[k] != nullptr; ++k) {
        const char *path = plot_file_path(list[k]);
        if (title.size() + std::strlen(path) > 200) {
            title += " ...";
            break;
        }
        title += k == 0 ? " - " : " ";
        title += path;
    }
    return title;
}

} // namespace

int svplot_main(int argc, char **argv)
{
    plot_list list = nullptr;
    plot_list_new(&list);

    run_flags flags{};
    app_option_pass(argc, argv, &flags);

    app_load_files(argc, argv, &list);

    const std::string title = window_title(list);
    if (!flags.quit)
        dev_set_window_title(title.c_str());
    app_display_open(!flags.quit);
    zoom_view view;
    zoom_view_init(&view, list, title);

    // The screen canvas of the run: every picture is drawn on it.
    gr_canvas screen = gr_make_canvas(dev_framebuffer_sink());
    const draw_style style = app_draw_style();
    plt_draw_all(screen, style, list);
    plt_marks(screen, style, list);

    // The one-shot actions run in this order whatever the order of their options.
    if (flags.all)
        plt_select(screen, style, list, SEL_ALL);
    if (flags.print)
        app_print_screen();
    if (flags.dump)
        plt_dump_screen(style.mono);

    // Scripted keys stand in for the keyboard loop with -QUIT and come before
    // it otherwise; a Q among them ends the run.
    bool quit = flags.quit != 0;
    if (flags.keys != nullptr) {
        key_script_source script;
        key_script_init(&script, app_parse_keys(flags.keys));
        quit = app_command_loop(screen, list, &script.source, nullptr, &view) || quit;
    }
    if (!quit)
        app_command_loop(screen, list, kbd_window_source(), kbd_window_pointer(), &view);

    app_display_close();
    std::printf("Version date: %s\n", VERSION_DATE);
    return 0;
}
