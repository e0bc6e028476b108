#include "app/run.h"

#include "app/display.h"
#include "app/export.h"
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
#include "io/messages.h"
#include "io/plot_data.h"
#include "io/trace_summary.h"
#include "platform/device.h"
#include "platform/frame_trace.h"
#include "platform/keys.h"
#include "platform/memory.h"
#include "platform/sink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>

namespace
{

// Control bytes of a file name (an escape, a line end) are shown as \xNN
// rather than handed to the window system raw.
void append_escaped(std::string *title, const char *path)
{
    for (const char *c = path; *c != '\0'; ++c) {
        const unsigned char b = static_cast<unsigned char>(*c);
        if (b < 0x20 || b == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", b);
            *title += esc;
        } else {
            *title += *c;
        }
    }
}

} // namespace

std::string app_window_title(plot_list list)
{
    std::string title = "svplot";
    for (int k = 0; list[k] != nullptr; ++k) {
        const char *path = plot_file_path(list[k]);
        if (title.size() + std::strlen(path) > 200) {
            title += " ...";
            break;
        }
        title += k == 0 ? " - " : " ";
        append_escaped(&title, path);
    }
    return title;
}

namespace
{

// operator new found no memory: the run ends as when any other block
// cannot be had, whichever thread asked.
void memory_exhausted()
{
    io_out_of_memory("working memory");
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

void app_guard_process()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            ::open("/dev/null", O_RDONLY); // takes the lowest free number: fd
    std::set_new_handler(memory_exhausted);
    memory_keep_freed();
}

bool app_close_stdout()
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    int err = flushed ? 0 : errno;
    const bool clean = std::ferror(stdout) == 0;
    const bool closed = std::fclose(stdout) == 0;
    if (!closed && err == 0)
        err = errno;
    if (flushed && clean && closed)
        return true;
    if (err != 0)
        std::fprintf(stderr, "Could not write to standard output: %s\n", std::strerror(err));
    else
        std::fprintf(stderr, "Could not write to standard output\n");
    return false;
}

int svplot_main(int argc, char **argv)
{
    ftrace_start_up();
    app_guard_process();

    plot_list list = nullptr;
    plot_list_new(&list);

    run_flags flags{};
    app_option_pass(argc, argv, &flags);

    app_load_files(argc, argv, &list, flags.view);

    const std::string title = app_window_title(list);
    if (!flags.quit)
        dev_set_window_title(title.c_str());
    if (flags.size_w > 0)
        dev_set_native_size(flags.size_w, flags.size_h);
    app_display_open(!flags.quit);
    zoom_view view;
    zoom_view_init(&view, list, title);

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
    app_export_files({flags.png, flags.svg, flags.pdf}, style, list);

    // Scripted keys stand in for the keyboard loop with -QUIT and come before
    // it otherwise; a Q among them ends the run.
    bool quit = flags.quit != 0;
    // Keys draw picture after picture: from the summaries of long traces
    // each costs about its pixels, not its points.
    std::deque<trace_summary> summaries;
    if (flags.keys != nullptr || !quit)
        io_summarise_list(list, &summaries, SUMMARY_MIN_POINTS);
    if (flags.keys != nullptr) {
        key_script_source script;
        key_script_init(&script, app_parse_keys(flags.keys));
        quit = app_command_loop(screen, list, &script.source, nullptr, &view, style) || quit;
    }
    if (!quit)
        app_command_loop(screen, list, kbd_window_source(), kbd_window_pointer(), &view, style);

    app_display_close();
    std::printf("Version date: %s\n", VERSION_DATE);
    return app_close_stdout() ? 0 : STDOUT_FAILED;
}
