// The segments of a trace read with gaps, for the trace drawing.
#pragma once

#include "io/plot_data.h"

// A trace read with gaps is drawn one segment at a time, each as a trace of
// its own that begins with a move, so that no line joins two segments and a
// point alone is drawn as a point. Other traces are drawn whole.
template <class Draw> inline void each_segment(const sv_trace &trace, Draw draw)
{
    if (trace.breaks == nullptr || trace.n_breaks == 0) {
        draw(trace);
        return;
    }
    int from = 0;
    for (int k = 0; k <= trace.n_breaks; ++k) {
        const int to = k < trace.n_breaks ? trace.breaks[k] : trace.n_points;
        if (to <= from)
            continue;
        sv_trace part = trace;
        part.x = trace.x + from;
        part.y = trace.y + from;
        part.n_points = to - from;
        draw(part);
        from = to;
    }
}
