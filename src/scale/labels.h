// Tick walks and label texts of the axes: the arithmetic the frame drawing
// uses to place ticks and print their labels, kept apart from the drawing.
#pragma once

#include "io/plot_data.h"
#include "scale/stored.h"

// Room for one label or title text, terminator included.
constexpr int text_size = 120;
// No panel has room for more ticks than this; a hand-made descriptor with a
// step that is tiny against its range stops here.
constexpr double max_ticks = 100000.0;

// Data units per display unit of an axis, by which its ticks are scaled. A
// descriptor without a usable unit table keeps its ticks in data units.
float unit_ratio(const axis_units &axis);

// Calls mark(v) for v = start, start + step, ... while v <= end, each v the
// stored single-precision sum of the one before and the step. The walk also
// ends when adding the step no longer moves v, or after more ticks than the
// range holds steps (with a margin of a few), so far-off values with a small
// step, a step that is not positive and values that are not numbers all end.
template <class Mark> void walk_ticks(float start, float step, float end, Mark mark)
{
    if (!(start <= end))
        return;
    double allowed = step > 0.0f ? (static_cast<double>(end) - start) / step + 3.0 : 0.0;
    if (!(allowed < max_ticks))
        allowed = max_ticks;
    double count = 0.0;
    for (float v = start; v <= end;) {
        mark(v);
        if (++count > allowed)
            break;
        const float next = store(static_cast<double>(v) + step);
        if (next == v)
            break;
        v = next;
    }
}

// The first, step and last tick of an axis in data units; the last one a
// hundredth of a step further, so accumulated rounding cannot lose it.
struct tick_run {
    float start;
    float step;
    float end;
};

tick_run data_ticks(float first, float step, float last, float q);
// The descriptor's label format, or general notation when it is not one the
// labels can be printed with; copy has room for the format (10 characters).
const char *label_format(const axis_units &axis, char *copy);
// A value printed with a label format into text (text_size characters).
void print_value(char *text, const char *format, double value);
void remove_spaces(char *text);
// "TIME [epochs]" or "DISTANCE -cm-": the axis title with its display unit.
void axis_title(char *text, const char *pattern, const axis_units &axis);
