// Small plot files built in memory for the axis tests: traces from lists of
// points, and files whose data box is set directly.
#pragma once

#include "io/plot_data.h"
#include "scale/axis_units.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct test_trace {
    std::vector<std::pair<float, float>> points; // (epoch, value)
    int on = 1;
};

// Owns a zero-filled plot_file and the arrays of its traces.
struct test_file {
    plot_file file{};
    std::vector<sv_trace> traces;
    std::vector<std::vector<float>> xs;
    std::vector<std::vector<float>> ys;

    explicit test_file(const std::vector<test_trace> &list = {})
    {
        traces.resize(list.size());
        xs.resize(list.size());
        ys.resize(list.size());
        for (size_t t = 0; t < list.size(); ++t) {
            for (const auto &p : list[t].points) {
                xs[t].push_back(p.first);
                ys[t].push_back(p.second);
            }
            xs[t].push_back(0.0f); // the spare element
            ys[t].push_back(0.0f);
            traces[t] = sv_trace{};
            traces[t].n_points = static_cast<int32_t>(list[t].points.size());
            traces[t].sv_number = static_cast<int32_t>(t + 1);
            traces[t].on = list[t].on;
            traces[t].x = xs[t].data();
            traces[t].y = ys[t].data();
        }
        file.sv_count = static_cast<int32_t>(list.size());
        file.traces = list.empty() ? nullptr : traces.data();
        plt_time_units(&file.x_axis);
        plt_distance_units(&file.y_axis);
    }

    test_file(const test_file &) = delete;
    test_file &operator=(const test_file &) = delete;

    void set_box(float x_low, float x_high, float y_low, float y_high)
    {
        file.data_box = plot_box{x_high, x_low, y_high, y_low};
    }
};

// A tick value as its label shows it (before blanks are removed).
inline std::string tick_label(const axis_units &axis, float v)
{
    char text[120];
    std::snprintf(text, sizeof text, axis.label_format, static_cast<double>(v));
    return text;
}
