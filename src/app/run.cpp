#include "app/run.h"

#include "app/options_file.h"
#include "app/session.h"
#include "gfx/layout.h"
#include "io/plot_data.h"
#include "platform/frame_trace.h"
#include "platform/keys.h"

#include <cstdio>
#include <cstring>
#include <string>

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

int svplot_main(int argc, char **argv)
{
    ftrace_start_up();
    app_guard_process();
    // The options file's options come first: the command line wins. The
    // flags point into args, which lasts as long as the run.
    run_arguments args;
    app_run_arguments(argc, argv, &args);
    app_session s;
    app_session_init(&s);
    app_phase_options(&s, args.argc, args.argv.data());
    app_phase_load(&s, args.argc, args.argv.data());
    app_phase_display(&s);
    app_phase_first_picture(&s);
    app_phase_actions(&s);
    // Scripted keys stand in for the keyboard loop with -QUIT and come before
    // it otherwise; keys draw picture after picture, from the summaries of
    // the long traces.
    app_phase_summaries(&s);
    if (!app_phase_scripted_keys(&s))
        app_phase_keys(&s, kbd_window_source(), kbd_window_pointer());
    app_phase_close(&s);
    std::printf("Version date: %s\n", VERSION_DATE);
    return app_close_stdout() ? 0 : STDOUT_FAILED;
}
