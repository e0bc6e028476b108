// Traces of one panel and the event marks of all panels.
#pragma once

#include "gfx/primitives.h"
#include "gfx/style.h"
#include "io/panel_view.h"

// The traces that are on, in the colour cycle. Many points are worked out on
// the worker threads (see plt_traces_parallel).
void plt_traces(gr_canvas &cv, const draw_style &style, const plot_file *file,
                const panel_view &view);
// The same, with the traces always worked out in parallel on the worker
// threads and handed to the device in order: for the tests.
void plt_traces_parallel(gr_canvas &cv, const draw_style &style, const plot_file *file,
                         const panel_view &view);
// The same picture and pen, drawn point by point through the primitives: the
// reference that the faster plt_traces is checked against.
void plt_traces_reference(gr_canvas &cv, const draw_style &style, const plot_file *file,
                          const panel_view &view);
// The event marks of every panel of list, over what is drawn, trace after
// trace in the colour cycle. With many marks their places are found on the
// worker threads first (see plt_marks_parallel).
void plt_marks(gr_canvas &cv, const draw_style &style, plot_list list, const panel_views &views);
// The same, the places always found on the worker threads: for the tests.
void plt_marks_parallel(gr_canvas &cv, const draw_style &style, plot_list list,
                        const panel_views &views);
// The same picture, each mark placed as it is drawn: the reference.
void plt_marks_reference(gr_canvas &cv, const draw_style &style, plot_list list,
                         const panel_views &views);
