#include "app/load.h"

#include "app/options.h"
#include "app/settings.h"
#include "gfx/layout.h"
#include "io/compact_reader.h"
#include "io/messages.h"
#include "io/plot_reader.h"
#include "platform/input_file.h"
#include "platform/workers.h"
#include "scale/autoscale.h"
#include "scale/axis_units.h"
#include "scale/ticks.h"
#include "scale/time_ticks.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

void release_file(plot_file *file)
{
    io_free_traces(file);
    std::free(file);
}

} // namespace

int io_load_plot(const char *path, FILE *stream, plot_file *file, panel_view *panel,
                 const view_options &view, const app_settings &settings, text_feed *feed)
{
    read_options opts{settings[smooth_n], settings[decimate_n]};
    opts.gaps = view.gaps;
    opts.labels = view.labels;
    opts.systems = view.systems;
    opts.feed = feed;
    const int result = io_read_plot(path, stream, file, opts);
    if (result == -1)
        return -1;
    file->time_start_s = view.interval_s > 0.0 ? view.start_s : 0.0;
    file->time_interval_s = view.interval_s;
    io_say("Autoscaling data\n");
    *panel = panel_view{};
    panel_select_first(panel, file->sv_count);
    plt_autoscale(file, panel, AUTOSCALE_XY, settings[autoscale_all] == 1);
    plt_time_units(&panel->x_axis);
    if (plot_file_gps(file)) {
        // Its own GPS time (the run's files share one clock once all are
        // loaded), and the quantity its extension names.
        plot_file *one[2] = {file, nullptr};
        plt_gps_clock(one);
        if (view.interval_s > 0.0)
            io_say("--INTERVAL and --START do not apply to %s: it carries its own GPS time\n",
                   path);
        std::strcpy(panel->x_axis.units[0].name, "s"); // x in seconds, not epochs
        plt_quantity_units(&panel->y_axis, path);
    } else {
        plt_distance_units(&panel->y_axis);
    }
    plt_axis_ticks(panel, TICKS_X);
    plt_axis_ticks(panel, TICKS_Y);
    return result;
}

namespace
{

// Says why a data file could not be opened (platform/input_file: pipes read
// whole, compressed files decompressed).
void say_not_opened(const char *arg, input_status status, packing kind, long long input_limit)
{
    switch (status) {
    case input_status::opened:
        break;
    case input_status::cannot_open:
        io_warn("Could not open file '%s'\n", arg);
        break;
    case input_status::corrupt:
        io_warn("Could not decompress file '%s': its %s data is corrupt or cut short\n", arg,
                packing_name(kind));
        break;
    case input_status::too_large:
        io_warn("File '%s' holds more than %lld bytes of text, the input limit: skipped\n", arg,
                input_limit);
        break;
    case input_status::no_memory:
        io_out_of_memory(nullptr);
    }
}

// An opened file announced and read into a new record (its panel's view into
// *panel); null after the reader said why it rejected the file.
plot_file *read_opened(const char *arg, FILE *stream, panel_view *panel, const view_options &view,
                       const app_settings &settings, text_feed *feed)
{
    io_say("Will now load file %s\n", arg);
    auto *file = static_cast<plot_file *>(std::calloc(1, sizeof(plot_file)));
    if (file == nullptr)
        io_out_of_memory(nullptr);
    if (io_load_plot(arg, stream, file, panel, view, settings, feed) == -1) {
        release_file(file);
        return nullptr;
    }
    return file;
}

// One data file of the file pass: it is opened, announced and read (its
// panel's view into *panel), and what that says goes to the standard streams
// (or to its log).
plot_file *load_one(const char *arg, panel_view *panel, const view_options &view,
                    const app_settings &settings, long long input_limit)
{
    return app_load_file(arg, panel, view, settings, input_limit, true);
}

} // namespace

plot_file *app_load_file(const char *arg, panel_view *panel, const view_options &view,
                         const app_settings &settings, long long input_limit, bool overlapped)
{
    input_file input = overlapped ? platform_open_input_overlapped(arg, input_limit)
                                  : platform_open_input(arg, input_limit);
    if (input.unpacking == nullptr) {
        if (input.status != input_status::opened) {
            say_not_opened(arg, input.status, input.kind, input_limit);
            return nullptr;
        }
        plot_file *file = read_opened(arg, input.stream, panel, view, settings, nullptr);
        // Nothing reads the stream again; closing it now lets a run take
        // any number of files.
        std::fclose(input.stream);
        return file;
    }
    // Read while it is decompressed: what the reading says is held until the
    // decompression has ended, and dropped with what was read when the file
    // turns out corrupt or over the limit, so that the messages are those of
    // the file decompressed first.
    io_held_messages held;
    io_hold_begin(&held);
    plot_file *file = read_opened(arg, input.stream, panel, view, settings, input.feed);
    const input_status status = platform_finish_input(&input);
    io_hold_end(&held, status == input_status::opened);
    if (input.stream != nullptr)
        std::fclose(input.stream);
    if (status == input_status::opened)
        return file;
    if (file != nullptr)
        release_file(file);
    say_not_opened(arg, status, input.kind, input_limit);
    return nullptr;
}

namespace
{

// Several long files are loaded in parallel, each by a loader thread of its
// own (their storing passes take turns on the worker threads), and their
// messages are written out file by file, in order, as they end.
constexpr long long SIDE_BY_SIDE_BYTES = 512 * 1024;
constexpr int LOADERS_MAX = 4;

struct parallel_load {
    std::vector<const char *> args;
    view_options view;
    app_settings settings;
    long long input_limit;
    std::vector<io_message_log> logs;
    std::vector<plot_file *> files;
    panel_views views;
    std::vector<char> done;
    std::atomic<int> next{0};
    std::mutex lock;
    std::condition_variable changed;
    int written = 0; // files whose messages are out
};

// The file a loader thread is loading: what its exit hook is called with.
struct loader_place {
    parallel_load *load;
    int index = -1;
};

// A loader that runs out of memory lets the messages of the files before its
// own out, then its own, before the program ends.
void write_before_exit(void *context)
{
    const loader_place &at = *static_cast<const loader_place *>(context);
    parallel_load &l = *at.load;
    std::unique_lock<std::mutex> hold(l.lock);
    l.changed.wait(hold, [&] { return l.written == at.index; });
    io_log_set(nullptr);
    io_log_write(&l.logs[static_cast<size_t>(at.index)]);
}

void loader_main(parallel_load *l)
{
    loader_place at{l};
    io_log_set_exit_hook(write_before_exit, &at);
    for (int k = l->next.fetch_add(1); k < static_cast<int>(l->args.size());
         k = l->next.fetch_add(1)) {
        at.index = k;
        io_log_set(&l->logs[static_cast<size_t>(k)]);
        panel_view panel{};
        plot_file *file =
            load_one(l->args[static_cast<size_t>(k)], &panel, l->view, l->settings, l->input_limit);
        io_log_set(nullptr);
        std::lock_guard<std::mutex> hold(l->lock);
        l->files[static_cast<size_t>(k)] = file;
        l->views[static_cast<size_t>(k)] = panel;
        l->done[static_cast<size_t>(k)] = 1;
        l->changed.notify_all();
    }
}

bool long_file(const char *path)
{
    struct stat info {
    };
    return ::stat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= SIDE_BY_SIDE_BYTES;
}

// Loads the files in parallel when two or more of them are long and the
// machine has threads to spare; false when they are better loaded in turn.
bool load_in_parallel(const std::vector<const char *> &args, const view_options &view,
                      const app_settings &settings, long long input_limit, plot_list *list,
                      panel_views *views, int *loaded)
{
    int long_files = 0;
    for (const char *arg : args)
        long_files += long_file(arg);
    if (long_files < 2 || workers_count() < 2)
        return false;
    parallel_load l;
    l.args = args;
    l.view = view;
    l.settings = settings;
    l.input_limit = input_limit;
    l.logs.resize(args.size());
    l.files.assign(args.size(), nullptr);
    l.views.assign(args.size(), panel_view{});
    l.done.assign(args.size(), 0);
    const int n = std::min<int>({LOADERS_MAX, static_cast<int>(args.size()), workers_count()});
    std::vector<std::thread> loaders;
    for (int i = 0; i < n; ++i) {
        try {
            loaders.emplace_back(loader_main, &l);
        } catch (const std::system_error &) {
            break;
        }
    }
    if (loaders.empty()) {
        // No thread to be had: the files are loaded in turn. (This thread
        // cannot load them here, as a loader, for it alone writes out the
        // logs that a loader out of memory would wait for.)
        return false;
    }
    for (size_t k = 0; k < args.size(); ++k) {
        {
            std::unique_lock<std::mutex> hold(l.lock);
            l.changed.wait(hold, [&] { return l.done[k] != 0; });
        }
        io_log_write(&l.logs[k]);
        {
            std::lock_guard<std::mutex> hold(l.lock);
            l.written = static_cast<int>(k) + 1;
            l.changed.notify_all();
        }
        if (l.files[k] != nullptr) {
            *loaded = 1;
            plot_list_add(list, l.files[k]);
            views->push_back(l.views[k]);
        }
    }
    for (std::thread &t : loaders)
        t.join();
    return true;
}

} // namespace

std::vector<const char *> app_file_args(int argc, char **argv)
{
    std::vector<const char *> args;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (arg[0] == '-') {
            i += app_option_values(arg); // the option's values are no files
            continue;
        }
        args.push_back(arg);
    }
    return args;
}

void app_load_files(int argc, char **argv, plot_list *list, panel_views *views,
                    const view_options &view, const app_settings &settings, long long limit)
{
    const std::vector<const char *> args = app_file_args(argc, argv);
    const long long input_limit = limit < 0 ? platform_input_limit() : limit;
    int loaded = 0;
    if (!load_in_parallel(args, view, settings, input_limit, list, views, &loaded)) {
        for (const char *arg : args) {
            panel_view panel{};
            if (plot_file *file = load_one(arg, &panel, view, settings, input_limit)) {
                loaded = 1;
                plot_list_add(list, file);
                views->push_back(panel);
            }
        }
    }
    if (!loaded) {
        std::printf("No files to plot\n");
        std::printf("Version date: %s\n", VERSION_DATE);
        std::exit(-1);
    }
    if (settings[y_together] == 1)
        plt_common_y(views);
    // COMPACT2 and COMPACT3 files keep their own GPS time, one clock for all.
    bool gps = false;
    for (plot_list f = *list; *f != nullptr; ++f)
        gps = gps || plot_file_gps(*f);
    if (gps)
        plt_gps_clock(*list);
    if (view.interval_s > 0.0 || gps)
        plt_common_time_x(*list, views->data());
}
