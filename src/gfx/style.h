// What a picture is drawn with, taken by layout, traces, marks and selection:
// the colours and the switches that the options and keys set.
#pragma once

#include "io/sv_id.h"

#include <algorithm>
#include <cstdint>

constexpr int STYLE_MAX_TRACE_COLOURS = 15;
// G, R, E, C, J, I, S, another letter, numbers only.
constexpr int STYLE_SYSTEM_SLOTS = 9;

struct draw_style {
    int32_t fg_colour = 15;
    int32_t bg_colour = 0;
    // The trace colour cycle: the k-th trace that is on gets entry k,
    // wrapping at n_trace_colours (at most 15).
    int32_t trace_colours[STYLE_MAX_TRACE_COLOURS] = {};
    int32_t n_trace_colours = 0;
    bool mono = false;      // traces in the colour current when they start
    bool squares = true;    // a small square around each point
    bool show_marks = true; // event marks drawn
    // SV names of the titles in their traces' colours, a title too wide for
    // the screen wrapped onto more lines; with mono every SV is named, those
    // that are off in dim_colour.
    bool legend = false;
    int32_t dim_colour = 8;
    // --colour-by system: a trace's colour by its system rather than by its
    // place among the traces that are on; two shades a system (odd and even
    // numbers), entries in the order of sv_system_rank (numbers only last).
    bool by_system = false;
    int32_t system_colours[STYLE_SYSTEM_SLOTS][2] = {};
    // A sky plot's colours by the values' magnitude (--sky-abs).
    bool sky_abs = false;
    // A screen of any size (the native one) fits its texts: the status line
    // in a shorter form where the whole does not fit, and tick labels that
    // would overlap thinned to every second, third, ... one. The screens of
    // the emulated modes are drawn as they always were.
    bool fit_texts = false;
};

// The colour of the trace of identity id that is the index-th one on.
inline int32_t style_trace_colour(const draw_style &style, int index, sv_id id)
{
    if (style.by_system) {
        const int slot = id.system == 0
                             ? STYLE_SYSTEM_SLOTS - 1
                             : std::min(sv_system_rank(id.system), STYLE_SYSTEM_SLOTS - 2);
        return style.system_colours[slot][id.number % 2 != 0 ? 0 : 1];
    }
    const int cycle = style.n_trace_colours < STYLE_MAX_TRACE_COLOURS ? style.n_trace_colours
                                                                      : STYLE_MAX_TRACE_COLOURS;
    return style.trace_colours[cycle > 0 ? index % cycle : 0];
}
