// --elevation and --sky: the geometry files are loaded and every panel's
// points are placed by them, against elevation or in the sky. The placed
// traces replace the loaded ones in their files; their arrays live in a
// store that the run keeps.
#pragma once

#include "app/options.h"
#include "app/settings.h"
#include "io/geometry_table.h"
#include "io/messages.h"
#include "io/panel_view.h"

#include <deque>
#include <thread>
#include <vector>

// The geometry files of a run: loaded on threads of their own while the data
// files load, their messages kept and written out after those of the data
// files, as when the files are loaded in turn.
struct geometry_slot {
    const char *path = nullptr;     // null: no such file asked for
    geometry_table *file = nullptr; // null until loaded, or when it cannot be read
    io_message_log log;
    std::thread loader;
};

struct geometry_files {
    geometry_slot elevation;
    geometry_slot azimuth; // a sky plot's
    view_options view;
    long long input_limit = 0;      // the bytes of text a file may hold
    bool ignored_elevation = false; // --elevation given with --sky
    bool waited = false;
};

// Starts loading the geometry files that g names (none when it names none),
// each holding at most input_limit bytes of text (platform_input_limit).
void app_start_geometry(const geometry_options &g, const view_options &view, long long input_limit,
                        geometry_files *files);
// Waits for the loads and writes out their messages (the first call only).
void app_wait_geometry(geometry_files *files);

// The arrays of one placed trace: x and y, against elevation the epochs, in
// the sky the projected places. A sky
// trace that keeps every point keeps the x and y of the loaded trace
// (x_loaded; x and y are then empty), which live as long as the file.
struct placed_arrays {
    std::vector<float> x, y, epoch, east, north;
    bool x_loaded = false;
    std::vector<sv_mark> marks;
    // The ranges of x and y, taken where the trace is placed (on a worker
    // thread), so that the autoscale need not visit the points again.
    bool ranged = false;
    value_range x_range, y_range;
};

// A thread that is waited for before it is replaced and when it goes.
struct joined_thread {
    std::thread thread;
    joined_thread() = default;
    joined_thread(joined_thread &&) = default;
    joined_thread &operator=(joined_thread &&other)
    {
        join();
        thread = std::move(other.thread);
        return *this;
    }
    ~joined_thread()
    {
        join();
    }
    void join()
    {
        if (thread.joinable())
            thread.join();
    }
};

struct placement_store {
    std::deque<std::vector<placed_arrays>> arrays; // a vector per file, a trace each
    std::deque<std::vector<sv_trace>> traces;
    // Against elevation, per file: 0, 1, 2 ..., the breaks of every trace.
    std::deque<std::vector<int32_t>> point_breaks;
    // The traces each placed file held as loaded, which the placed ones
    // stand in for until app_unplace_files.
    struct loaded_traces {
        plot_file *file;
        sv_trace *traces;
        int32_t sv_count;
    };
    std::vector<loaded_traces> loaded;
    // The geometry files, freed on a thread of their own once the points are
    // placed (giving back their pages takes about as long as the placing);
    // joined by app_unplace_files or when the store goes.
    joined_thread releasing;
};

enum class placement_kind { none, elevation, sky };

// The placed traces of every file of list, not yet in their files, and the
// points each file left out.
struct placement_plan {
    std::vector<std::vector<sv_trace>> traces;
    std::vector<int64_t> left_out;
};

// Waits for the geometry files and places the traces of every file of list
// into plan, reporting a geometry that cannot be used as app_place_files
// does; the files stay as loaded.
placement_kind app_prepare_placement(plot_list list, geometry_files *files, placement_store *store,
                                     placement_plan *plan);

// Waits for the geometry files and places every file of list. A geometry
// that cannot be used (a file that cannot be read, values out of range, no
// time of a data file found in it) is reported in one line naming the file,
// and every panel keeps its time axis: the result is then none. The placed
// panels' views (views[k] of list[k]) get their new ranges and axes.
// magnitude: --sky-abs.
placement_kind app_place_files(plot_list list, panel_views *views, geometry_files *files,
                               bool magnitude, bool autoscale_all, placement_store *store);
// Puts the traces as loaded back into the files that store placed, so that
// the files are freed as they were loaded (the placed traces' arrays are the
// store's).
void app_unplace_files(placement_store *store);

// What the run does after loading: with --stats the tables of the series as
// loaded, then the placing by the geometry files (the common distance range
// of -YTOGETHER taken again), then with --stats and --elevation the
// elevation bands of every file.
placement_kind app_place_geometry(plot_list list, panel_views *views, const run_flags &flags,
                                  const app_settings &settings, geometry_files *files,
                                  placement_store *store);

// The traces of file placed against elevation, without changing file: x the
// elevation in ascending order, each point its own segment, epoch the
// point's epoch, marks moved with their points. Unmatched points are left
// out; *unmatched counts them.
std::vector<sv_trace> app_place_by_elevation(const plot_file &file, const plot_file &elevation,
                                             placement_store *store, int64_t *unmatched);
// The same with the elevation file read for its values alone.
std::vector<sv_trace> app_place_by_elevation(const plot_file &file, const geometry_table &elevation,
                                             placement_store *store, int64_t *unmatched);
// The indices of the finite values of el in the order of their values, equal
// values in the order of their indices (a stable sort; no value may be
// negative). The fast path merges the runs in which the values rise or fall,
// as a pass's elevations do; the reference is a radix sort of the values'
// bits.
std::vector<uint32_t> app_order_by_elevation(const std::vector<float> &el);
std::vector<uint32_t> app_order_by_elevation_reference(const std::vector<float> &el);
// Loads a geometry file without smoothing or decimation, for its values and
// times alone (io/geometry_table.h); null (with one line naming it) when it
// cannot be read.
geometry_table *app_load_geometry(const char *path, const view_options &view,
                                  long long input_limit);
// Makes file a panel against elevation from its placed traces, and *view its
// view: the x axis 0 to 90 degrees, ticks every 10, the distance range of
// the placed points (of all of them with autoscale_all, as a run starts; else
// of those on).
void app_install_elevation(plot_file *file, panel_view *view, std::vector<sv_trace> *traces,
                           bool autoscale_all = true);
