// Small plot files built in memory for the axis tests: traces from lists of
// points, and files whose data box is set directly.
#pragma once

#include "io/plot_data.h"
#include "plot_fixture.h"
#include "scale/axis_units.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct test_trace {
    std::vector<std::pair<float, float>> points; // (epoch, value)
    int on = 1;
};

// A plot file of traces numbered 1, 2, ... with the axis units set.
struct test_file : test_plot {
    explicit test_file(const std::vector<test_trace> &list = {})
    {
        for (size_t t = 0; t < list.size(); ++t)
            add(static_cast<int>(t + 1), list[t].on != 0, list[t].points);
        if (list.empty())
            file.traces = nullptr;
        plt_time_units(&view.x_axis);
        plt_distance_units(&view.y_axis);
    }
};

// A tick value as its label shows it (before blanks are removed).
inline std::string tick_label(const axis_units &axis, float v)
{
    char text[120];
    std::snprintf(text, sizeof text, axis.label_format, static_cast<double>(v));
    return text;
}
