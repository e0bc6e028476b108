#include "app/run.h"

#include "app/display.h"
#include "app/keyboard.h"
#include "app/load.h"
#include "app/options.h"
#include "app/select.h"
#include "app/settings.h"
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

// The drawing style of the settings with the view options' legend. Names of
// SVs that are off are dimmed in dark grey, or in colour 1 where the mode
// has fewer than 16 colours (on two colours that is the foreground).
draw_style app_view_style(const view_options &view)
{
    draw_style style = app_draw_style();
    style.legend = view.legend;
    dev_videoconfig config{};
    dev_get_videoconfig(&config);
    style.dim_colour = config.numcolors >= 16 ? 8 : 1;
    return style;
}

} // namespace

int svplot_main(int argc, char **argv)
{
    plot_list list = nullptr;
    plot_list_new(&list);

    run_flags flags{};
    app_option_pass(argc, argv, &flags);

    app_load_files(argc, argv, &list, flags.view);

    if (!flags.quit)
        dev_set_window_title(window_title(list).c_str());
    app_display_open(!flags.quit);

    // The screen canvas of the run: every picture is drawn on it.
    gr_canvas screen = gr_make_canvas(dev_framebuffer_sink());
    const draw_style style = app_view_style(flags.view);
    plt_draw_all(screen, style, list);
    plt_marks(screen, style, list);

    // The one-shot actions run in this order whatever the order of their options.
    if (flags.all)
        plt_select(screen, style, list, SEL_ALL);
    if (flags.print)
        app_print_screen();
    if (flags.dump)
        plt_dump_screen(style.mono);

    if (!flags.quit)
        app_keyboard_loop(screen, list, kbd_window_source(), &style);

    app_display_close();
    std::printf("Version date: %s\n", VERSION_DATE);
    return 0;
}
