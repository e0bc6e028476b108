// What a picture is drawn with, taken by layout, traces, marks and selection:
// the colours and the switches that the options and keys set.
#pragma once

#include <cstdint>

constexpr int STYLE_MAX_TRACE_COLOURS = 15;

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
    // A screen of any size (the native one) fits its texts: the status line
    // in a shorter form where the whole does not fit, and tick labels that
    // would overlap thinned to every second, third, ... one. The screens of
    // the emulated modes are drawn as they always were.
    bool fit_texts = false;
};
