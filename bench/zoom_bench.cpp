// Zoom and pan steps on three panels of a 1-second day with every SV on: the
// key through the command loop to the finished framebuffer (the new window,
// its ticks, traces of the points inside it, marks and the title).
//
// The days are the files named in SVPLOT_BENCH_FILES (blank-separated, as
// bench/run.sh sets it) or, without it, three days made here: 12 SVs in view
// all day, smooth curves with centimetre noise.
#include "app/key_script.h"
#include "app/keyboard.h"
#include "app/load.h"
#include "app/select.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/zoom_view.h"
#include "gfx/layout.h"
#include "gfx/traces.h"
#include "io/trace_summary.h"
#include "platform/device.h"
#include "platform/sink.h"
#include "scale/autoscale.h"
#include "scale/axis_units.h"
#include "scale/ticks.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{

// One point a second: x runs from 0 to 86399, whole numbers that a float holds exactly.
constexpr int EPOCHS = 86400;

plot_file *made_day(int seed, panel_view *view)
{
    auto *file = static_cast<plot_file *>(safe_calloc(1, sizeof(plot_file), "bench file"));
    std::snprintf(file->file_name, sizeof file->file_name, "day%d.cmp", seed);
    file->sv_count = 12;
    file->traces = static_cast<sv_trace *>(safe_calloc(12, sizeof(sv_trace), "bench traces"));
    std::mt19937 rng(static_cast<unsigned>(seed));
    std::normal_distribution<double> noise(0.0, 0.01);
    for (int s = 0; s < 12; ++s) {
        sv_trace &t = file->traces[s];
        t.sv_number = s + 1;
        t.n_points = EPOCHS;
        t.x = static_cast<float *>(safe_calloc(EPOCHS + 1, sizeof(float), "bench x"));
        t.y = static_cast<float *>(safe_calloc(EPOCHS + 1, sizeof(float), "bench y"));
        for (int i = 0; i < EPOCHS; ++i) {
            t.x[i] = static_cast<float>(i);
            t.y[i] = static_cast<float>(std::sin(i / 9000.0 + s) * (1 + s * 0.2) + noise(rng));
        }
    }
    plt_autoscale(file, view, AUTOSCALE_XY, true);
    plt_time_units(&view->x_axis);
    plt_distance_units(&view->y_axis);
    plt_axis_ticks(view, TICKS_X);
    plt_axis_ticks(view, TICKS_Y);
    return file;
}

plot_file *loaded_day(const std::string &path, panel_view *view)
{
    FILE *stream = std::fopen(path.c_str(), "r");
    if (stream == nullptr)
        return nullptr;
    auto *file = static_cast<plot_file *>(safe_calloc(1, sizeof(plot_file), "bench file"));
    std::fflush(stdout);
    const int saved = ::dup(1), null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    const int result = io_load_plot(path.c_str(), stream, file, view);
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    ::close(null);
    std::fclose(stream);
    return result == -1 ? nullptr : file;
}

struct three_days {
    plot_list list = nullptr;
    panel_views views;
    app_session session;
    long points = 0;

    three_days()
    {
        plot_list_new(&list);
        const char *files = std::getenv("SVPLOT_BENCH_FILES");
        std::istringstream names(files ? files : "");
        for (std::string name; names >> name;)
            if (panel_view v{}; plot_file *f = loaded_day(name, &v)) {
                plot_list_add(&list, f);
                views.push_back(v);
            }
        for (int seed = 1; plot_list_len(list) < 3; ++seed) {
            views.emplace_back();
            plot_list_add(&list, made_day(seed, &views.back()));
        }
        dev_use_window(0);
        if (dev_set_video_mode(18) == 0)
            std::abort();
        dev_remap_all_palette(app_settings{}.palette);
        app_session_of(&session, list, views);
        app_phase_first_picture(&session);
        plt_select(session.screen, session.style, session.list, &session.views, SEL_ALL);
        for (plot_list it = list; *it != nullptr; ++it)
            for (int k = 0; k < (*it)->sv_count; ++k)
                points += (*it)->traces[k].n_points;
        io_summarise_list(list, &summaries, SUMMARY_MIN_POINTS);
        for (plot_list it = list; *it != nullptr; ++it)
            for (int k = 0; k < (*it)->sv_count; ++k)
                made.push_back((*it)->traces[k].summary);
    }
    // The steps drawn from the traces' summaries (as a run with keys does),
    // or from their points alone.
    void use_summaries(bool on)
    {
        size_t i = 0;
        for (plot_list it = list; *it != nullptr; ++it)
            for (int k = 0; k < (*it)->sv_count; ++k)
                (*it)->traces[k].summary = on ? made[i++] : nullptr;
    }
    std::deque<trace_summary> summaries;
    std::vector<const trace_summary *> made;
    void keys(const char *text)
    {
        key_script_source script;
        key_script_init(&script, app_parse_keys(text));
        app_phase_keys(&session, &script.source, nullptr);
    }
};

// Built at the first call, which run_steps makes before its timed loop, and then shared by all the
// benchmarks here.
three_days &days()
{
    static three_days d;
    return d;
}

// Each iteration is two steps, there and back, so every one starts alike: a
// step takes half the time shown.
void run_steps(benchmark::State &state, const char *setup, const char *there, const char *back,
               bool summaries = true)
{
    three_days &d = days();
    d.use_summaries(summaries);
    d.keys("0");
    d.keys(setup);
    for (auto _ : state) {
        d.keys(there);
        d.keys(back);
    }
    d.keys("0");
    state.counters["points"] = static_cast<double>(d.points);
}

void BM_ZoomStep3PanelsAllOn_InFromWholeAndOut(benchmark::State &state)
{
    run_steps(state, "", "+", "-");
}

void BM_ZoomStep3PanelsAllOn_InAndOutAt8x(benchmark::State &state)
{
    // Each "+" doubles the zoom, so three give 8x; the timed pair goes to 16x and back.
    run_steps(state, "+++", "+", "-");
}

void BM_PanStep3PanelsAllOn_At8x(benchmark::State &state)
{
    run_steps(state, "+++", ">", "<");
}

void BM_PanStep3PanelsAllOn_At2x(benchmark::State &state)
{
    // One "+" gives 2x, a window four times as wide as at 8x.
    run_steps(state, "+", ">", "<");
}

// The same steps from the points alone: what the summaries save.
void BM_ZoomStep3PanelsAllOn_InFromWholeAndOut_Points(benchmark::State &state)
{
    run_steps(state, "", "+", "-", false);
}

void BM_ZoomStep3PanelsAllOn_InAndOutAt8x_Points(benchmark::State &state)
{
    run_steps(state, "+++", "+", "-", false);
}

} // namespace

BENCHMARK(BM_ZoomStep3PanelsAllOn_InFromWholeAndOut_Points)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomStep3PanelsAllOn_InAndOutAt8x_Points)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomStep3PanelsAllOn_InFromWholeAndOut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomStep3PanelsAllOn_InAndOutAt8x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanStep3PanelsAllOn_At8x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanStep3PanelsAllOn_At2x)->Unit(benchmark::kMillisecond);
