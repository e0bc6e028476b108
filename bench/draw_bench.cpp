// Drawing speed on a 1-second day: one panel of about a million points, the
// first picture, the redraw after a key with every SV on, a step to the next
// SV and the PostScript page of the finished screen.
//
// The data is made here: epochs 0 to 86399, values in metres built like GNSS
// residuals (a per-pass offset, a slow diurnal curve that grows at low
// elevation, correlated noise of centimetres to decimetres and white noise)
// and rare event marks. Two shapes of day: 32 SVs in passes with about 12 in
// view at a time, and 12 SVs in view all day. When SVPLOT_BENCH_FILE names a
// COMPACT file, it is loaded too and measured as a third day, and so is the
// noisy day that SVPLOT_BENCH_NOISY_FILE names.
#include "app/load.h"
#include "app/select.h"
#include "app/settings.h"
#include "dump/postscript.h"
#include "gfx/layout.h"
#include "gfx/traces.h"
#include "io/plot_data.h"
#include "platform/device.h"
#include "platform/sink.h"
#include "scale/autoscale.h"
#include "scale/axis_units.h"
#include "scale/ticks.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{

// The benchmarks draw on the screen through one canvas, in the style the
// settings give when no option changes them.
gr_canvas cv = gr_make_canvas(dev_framebuffer_sink());
draw_style style = app_draw_style();

constexpr int EPOCHS = 86400;
constexpr double PASS_PERIOD = 43082.0; // half a sidereal day, in seconds

struct day_shape {
    const char *name;
    int svs;
    double in_view_fraction; // 1: in view all day
    int mark_gap;            // mean epochs from one mark to the next
};

// Marks go to a point now and then.
void add_marks(sv_trace *trace, int mean_gap, std::mt19937 &rng)
{
    std::vector<sv_mark> marks;
    std::uniform_int_distribution<int> gap(mean_gap / 2, mean_gap * 3 / 2);
    static const char CHARS[] = "SCLMRX";
    for (int i = gap(rng); i < trace->n_points; i += gap(rng))
        marks.push_back({i, CHARS[marks.size() % 6]});
    trace->n_marks = static_cast<int32_t>(marks.size());
    trace->marks =
        static_cast<sv_mark *>(safe_calloc(trace->n_marks + 1, sizeof(sv_mark), "bench marks"));
    if (!marks.empty())
        std::memcpy(trace->marks, marks.data(), marks.size() * sizeof(sv_mark));
}

// One SV's day: the epochs it is in view and its values there.
void make_trace(sv_trace *trace, int sv, const day_shape &shape, std::mt19937 &rng)
{
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const double phase = uni(rng) * PASS_PERIOD;
    const double visible = shape.in_view_fraction * PASS_PERIOD;
    const double diurnal_phase = uni(rng) * 2 * M_PI;

    std::vector<float> xs, ys;
    xs.reserve(EPOCHS);
    ys.reserve(EPOCHS);
    double offset = 0, walk = 0;
    int last_pass = -1;
    for (int t = 0; t < EPOCHS; ++t) {
        double u = 0.5; // place in the pass: 0 rising, 1 setting
        if (shape.in_view_fraction < 1.0) {
            const double s = std::fmod(t + phase, PASS_PERIOD);
            if (s >= visible)
                continue;
            u = s / visible;
            const int pass = static_cast<int>((t + phase) / PASS_PERIOD);
            if (pass != last_pass) {
                last_pass = pass;
                offset = (uni(rng) - 0.5) * 8.0;
                walk = 0;
            }
        } else if (last_pass < 0) {
            last_pass = 0;
            offset = (uni(rng) - 0.5) * 8.0;
        }
        const double low = 1.0 - std::sin(M_PI * u); // 1 at the horizon
        const double slow = 1.5 * std::sin(2 * M_PI * t / 86400.0 + diurnal_phase) * (1 + 2 * low);
        walk = 0.999 * walk + gauss(rng) * (0.002 + 0.01 * low);
        xs.push_back(static_cast<float>(t));
        ys.push_back(static_cast<float>(offset + slow + walk + gauss(rng) * 0.005));
    }
    const int n = static_cast<int>(xs.size());
    trace->n_points = n;
    trace->sv_number = sv;
    trace->x = static_cast<float *>(safe_calloc(n + 1, sizeof(float), "bench x"));
    trace->y = static_cast<float *>(safe_calloc(n + 1, sizeof(float), "bench y"));
    std::memcpy(trace->x, xs.data(), n * sizeof(float));
    std::memcpy(trace->y, ys.data(), n * sizeof(float));
    add_marks(trace, shape.mark_gap, rng);
}

// A day's one panel: its file and the panel's view.
struct bench_day {
    plot_list list = nullptr;
    panel_views views;
};

// Scales and axes as the loader prepares them.
panel_view prepare(plot_file *file)
{
    panel_view view{};
    panel_select_first(&view, file->sv_count);
    plt_autoscale(file, &view, AUTOSCALE_XY, true);
    plt_time_units(&view.x_axis);
    plt_distance_units(&view.y_axis);
    plt_axis_ticks(&view, TICKS_X);
    plt_axis_ticks(&view, TICKS_Y);
    return view;
}

plot_file *make_day(const day_shape &shape, panel_view *view)
{
    auto *file = static_cast<plot_file *>(safe_calloc(1, sizeof(plot_file), "bench file"));
    std::snprintf(file->file_name, sizeof file->file_name, "%s.cmp", shape.name);
    file->sv_count = shape.svs;
    file->traces =
        static_cast<sv_trace *>(safe_calloc(shape.svs, sizeof(sv_trace), "bench traces"));
    std::mt19937 rng(1000 + shape.svs);
    for (int s = 0; s < shape.svs; ++s)
        make_trace(&file->traces[s], s + 1, shape, rng);
    *view = prepare(file);
    return file;
}

plot_file *load_day(const char *path, panel_view *view)
{
    FILE *stream = std::fopen(path, "r");
    if (stream == nullptr)
        return nullptr;
    auto *file = static_cast<plot_file *>(safe_calloc(1, sizeof(plot_file), "bench file"));
    std::snprintf(file->file_name, sizeof file->file_name, "%s", path);
    // The loader's progress and data messages go nowhere.
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved_out = ::dup(1), saved_err = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::close(null);
    }
    const int result = io_load_plot(path, stream, file, view);
    std::fflush(stdout);
    std::fflush(stderr);
    if (saved_out >= 0) {
        ::dup2(saved_out, 1);
        ::close(saved_out);
    }
    if (saved_err >= 0) {
        ::dup2(saved_err, 2);
        ::close(saved_err);
    }
    std::fclose(stream);
    return result == -1 ? nullptr : file;
}

// Kept for the whole run, as the registered benchmarks take it.
bench_day *one_panel(plot_file *file, const panel_view &view)
{
    auto *day = new bench_day;
    plot_list_new(&day->list);
    plot_list_add(&day->list, file);
    day->views.push_back(view);
    return day;
}

long points_of(plot_list list)
{
    long n = 0;
    for (plot_list it = list; *it != nullptr; ++it)
        for (int k = 0; k < (*it)->sv_count; ++k)
            n += (*it)->traces[k].n_points;
    return n;
}

void every_on(bench_day *day)
{
    for (size_t k = 0; day->list[k] != nullptr; ++k)
        day->views[k].on.assign(static_cast<size_t>(day->list[k]->sv_count), 1);
}

// The screen as after start-up: mode 18, no window, the first picture.
void open_screen(bench_day *day)
{
    plot_list list = day->list;
    dev_use_window(0);
    if (dev_set_video_mode(18) == 0)
        std::abort();
    dev_remap_all_palette(app_settings{}.palette);
    plt_draw_all(cv, style, list, &day->views);
    plt_marks(cv, style, list, day->views);
}

void BM_DrawAllEveryOn(benchmark::State &state, bench_day *day)
{
    plot_list list = day->list;
    every_on(day);
    open_screen(day);
    for (auto _ : state) {
        plt_draw_all(cv, style, list, &day->views);
        plt_marks(cv, style, list, day->views);
    }
    state.counters["points"] = static_cast<double>(points_of(list));
}

// The key A with every SV on already: each panel cleared and redrawn, then
// the marks.
void BM_SelectRedrawAllOn(benchmark::State &state, bench_day *day)
{
    plot_list list = day->list;
    every_on(day);
    open_screen(day);
    for (auto _ : state)
        plt_select(cv, style, list, &day->views, SEL_ALL);
    state.counters["points"] = static_cast<double>(points_of(list));
}

// The key N right after A: the panel goes from every SV to the second one.
void BM_SelectNext(benchmark::State &state, bench_day *day)
{
    plot_list list = day->list;
    open_screen(day);
    for (auto _ : state) {
        state.PauseTiming();
        plt_select(cv, style, list, &day->views, SEL_ALL);
        state.ResumeTiming();
        plt_select(cv, style, list, &day->views, SEL_NEXT);
    }
}

// plt_traces alone, with and without the squares around the points.
void BM_Traces(benchmark::State &state, bench_day *day)
{
    const bool saved = style.squares;
    style.squares = state.range(0) != 0;
    every_on(day);
    open_screen(day);
    for (auto _ : state)
        plt_traces(cv, style, day->list[0], day->views[0]);
    style.squares = saved;
}

// plt_marks alone, every SV on.
void BM_Marks(benchmark::State &state, bench_day *day)
{
    plot_list list = day->list;
    every_on(day);
    open_screen(day);
    long marks = 0;
    for (plot_list it = list; *it != nullptr; ++it)
        for (int k = 0; k < (*it)->sv_count; ++k)
            marks += (*it)->traces[k].n_marks;
    for (auto _ : state)
        plt_marks(cv, style, list, day->views);
    state.counters["marks"] = static_cast<double>(marks);
}

// The PostScript page of the finished screen (prolog included).
void BM_DumpScreen(benchmark::State &state, bench_day *day)
{
    every_on(day);
    open_screen(day);
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string page = ps_screen_page(*dev_framebuffer_sink(), true, style.mono);
        bytes = page.size();
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void register_day(const std::string &name, bench_day *list)
{
    const std::string suffix = "/" + name;
    benchmark::RegisterBenchmark(("BM_DrawAllEveryOn" + suffix).c_str(), BM_DrawAllEveryOn, list)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_SelectRedrawAllOn" + suffix).c_str(), BM_SelectRedrawAllOn,
                                 list)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_SelectNext" + suffix).c_str(), BM_SelectNext, list)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_Traces" + suffix).c_str(), BM_Traces, list)
        ->ArgName("squares")
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_DumpScreen" + suffix).c_str(), BM_DumpScreen, list)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_Marks" + suffix).c_str(), BM_Marks, list)
        ->Unit(benchmark::kMillisecond);
}

// The days are made before main runs, so that benchmark names can follow
// what is there.
const int registered = [] {
    // About one mark an hour per SV, as in receiver data.
    static const day_shape SHAPES[] = {
        {"32sv_passes", 32, 12.0 / 32.0, 3600},
        {"12sv_all_day", 12, 1.0, 3600},
    };
    for (const day_shape &shape : SHAPES) {
        panel_view view{};
        plot_file *file = make_day(shape, &view);
        register_day(shape.name, one_panel(file, view));
    }
    // A mark a minute: the marks themselves at scale.
    static const day_shape DENSE = {"12sv_mark_a_minute", 12, 1.0, 60};
    panel_view dense_view{};
    plot_file *dense_file = make_day(DENSE, &dense_view);
    bench_day *dense = one_panel(dense_file, dense_view);
    benchmark::RegisterBenchmark("BM_Marks/12sv_mark_a_minute", BM_Marks, dense)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DrawAllEveryOn/12sv_mark_a_minute", BM_DrawAllEveryOn, dense)
        ->Unit(benchmark::kMillisecond);
    if (const char *path = std::getenv("SVPLOT_BENCH_FILE"); path != nullptr && *path)
        if (panel_view view{}; plot_file *file = load_day(path, &view))
            register_day("file", one_panel(file, view));
    // A noisy day: points that jump by several pixels from one epoch to the next.
    if (const char *path = std::getenv("SVPLOT_BENCH_NOISY_FILE"); path != nullptr && *path)
        if (panel_view view{}; plot_file *file = load_day(path, &view))
            register_day("noisy_file", one_panel(file, view));
    return 0;
}();

} // namespace
