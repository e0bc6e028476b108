/*
 * Handles value tokens that carry marks but no value, and works out where a trace's line breaks. A
 * mark taken here is logged twice, in marks under the index n_points and in loose with its epoch,
 * and the two entries stay paired by order. Settling then keeps in loose just the marks whose
 * index no point reached.
 */
#include "io/gaps.h"

#include <cstring>

namespace
{

bool is_number_char(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '*';
}

} // namespace

bool io_missing_token(const char *token, int length)
{
    int i = 0;
    while (i < length && !is_number_char(token[i]))
        ++i;
    return i < length && token[i] == '*';
}

void io_take_missing_token(const char *token, int length, sv_trace *trace, int mark_capacity,
                           int loose_capacity, float epoch)
{
    const auto wait = [&](char c) {
        // Both limits are tested before either write, so a mark enters both logs or neither.
        if (trace->n_marks >= mark_capacity || trace->n_loose >= loose_capacity)
            return;
        trace->marks[trace->n_marks++] = sv_mark{trace->n_points, c};
        trace->loose[trace->n_loose++] = sv_loose_mark{epoch, c};
    };
    // Leading marks left to right, then trailing marks right to left, as the
    // marks of a value are taken.
    int i = 0;
    while (i < length && !is_number_char(token[i]))
        wait(token[i++]);
    // Stopping at i keeps a token without any number character from giving its marks twice.
    for (int j = length - 1; j >= i && !is_number_char(token[j]); --j)
        wait(token[j]);
}

void io_breaks_from_epochs(sv_trace *trace, int every)
{
    trace->n_breaks = 0;
    // With every 2, epochs 0, 2, 6, 8 start segments at points 0 and 2.
    for (int i = 0; i < trace->n_points; ++i)
        if (i == 0 ||
            static_cast<double>(trace->x[i - 1]) + every != static_cast<double>(trace->x[i]))
            trace->breaks[trace->n_breaks++] = i;
}

void io_settle_loose_marks(sv_trace *trace)
{
    // With n_points 5 and mark indices 3, 5, 5, waiting becomes 2: the last two loose entries move
    // to the front and n_marks drops to 1.
    int waiting = 0;
    while (waiting < trace->n_marks &&
           trace->marks[trace->n_marks - 1 - waiting].point_index >= trace->n_points)
        ++waiting;
    // The marks still waiting are the last ones logged.
    const int kept = waiting < trace->n_loose ? waiting : trace->n_loose;
    std::memmove(trace->loose, trace->loose + (trace->n_loose - kept),
                 static_cast<size_t>(kept) * sizeof(sv_loose_mark));
    trace->n_loose = kept;
    trace->n_marks -= waiting;
}
