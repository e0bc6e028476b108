// The native screen against the 640x480 one: the first picture of a
// 1-second day with every SV on, drawn at 640x480 (the VGA mode) and on
// native screens of 640x480, 1280x960 and 1920x1080; and the vector
// pictures of the same screen, with their size in bytes.
//
// The day is the file named by SVPLOT_BENCH_FILE (bench/run.sh makes it).
#include "app/export.h"
#include "app/load.h"
#include "app/settings.h"
#include "gfx/layout.h"
#include "gfx/primitives.h"
#include "gfx/traces.h"
#include "io/plot_data.h"
#include "platform/device.h"
#include "platform/sink.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The day's panel view, set when the_day loads it.
panel_views &day_views()
{
    static panel_views views;
    return views;
}

// The day with every SV on; null when there is no file.
plot_list the_day()
{
    static plot_list list = nullptr;
    if (list)
        return list;
    const char *path = std::getenv("SVPLOT_BENCH_FILE");
    FILE *stream = path ? std::fopen(path, "r") : nullptr;
    if (!stream)
        return nullptr;
    auto *file = static_cast<plot_file *>(std::calloc(1, sizeof(plot_file)));
    // The loader's messages go nowhere.
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved_out = ::dup(1), saved_err = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::close(null);
    panel_view view{};
    const int result = io_load_plot(path, stream, file, &view);
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(saved_out, 1);
    ::dup2(saved_err, 2);
    ::close(saved_out);
    ::close(saved_err);
    std::fclose(stream);
    if (result == -1)
        return nullptr;
    view.on.assign(static_cast<size_t>(file->sv_count), 1);
    plot_list_new(&list);
    plot_list_add(&list, file);
    day_views().push_back(view);
    return list;
}

// Mode 18, or the native mode at w x h when w is not 0.
bool open_screen(int w, int h)
{
    dev_use_window(0);
    int mode = 18;
    if (w > 0) {
        dev_set_native_size(w, h);
        mode = DEV_NATIVE_MODE;
    }
    if (dev_set_video_mode(mode) == 0)
        return false;
    dev_remap_all_palette(app_settings{}.palette);
    return true;
}

void BM_FirstPicture(benchmark::State &state)
{
    plot_list list = the_day();
    if (!list || !open_screen(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))) {
        state.SkipWithError("no SVPLOT_BENCH_FILE or no screen");
        return;
    }
    const draw_style style = app_draw_style();
    gr_canvas cv = gr_make_canvas(dev_framebuffer_sink());
    for (auto _ : state) {
        plt_draw_all(cv, style, list, &day_views());
        plt_marks(cv, style, list, day_views());
    }
}
// 0 x 0: the 640x480 VGA mode the program starts in by default.
BENCHMARK(BM_FirstPicture)
    ->Args({0, 0})
    ->Args({640, 480})
    ->Args({1280, 960})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond);

void BM_VectorPicture(benchmark::State &state)
{
    plot_list list = the_day();
    if (!list || !open_screen(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)))) {
        state.SkipWithError("no SVPLOT_BENCH_FILE or no screen");
        return;
    }
    const pic_format format = state.range(0) % 2 == 0 ? PIC_PDF : PIC_SVG;
    const std::string path =
        std::string("/tmp/svplot-bench-picture") + (format == PIC_PDF ? ".pdf" : ".svg");
    const draw_style style = app_draw_style();
    export_options exports{};
    exports.report = state.range(0) >= 2;
    for (auto _ : state)
        app_export(format, path.c_str(),
                   {dev_framebuffer_sink(), &style, nullptr, list, &day_views()}, exports);
    struct stat st {
    };
    ::stat(path.c_str(), &st);
    state.counters["bytes"] = static_cast<double>(st.st_size);
    ::unlink(path.c_str());
}
// Format (0 PDF, 1 SVG; 2 and 3 the same in the report style), native width
// and height (0: the VGA mode).
BENCHMARK(BM_VectorPicture)
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({2, 0, 0})
    ->Args({3, 0, 0})
    ->Args({0, 1920, 1080})
    ->Args({1, 1920, 1080})
    ->Unit(benchmark::kMillisecond);

} // namespace
