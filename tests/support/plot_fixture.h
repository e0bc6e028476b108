// Plot files built in memory for the tests: traces from lists of points (and
// marks), the arrays kept alive by the fixture, and the panel's view that
// loading gives a file (data box, axis units and ticks).
#pragma once

#include "io/panel_view.h"
#include "scale/autoscale.h"
#include "scale/axis_units.h"
#include "scale/ticks.h"

#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

struct test_plot {
    plot_file file{};
    panel_view view{}; // the panel's view of file
    std::deque<std::vector<float>> xs, ys;
    std::deque<std::vector<sv_mark>> marks;
    std::vector<sv_trace> traces;

    explicit test_plot(const char *name = "")
    {
        std::strncpy(file.file_name, name, sizeof file.file_name - 1);
    }
    // A copy would point into the arrays of the original; a move keeps them.
    test_plot(const test_plot &) = delete;
    test_plot &operator=(const test_plot &) = delete;
    test_plot(test_plot &&) = default;
    test_plot &operator=(test_plot &&) = default;

    // A trace of points as (x, y) pairs; every array has its spare element.
    void add(int sv, bool on, const std::vector<std::pair<float, float>> &points,
             const std::vector<sv_mark> &m = {})
    {
        std::vector<float> x, y;
        for (auto [a, b] : points) {
            x.push_back(a);
            y.push_back(b);
        }
        x.push_back(0);
        y.push_back(0);
        xs.push_back(x);
        ys.push_back(y);
        marks.push_back(m);
        marks.back().push_back({});
        sv_trace t{};
        t.n_points = static_cast<int32_t>(points.size());
        t.sv_number = sv;
        view.on.push_back(on ? 1 : 0);
        t.n_marks = static_cast<int32_t>(m.size());
        traces.push_back(t);
        for (size_t i = 0; i < traces.size(); ++i) {
            traces[i].x = xs[i].data();
            traces[i].y = ys[i].data();
            traces[i].marks = marks[i].data();
        }
        file.traces = traces.data();
        file.sv_count = static_cast<int32_t>(traces.size());
    }
    void set_box(float x_low, float x_high, float y_low, float y_high)
    {
        view.data_box = plot_box{x_high, x_low, y_high, y_low};
    }
    // The data box from every point, the axis units and the ticks.
    void prepare()
    {
        plt_autoscale(&file, &view, AUTOSCALE_XY, true);
        plt_time_units(&view.x_axis);
        plt_distance_units(&view.y_axis);
        plt_axis_ticks(&view, TICKS_X);
        plt_axis_ticks(&view, TICKS_Y);
    }
    // '1' for every trace that is on, '0' for the others.
    std::string on_flags() const
    {
        std::string s;
        for (int32_t on : view.on)
            s += on ? '1' : '0';
        return s;
    }
};

// A plot list of test plots' files with their views beside it (views[k] of
// list()[k]); back_to_panels gives each test plot the view that a drawing
// or a zoom left in views.
struct test_list {
    std::vector<test_plot *> panels;
    std::vector<plot_file *> files;
    panel_views views;

    explicit test_list(std::vector<test_plot *> of = {}) : panels(std::move(of))
    {
        for (test_plot *t : panels) {
            files.push_back(&t->file);
            views.push_back(t->view);
        }
        files.push_back(nullptr);
    }
    plot_list list()
    {
        return files.data();
    }
    void back_to_panels()
    {
        for (size_t k = 0; k < panels.size(); ++k)
            panels[k]->view = views[k];
    }
};

// Every byte of the loaded series of list: each file's record, each trace's
// record and the x, y, marks, segment starts and loose marks it points to. A
// change to any of them, or to where they point, changes the text.
inline std::string series_bytes(plot_list list)
{
    std::string out;
    auto put = [&](const void *p, size_t n) {
        if (p != nullptr)
            out.append(static_cast<const char *>(p), n);
    };
    for (plot_list f = list; *f != nullptr; ++f) {
        const plot_file &file = **f;
        put(&file, sizeof file);
        for (int32_t t = 0; file.traces != nullptr && t < file.sv_count; ++t) {
            const sv_trace &s = file.traces[t];
            const size_t n = static_cast<size_t>(s.n_points);
            put(&s, sizeof s);
            put(s.x, n * sizeof *s.x);
            put(s.y, n * sizeof *s.y);
            put(s.marks, static_cast<size_t>(s.n_marks) * sizeof *s.marks);
            put(s.breaks, static_cast<size_t>(s.n_breaks) * sizeof *s.breaks);
            put(s.loose, static_cast<size_t>(s.n_loose) * sizeof *s.loose);
        }
    }
    return out;
}
