// Missing values and the segments of a trace's line, for files read with
// gaps: a value token whose number part begins with '*' gives no value, and
// a trace's line breaks wherever its SV had no value on the record line
// before (the record line that decimation would have used before).
#pragma once

#include "io/plot_data.h"

// Whether a value token (length characters) is a missing value: its first
// character that is no mark is '*'.
bool io_missing_token(const char *token, int length);

// Without smoothing every value is a point, so the segments follow from the
// epochs: a point begins one when it is the first or its epoch is not that of
// the point before plus every (the decimation count). Fills trace->breaks,
// which has room for n_points entries.
void io_breaks_from_epochs(sv_trace *trace, int every);

// With smoothing, at the storing step of a value that began a new point:
// prev_epoch is the SV's previous value's epoch (read only when the trace had
// points before, had_points).
inline void io_note_break(sv_trace *trace, bool had_points, float prev_epoch, float epoch,
                          int every)
{
    if (!had_points || static_cast<double>(prev_epoch) + every != static_cast<double>(epoch))
        trace->breaks[trace->n_breaks++] = trace->n_points - 1;
}

// Storing pass over a missing value's token (length characters) at epoch:
// its marks wait for the SV's next point, which will have the index
// n_points (trace->marks has room for mark_capacity marks); each is also
// logged with the epoch in trace->loose (room for loose_capacity), for those
// that no point takes.
void io_take_missing_token(const char *token, int length, sv_trace *trace, int mark_capacity,
                           int loose_capacity, float epoch);

// After the storing pass: the marks of missing values that no later point
// took (they were stored on the point index n_points) leave the marks for
// the trace's loose marks, with the epochs that the storing pass logged in
// loose for every mark of a missing value, in order.
void io_settle_loose_marks(sv_trace *trace);
