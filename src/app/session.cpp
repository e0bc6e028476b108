#include "app/session.h"

#include "app/display.h"
#include "app/export.h"
#include "app/key_script.h"
#include "app/keyboard.h"
#include "app/load.h"
#include "app/picture.h"
#include "app/run.h"
#include "app/select.h"
#include "app/start_view.h"
#include "dump/postscript.h"
#include "gfx/layout.h"
#include "gfx/traces.h"
#include "io/compact_reader.h"
#include "platform/device.h"
#include "platform/input_file.h"
#include "platform/sink.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

void app_session_init(app_session *s)
{
    *s = app_session{};
    dev_tee_init(&s->screen_record, dev_framebuffer_sink());
    s->screen_sink = dev_tee_sink(&s->screen_record);
    s->screen = gr_make_canvas(&s->screen_sink);
    plot_list_new(&s->list);
}

void app_session_of(app_session *s, plot_list list, const panel_views &views,
                    const std::string &title)
{
    app_session_init(s);
    for (int k = 0; list[k] != nullptr; ++k)
        plot_list_add(&s->list, list[k]);
    s->views = views;
    s->title = title;
}

void app_session_free(app_session *s)
{
    if (s->list == nullptr)
        return;
    app_unplace_files(&s->placed);
    if (s->owns_files)
        for (int k = 0; s->list[k] != nullptr; ++k) {
            io_free_traces(s->list[k]);
            std::free(s->list[k]);
        }
    std::free(s->list);
    s->list = nullptr;
}

void app_phase_options(app_session *s, int argc, char **argv)
{
    app_option_pass(argc, argv, &s->flags, &s->settings);
    // No picture may write over a file of the run; refused before anything
    // is written.
    export_files pictures{s->flags.png, s->flags.svg, s->flags.pdf};
    app_refuse_own_files(&pictures, app_file_args(argc, argv));
    s->flags.png = pictures.png;
    s->flags.svg = pictures.svg;
    s->flags.pdf = pictures.pdf;
}

void app_phase_load(app_session *s, int argc, char **argv)
{
    // The input limit is read once, for the geometry and the data files.
    const long long input_limit = platform_input_limit();
    app_start_geometry(s->flags.geometry, s->flags.view, input_limit, &s->geometry);
    app_load_files(argc, argv, &s->list, &s->views, s->flags.view, s->settings, input_limit);
    s->owns_files = true;
    s->placed_kind =
        app_place_geometry(s->list, &s->views, s->flags, s->settings, &s->geometry, &s->placed);
    s->title = app_window_title(s->list);
}

void app_phase_display(app_session *s)
{
    if (!s->flags.quit)
        dev_set_window_title(s->title.c_str());
    if (s->flags.size_w > 0)
        dev_set_native_size(s->flags.size_w, s->flags.size_h);
    app_display_open(!s->flags.quit, s->settings);
}

namespace
{

// The drawing style of the settings with the view options' legend. Names of
// SVs that are off are dimmed in dark grey, or in colour 1 where the mode
// has fewer than 16 colours (on two colours that is the foreground).
draw_style view_style(const app_settings &settings, const view_options &view,
                      const export_options &exports)
{
    draw_style style = app_draw_style(settings);
    style.legend = view.legend;
    dev_videoconfig config{};
    dev_get_videoconfig(&config);
    style.dim_colour = config.numcolors >= 16 ? 8 : 1;
    style.fit_texts = config.adapter == DEV_NATIVE;
    // By system, on screens of 16 colours or more: the bright and the dark
    // colour of one hue for each system (odd and even numbers).
    static const int32_t SYSTEM_COLOURS[STYLE_SYSTEM_SLOTS][2] = {
        {9, 1}, {12, 4}, {10, 2}, {14, 6}, {13, 5}, {11, 3}, {7, 8}, {15, 7}, {15, 7},
    };
    if (exports.by_system && config.numcolors >= 16) {
        style.by_system = true;
        for (int k = 0; k < STYLE_SYSTEM_SLOTS; ++k)
            for (int j = 0; j < 2; ++j)
                style.system_colours[k][j] = SYSTEM_COLOURS[k][j];
    }
    return style;
}

// What the outputs of the session's screen are made from.
picture_source screen_source(const app_session *s)
{
    return {s->screen.sink, &s->style, &s->view, s->list, &s->views};
}

void export_pictures(const app_session *s)
{
    const run_flags &flags = s->flags;
    app_export_files({flags.png, flags.svg, flags.pdf}, screen_source(s), flags.exports);
}

} // namespace

void app_phase_first_picture(app_session *s)
{
    s->style = view_style(s->settings, s->flags.view, s->flags.exports);
    s->style.sky_abs = s->placed_kind == placement_kind::sky && s->flags.geometry.sky_abs;
    zoom_view_init(&s->view, s->list, &s->views, s->title, s->settings[y_together] == 1);
    // The SVs and window named on the command line, before the first picture.
    const start_options &start = s->flags.start;
    if (start.svs != nullptr)
        app_start_svs(s->list, &s->views, start.svs);
    if (start.from != nullptr || start.to != nullptr) {
        app_start_window(&s->view, start);
        zoom_view_apply(s->view, s->list, &s->views);
        if (!s->flags.quit)
            dev_set_window_title(zoom_view_title(s->view).c_str());
    }
    app_draw_picture(s->screen, s->style, s->view, s->list, &s->views);
}

void app_phase_actions(app_session *s)
{
    const run_flags &flags = s->flags;
    if (flags.all) {
        app_select(s->list, &s->views, SEL_ALL);
        zoom_view_apply(s->view, s->list, &s->views); // a zoomed distance range follows the SVs on
        app_draw_picture(s->screen, s->style, s->view, s->list, &s->views);
    }
    if (flags.print)
        app_print_screen(*s->screen.sink, s->settings, s->spooler_wait_ms);
    if (flags.dump)
        plt_dump_screen(*s->screen.sink, s->style.mono);
    // The pictures show the view the scripted keys made, when there are any.
    if (flags.keys == nullptr)
        export_pictures(s);
}

void app_phase_summaries(app_session *s)
{
    if (s->flags.keys != nullptr || !s->flags.quit)
        io_summarise_list(s->list, &s->summaries, SUMMARY_MIN_POINTS);
}

namespace
{

// Whether anything after the first scripted key may read the screen's record:
// an E among the keys (its SVG and PDF), the pictures of --svg and --pdf, or
// the keyboard of a run without -QUIT. PNG pictures, D and -DUMP read the
// pixels.
bool record_read_after(const run_flags &flags, const std::vector<unsigned char> &keys)
{
    if (!flags.quit || flags.svg != nullptr || flags.pdf != nullptr)
        return true;
    return std::find(keys.begin(), keys.end(), 'E') != keys.end() ||
           std::find(keys.begin(), keys.end(), 'e') != keys.end();
}

} // namespace

bool app_phase_scripted_keys(app_session *s)
{
    bool quit = s->flags.quit != 0;
    if (s->flags.keys != nullptr) {
        key_script_source script;
        key_script_init(&script, app_parse_keys(s->flags.keys));
        // A batch run that never reads the record draws its keys' pictures
        // straight on the framebuffer: the tee would copy every call of every
        // picture for nothing. The run ends after this phase; the emptied
        // record makes any later output draw its picture again.
        if (!record_read_after(s->flags, script.bytes)) {
            s->screen_sink = *dev_framebuffer_sink();
            dev_tee_init(&s->screen_record, dev_framebuffer_sink());
        }
        quit = app_command_loop(s, &script.source, nullptr) || quit;
        export_pictures(s);
    }
    return quit;
}

bool app_phase_keys(app_session *s, const key_source *keys, const pointer_source *pointer)
{
    return app_command_loop(s, keys, pointer);
}

void app_phase_close(app_session *)
{
    app_display_close();
}
