// One run of svplot as a value: what the options set, the loaded files, the
// screen canvas, the drawing style and the zoomed view with its readout. The
// phases of a run each take the session; svplot_main runs them in order, a
// test runs the ones it needs on a session of its own.
#pragma once

#include "app/options.h"
#include "app/placement.h"
#include "app/settings.h"
#include "app/zoom_view.h"
#include "gfx/primitives.h"
#include "gfx/style.h"
#include "io/panel_view.h"
#include "io/trace_summary.h"
#include "platform/call_list.h"
#include "platform/keys.h"
#include "platform/print.h"

#include <deque>
#include <string>

struct app_session {
    app_settings settings; // as the options and key M leave them
    run_flags flags{};
    plot_list list = nullptr; // the panels' files, read-only once the load phase ends
    panel_views views;        // each panel's view, views[k] of list[k]
    bool owns_files = false;  // the load phase read the files, so the session frees them
    // --elevation and --sky: the geometry files, the placed traces' arrays and
    // how the panels were placed (none: on their time axes).
    geometry_files geometry;
    placement_store placed;
    placement_kind placed_kind = placement_kind::none;
    // The summaries of the long traces (io/trace_summary.h), made before the
    // keys.
    std::deque<trace_summary> summaries;
    std::string title = "svplot"; // the window title without range and readout
    draw_style style;             // what every picture of the run is drawn with
    // The run's one screen canvas: on the framebuffer through a tee that keeps
    // the calls for the outputs made from the screen (screen_sink, on
    // screen_record; the canvas points into the session, which stays where
    // app_session_init made it).
    dev_tee screen_record;
    dev_sink screen_sink{};
    gr_canvas screen;
    zoom_view view; // the zoom window, the cursor and its readout
    // -PRINT: how long the spooler may take at each step.
    int spooler_wait_ms = PRINT_SPOOLER_WAIT_MS;
};

// A session of nothing loaded yet, the settings as a run starts, its canvas on
// the framebuffer.
void app_session_init(app_session *s);
// A session that shows the files of list (not freed with the session) in
// views (views[k] of list[k]), as if the load phase had read them.
void app_session_of(app_session *s, plot_list list, const panel_views &views,
                    const std::string &title = "svplot");
// Frees the list, and the files when the load phase read them.
void app_session_free(app_session *s);

// The phases, in the order svplot_main runs them.
//
// The option pass over argv (exits for --help and --version); a picture of
// --png, --svg or --pdf that would write over a file of the run is refused.
void app_phase_options(app_session *s, int argc, char **argv);
// The file pass: every file of argv loaded (exits when none is), while the
// geometry files of --elevation or --sky load beside them; the tables of
// --stats, the panels placed by the geometry, and the window title of the
// files.
void app_phase_load(app_session *s, int argc, char **argv);
// The display opened in the mode of the adapter (a window unless -QUIT),
// at the size of --size on a native screen.
void app_phase_display(app_session *s);
// The drawing style for the mode now set, the view (the whole files, or the
// SVs of --sv and the window of --from and --to), and the first picture.
void app_phase_first_picture(app_session *s);
// The one-shot actions, in this order whatever the order of their options:
// -ALL, -PRINT, -DUMP, then the pictures of --png, --svg and --pdf (unless
// --keys is given: then they show the view the scripted keys leave).
void app_phase_actions(app_session *s);
// Before keys are read (from --keys, or the keyboard unless -QUIT): the
// summaries of the long traces, so that each picture of a key costs about
// its pixels rather than its points. Nothing in a run without keys.
void app_phase_summaries(app_session *s);
// The keys of --keys, as a key source that runs out, then the pictures of
// --png, --svg and --pdf of the view they leave. True when a Q among them,
// or -QUIT, ends the run here. A -QUIT run that reads no record after them
// (no E among them, no --svg or --pdf) draws them without the screen's
// record, and any later output draws its picture again.
bool app_phase_scripted_keys(app_session *s);
// The command loop on keys and, when pointer is not null, the mouse. True
// when Q or q ended it, false when the key source ran out.
bool app_phase_keys(app_session *s, const key_source *keys, const pointer_source *pointer);
// The start-up mode restored (the window closed).
void app_phase_close(app_session *s);
