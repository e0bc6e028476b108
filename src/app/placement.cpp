// Placing the points of the data files by the geometry files: against
// elevation (matched, ordered by elevation, each point its own segment) or in
// the sky (matched with azimuth and elevation, projected), the traces of a
// file on the worker threads, each worker taking trace after trace with
// temporaries of its own.
//
// Sections: traces and marks; the order by elevation (the merging of runs
// and the radix sort it is compared with); placing one trace; loading the
// geometry; installing the placed panels; the run's geometry files.
#include "app/placement.h"

#include "app/settings.h"
#include "app/stats_table.h"
#include "io/compact_reader.h"
#include "io/geometry.h"
#include "io/messages.h"
#include "io/plot_reader.h"
#include "platform/input_file.h"
#include "platform/workers.h"
#include "scale/autoscale.h"
#include "scale/ticks.h"
#include "scale/transform.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

// ---- traces and marks -------------------------------------------------------

namespace
{

// A trace keeps its identity, label and switches; its points are set anew.
sv_trace placed_base(const sv_trace &trace)
{
    sv_trace t = trace;
    t.n_breaks = 0;
    t.breaks = nullptr;
    t.n_loose = 0;
    t.loose = nullptr;
    t.range_points = 0;
    return t;
}

// The marks of trace on the points kept, at their new indices (where[i] is
// point i's new index, -1 when it was left out), and the one spare entry.
void move_marks(const sv_trace &trace, const std::vector<int32_t> &where,
                std::vector<sv_mark> *marks)
{
    for (int32_t k = 0; k < trace.n_marks; ++k) {
        const int32_t p = trace.marks[k].point_index;
        if (p >= 0 && p < trace.n_points && where[static_cast<size_t>(p)] >= 0)
            marks->push_back({where[static_cast<size_t>(p)], trace.marks[k].mark_char});
    }
    marks->push_back({});
}

// What the traces of one file are placed by, and where each trace's arrays go.
struct placing {
    const plot_file *file;
    const geometry_table *elevation;
    const geometry_table *azimuth; // a sky plot; null against elevation
    double ele_tolerance, azi_tolerance;
    std::vector<placed_arrays> *out;
    std::vector<int64_t> left_out;        // per trace
    std::atomic<int32_t> *next = nullptr; // the next trace a worker takes
};

// Against elevation every point is a segment of its own: the breaks of
// every trace of a file are the first of 0, 1, 2 ... held once.
int32_t *every_point_breaks(const plot_file &file, placement_store *store)
{
    int32_t longest = 0;
    for (int32_t t = 0; t < file.sv_count; ++t)
        longest = std::max(longest, file.traces[t].n_points);
    store->point_breaks.emplace_back(static_cast<size_t>(longest));
    std::vector<int32_t> &breaks = store->point_breaks.back();
    for (int32_t k = 0; k < longest; ++k)
        breaks[static_cast<size_t>(k)] = k;
    return breaks.data();
}

// ---- the order by elevation -------------------------------------------------

// The finite values of el as sort keys (their bits, which order as the
// values do since none is negative) beside their indices.
struct sort_keys {
    std::vector<uint32_t> order, keys;
};

sort_keys keys_of(const std::vector<float> &el)
{
    sort_keys k;
    k.order.reserve(el.size());
    k.keys.reserve(el.size());
    for (size_t i = 0; i < el.size(); ++i) {
        if (!std::isfinite(el[i]))
            continue;
        uint32_t bits;
        const float e = el[i] + 0.0f; // no -0, whose bits would sort last
        std::memcpy(&bits, &e, sizeof bits);
        k.order.push_back(static_cast<uint32_t>(i));
        k.keys.push_back(bits);
    }
    return k;
}

// A stable radix sort of the keys, 11 bits a pass.
std::vector<uint32_t> radix_order(sort_keys k)
{
    std::vector<uint32_t> &order = k.order, &keys = k.keys;
    std::vector<uint32_t> next_order(order.size()), next_keys(keys.size());
    for (int shift = 0; shift < 32; shift += 11) {
        size_t count[2049] = {};
        for (uint32_t key : keys)
            ++count[((key >> shift) & 2047) + 1];
        for (int b = 0; b < 2048; ++b)
            count[b + 1] += count[b];
        for (size_t j = 0; j < keys.size(); ++j) {
            const size_t at = count[(keys[j] >> shift) & 2047]++;
            next_keys[at] = keys[j];
            next_order[at] = order[j];
        }
        keys.swap(next_keys);
        order.swap(next_order);
    }
    return order;
}

// A key beside its index, for the merging of runs.
struct keyed {
    uint32_t key, index;
};

// The keys cut into runs that do not fall or do not rise, each run that
// falls turned round (with the points of one key kept in their order), so
// that every run rises; the runs' ends. Empty when there are more runs than
// max_runs.
std::vector<size_t> rising_runs(std::vector<keyed> &v, size_t max_runs)
{
    std::vector<size_t> ends;
    size_t s = 0;
    while (s < v.size()) {
        size_t e = s + 1;
        while (e < v.size() && v[e].key == v[s].key)
            ++e;
        const bool falls = e < v.size() && v[e].key < v[e - 1].key;
        while (e < v.size() && (falls ? v[e].key <= v[e - 1].key : v[e].key >= v[e - 1].key))
            ++e;
        if (falls) {
            std::reverse(v.begin() + static_cast<std::ptrdiff_t>(s),
                         v.begin() + static_cast<std::ptrdiff_t>(e));
            for (size_t g = s; g < e;) { // points of one key back in their order
                size_t h = g + 1;
                while (h < e && v[h].key == v[g].key)
                    ++h;
                std::reverse(v.begin() + static_cast<std::ptrdiff_t>(g),
                             v.begin() + static_cast<std::ptrdiff_t>(h));
                g = h;
            }
        }
        ends.push_back(e);
        if (ends.size() > max_runs)
            return {};
        s = e;
    }
    return ends;
}

} // namespace

std::vector<uint32_t> app_order_by_elevation_reference(const std::vector<float> &el)
{
    return radix_order(keys_of(el));
}

namespace
{

// The temporaries of placing one trace against elevation, kept from one
// trace to the next by the worker that places them (fresh pages cost about
// as much as the work done in them).
struct elevation_scratch {
    std::vector<float> el;
    std::vector<keyed> pairs, merged;
    std::vector<int32_t> where; // the points' new indices, for the marks
};

// The finite values of el (n of them) as keys beside their indices, in
// order of the keys, equal keys in order of the indices; into s.pairs.
void order_pairs(const float *el, size_t n, elevation_scratch &s)
{
    // The elevations of a pass rise and then fall: a few long runs, merged
    // in turn (each merge reads and writes its keys in order, where a radix
    // pass scatters them over 2048 places). Values in no such order go to
    // the radix sort.
    std::vector<keyed> &v = s.pairs;
    v.clear();
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(el[i]))
            continue;
        const float e = el[i] + 0.0f; // no -0, whose bits would sort last
        v.push_back({std::bit_cast<uint32_t>(e), static_cast<uint32_t>(i)});
    }
    std::vector<size_t> ends = rising_runs(v, 64);
    if (ends.empty() && !v.empty()) {
        const std::vector<uint32_t> order = radix_order(keys_of(std::vector<float>(el, el + n)));
        for (size_t k = 0; k < order.size(); ++k)
            v[k] = {std::bit_cast<uint32_t>(el[order[k]] + 0.0f), order[k]};
        return;
    }
    // Neighbouring runs merged, the earlier first on equal keys (its points
    // come first in time): stable.
    if (ends.size() > 1)
        s.merged.resize(v.size());
    const auto by_key = [](const keyed &a, const keyed &b) { return a.key < b.key; };
    while (ends.size() > 1) {
        std::vector<size_t> merged;
        size_t begin = 0;
        for (size_t r = 0; r < ends.size(); r += 2) {
            const size_t mid = ends[r], end = r + 1 < ends.size() ? ends[r + 1] : mid;
            std::merge(v.begin() + static_cast<std::ptrdiff_t>(begin),
                       v.begin() + static_cast<std::ptrdiff_t>(mid),
                       v.begin() + static_cast<std::ptrdiff_t>(mid),
                       v.begin() + static_cast<std::ptrdiff_t>(end),
                       s.merged.begin() + static_cast<std::ptrdiff_t>(begin), by_key);
            merged.push_back(end);
            begin = end;
        }
        v.swap(s.merged);
        ends.swap(merged);
    }
}

} // namespace

std::vector<uint32_t> app_order_by_elevation(const std::vector<float> &el)
{
    elevation_scratch s;
    order_pairs(el.data(), el.size(), s);
    std::vector<uint32_t> order(s.pairs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = s.pairs[i].index;
    return order;
}

namespace
{

// ---- placing one trace ------------------------------------------------------

// The ranges of the first n values of a's x and y.
void take_ranges(placed_arrays &a, size_t n)
{
    io_range_take_all(&a.x_range, a.x.data(), static_cast<int>(n));
    io_range_take_all(&a.y_range, a.y.data(), static_cast<int>(n));
    a.ranged = true;
}

// Against elevation: the matched points sorted by elevation (x ascends,
// scale/transform.h), those of one elevation in their order of time.
void place_trace_by_elevation(placing &job, int32_t t, placed_arrays &a, elevation_scratch &s)
{
    const sv_trace &trace = job.file->traces[t];
    const size_t n_in = static_cast<size_t>(trace.n_points);
    s.el.resize(n_in);
    const float *el = s.el.data();
    io_match_trace(*job.file, t, *job.elevation, job.ele_tolerance, s.el.data());
    order_pairs(el, n_in, s);
    const std::vector<keyed> &keys = s.pairs;
    const size_t n = keys.size();
    a.x.resize(n + 1); // each array carries its spare element
    a.y.resize(n + 1);
    a.epoch.resize(n + 1);
    for (size_t k = 0; k < n; ++k) {
        const uint32_t i = keys[k].index;
        a.x[k] = el[i];
        a.y[k] = trace.y[i];
        a.epoch[k] = trace.x[i];
    }
    take_ranges(a, n);
    for (std::vector<float> *v : {&a.x, &a.y, &a.epoch})
        (*v)[n] = 0.0f;
    // The new index of every point, for the marks (-1: left out).
    std::vector<int32_t> &where = s.where;
    where.assign(trace.n_marks > 0 ? n_in : 0, -1);
    if (!where.empty())
        for (size_t k = 0; k < n; ++k)
            where[keys[k].index] = static_cast<int32_t>(k);
    move_marks(trace, where, &a.marks);
    job.left_out[static_cast<size_t>(t)] = static_cast<int64_t>(n_in - n);
}

// In the sky: the points with both an azimuth and an elevation, in their
// order of time, projected onto the unit circle once. The azimuths and
// elevations are matched into the arrays of the places and projected there,
// each place written at or before the values it is made from. When every
// point is kept, x and y stay those of the loaded trace (x_loaded).
void place_trace_in_sky(placing &job, int32_t t, placed_arrays &a)
{
    const sv_trace &trace = job.file->traces[t];
    const size_t n_in = static_cast<size_t>(trace.n_points);
    a.east.resize(n_in + 1);
    a.north.resize(n_in + 1);
    io_match_pair(*job.file, t, {job.azimuth, job.azi_tolerance},
                  {job.elevation, job.ele_tolerance}, a.east.data(), a.north.data());
    std::vector<int32_t> where; // point i's new index, once a point is left out
    size_t n = 0;
    for (size_t i = 0; i < n_in; ++i) {
        const float az = a.east[i], el = a.north[i];
        if (!std::isfinite(az) || !std::isfinite(el)) {
            if (where.empty()) {
                where.resize(n_in, -1);
                for (size_t k = 0; k < i; ++k)
                    where[k] = static_cast<int32_t>(k); // all kept so far
            }
            continue;
        }
        if (!where.empty())
            where[i] = static_cast<int32_t>(n);
        float east, north;
        plt_sky_project(az, el, &east, &north);
        a.east[n] = east;
        a.north[n] = north;
        ++n;
    }
    a.east.resize(n + 1);
    a.north.resize(n + 1);
    a.east[n] = a.north[n] = 0.0f;
    a.x_loaded = where.empty();
    job.left_out[static_cast<size_t>(t)] = static_cast<int64_t>(n_in - n);
    if (a.x_loaded) { // every point at its own index: the marks as move_marks keeps them
        for (int32_t k = 0; k < trace.n_marks; ++k)
            if (trace.marks[k].point_index >= 0 && trace.marks[k].point_index < trace.n_points)
                a.marks.push_back(trace.marks[k]);
        a.marks.push_back({});
        return;
    }
    a.x.reserve(n + 1);
    a.y.reserve(n + 1);
    for (size_t i = 0; i < n_in; ++i) {
        if (where[i] >= 0) {
            a.x.push_back(trace.x[i]);
            a.y.push_back(trace.y[i]);
        }
    }
    take_ranges(a, n);
    a.x.push_back(0.0f);
    a.y.push_back(0.0f);
    move_marks(trace, where, &a.marks);
}

// A worker's share of the traces: the next trace not yet taken, until none
// is left, with the worker's own temporaries.
void place_task(void *arg, int)
{
    placing &job = *static_cast<placing *>(arg);
    elevation_scratch scratch;
    for (int32_t t = job.next->fetch_add(1); t < job.file->sv_count; t = job.next->fetch_add(1)) {
        placed_arrays &a = (*job.out)[static_cast<size_t>(t)];
        if (job.azimuth != nullptr)
            place_trace_in_sky(job, t, a);
        else
            place_trace_by_elevation(job, t, a, scratch);
    }
}

// Every trace of file placed, on the worker threads (a trace a task), and
// the traces over the arrays kept in store.
std::vector<sv_trace> place_traces(placing job, placement_store *store, int64_t *unmatched)
{
    const plot_file &file = *job.file;
    store->arrays.emplace_back(static_cast<size_t>(std::max(file.sv_count, 0)));
    job.out = &store->arrays.back();
    job.left_out.assign(job.out->size(), 0);
    std::atomic<int32_t> next{0};
    job.next = &next;
    const int tasks = std::min(file.sv_count, workers_count());
    if (tasks > 1)
        workers_start(workers_count());
    workers_run(tasks, place_task, &job);
    int32_t *breaks = job.azimuth == nullptr ? every_point_breaks(file, store) : nullptr;
    std::vector<sv_trace> out;
    *unmatched = 0;
    for (int32_t t = 0; t < file.sv_count; ++t) {
        placed_arrays &a = (*job.out)[static_cast<size_t>(t)];
        sv_trace p = placed_base(file.traces[t]);
        if (a.x_loaded) { // the loaded arrays, and the ranges taken as they were read
            const sv_trace &loaded = file.traces[t];
            p.x = loaded.x;
            p.y = loaded.y;
            p.n_points = loaded.n_points;
            p.range_points = loaded.range_points;
            p.x_range = loaded.x_range;
            p.y_range = loaded.y_range;
        } else {
            p.x = a.x.data();
            p.y = a.y.data();
            p.n_points = static_cast<int32_t>(a.x.size() - 1);
            if (a.ranged) {
                p.range_points = p.n_points;
                p.x_range = a.x_range;
                p.y_range = a.y_range;
            }
        }
        if (job.azimuth == nullptr) {
            p.epoch = a.epoch.data();
            p.breaks = breaks;
            p.n_breaks = p.n_points;
        } else {
            p.sky_east = a.east.data();
            p.sky_north = a.north.data();
        }
        p.marks = a.marks.data();
        p.n_marks = static_cast<int32_t>(a.marks.size() - 1);
        out.push_back(p);
        *unmatched += job.left_out[static_cast<size_t>(t)];
    }
    return out;
}

} // namespace

// ---- loading the geometry ---------------------------------------------------

geometry_table *app_load_geometry(const char *path, const view_options &view, long long input_limit)
{
    const input_file input = platform_open_input(path, input_limit);
    if (input.status != input_status::opened) {
        if (input.status == input_status::no_memory)
            io_out_of_memory(nullptr);
        io_warn("Could not open geometry file '%s': plain time axis\n", path);
        return nullptr;
    }
    io_say("Will now load geometry file %s\n", path);
    auto *file = static_cast<plot_file *>(std::calloc(1, sizeof(plot_file)));
    if (file == nullptr)
        io_out_of_memory(nullptr);
    auto *table = new geometry_table;
    read_options opts{1, 1};
    opts.gaps = view.gaps;
    opts.labels = view.labels;
    opts.values = table; // its values and times are all the placing needs
    const int result = io_read_plot(path, input.stream, file, opts);
    std::fclose(input.stream);
    if (result != -1 && !table->read) // a COMPACT file, read in full
        io_geometry_table_of(*file, table);
    io_free_traces(file);
    std::free(file);
    if (result == -1) {
        delete table;
        io_warn("Could not read geometry file '%s': plain time axis\n", path);
        return nullptr;
    }
    return table;
}

std::vector<sv_trace> app_place_by_elevation(const plot_file &file, const plot_file &elevation,
                                             placement_store *store, int64_t *unmatched)
{
    geometry_table table;
    io_geometry_table_of(elevation, &table);
    return app_place_by_elevation(file, table, store, unmatched);
}

std::vector<sv_trace> app_place_by_elevation(const plot_file &file, const geometry_table &elevation,
                                             placement_store *store, int64_t *unmatched)
{
    placing job{&file, &elevation, nullptr, io_time_interval(elevation) * 0.5, 0.0, nullptr, {}};
    return place_traces(job, store, unmatched);
}

// ---- installing the placed panels -------------------------------------------

void app_install_elevation(plot_file *file, panel_view *view, std::vector<sv_trace> *traces,
                           bool autoscale_all)
{
    file->traces = traces->data();
    file->sv_count = static_cast<int32_t>(traces->size());
    plt_autoscale(file, view, AUTOSCALE_XY, autoscale_all);
    view->data_box.x_low = 0.0f;
    view->data_box.x_high = 90.0f;
    plt_axis_ticks(view, TICKS_Y);
    axis_units &x = view->x_axis;
    std::strcpy(x.title, "ELEVATION");
    std::strcpy(x.units[0].name, "deg");
    x.units[0].factor = 1.0f;
    std::strcpy(x.units[1].name, "last");
    x.base_unit = 0;
    x.display_unit = 0;
    x.major_start = 0.0f;
    x.major_end = 90.0f;
    x.major_step = 10.0f;
    x.minor_start = 0.0f;
    x.minor_end = 90.0f;
    x.minor_step = 5.0f;
    std::strcpy(x.label_format, "%.0f");
    x.kind = axis_kind::degrees;
}

namespace
{

// The traces of file in the sky.
std::vector<sv_trace> place_in_sky(const plot_file &file, const geometry_table &azimuth,
                                   const geometry_table &elevation, placement_store *store,
                                   int64_t *unmatched)
{
    placing job{&file,
                &elevation,
                &azimuth,
                io_time_interval(elevation) * 0.5,
                io_time_interval(azimuth) * 0.5,
                nullptr,
                {}};
    return place_traces(job, store, unmatched);
}

// A sky panel: its y range is the colour scale, symmetric around 0 for
// values of both signs, from 0 for magnitudes.
void install_sky(plot_file *file, panel_view *view, std::vector<sv_trace> *traces, bool magnitude)
{
    file->traces = traces->data();
    file->sv_count = static_cast<int32_t>(traces->size());
    plt_autoscale(file, view, AUTOSCALE_XY, true);
    float low = view->data_box.y_low, high = view->data_box.y_high;
    const float m = std::max(std::fabs(low), std::fabs(high));
    if (magnitude) {
        low = 0.0f;
        high = m;
    } else if (low < 0.0f) {
        low = -m;
        high = m;
    }
    if (!(high > low)) {
        low -= 0.5f;
        high += 0.5f;
    }
    view->data_box.y_low = low;
    view->data_box.y_high = high;
    plt_axis_ticks(view, TICKS_Y);
    view->x_axis.kind = axis_kind::polar;
}

// A geometry file whose values leave the range is no geometry.
bool within(const geometry_table *file, const char *path, const char *what, float high)
{
    float bad = 0.0f;
    if (io_values_within(*file, 0.0f, high, &bad))
        return true;
    io_warn("%s file '%s' holds %g, outside 0 to %g degrees: plain time axis\n", what, path,
            static_cast<double>(bad), static_cast<double>(high));
    return false;
}

} // namespace

// ---- the run's geometry files -----------------------------------------------

void app_start_geometry(const geometry_options &g, const view_options &view, long long input_limit,
                        geometry_files *files)
{
    const bool sky = g.sky_azimuth != nullptr;
    files->view = view;
    files->input_limit = input_limit;
    files->elevation.path = sky ? g.sky_elevation : g.elevation;
    files->azimuth.path = sky ? g.sky_azimuth : nullptr;
    files->ignored_elevation = sky && g.elevation != nullptr;
    for (geometry_slot *slot : {&files->elevation, &files->azimuth}) {
        if (slot->path == nullptr)
            continue;
        try {
            slot->loader = std::thread([slot, view, input_limit] {
                io_log_set(&slot->log);
                slot->file = app_load_geometry(slot->path, view, input_limit);
                io_log_set(nullptr);
            });
        } catch (const std::system_error &) {
            // No thread to be had: app_wait_geometry loads it.
        }
    }
}

void app_wait_geometry(geometry_files *files)
{
    if (files->waited)
        return;
    files->waited = true;
    if (files->ignored_elevation)
        io_say("--ELEVATION ignored with --SKY\n");
    for (geometry_slot *slot : {&files->elevation, &files->azimuth}) {
        if (slot->path == nullptr)
            continue;
        if (slot->loader.joinable()) {
            slot->loader.join();
            io_log_write(&slot->log);
        } else {
            slot->file = app_load_geometry(slot->path, files->view, files->input_limit);
        }
    }
}

placement_kind app_prepare_placement(plot_list list, geometry_files *files, placement_store *store,
                                     placement_plan *plan)
{
    app_wait_geometry(files);
    const char *ele_path = files->elevation.path;
    const char *azi_path = files->azimuth.path;
    const bool sky = azi_path != nullptr;
    if (ele_path == nullptr)
        return placement_kind::none;
    geometry_table *ele = files->elevation.file;
    geometry_table *azi = files->azimuth.file;
    bool usable = ele != nullptr && (!sky || azi != nullptr);
    usable = usable && within(ele, ele_path, "Elevation", 90.0f);
    usable = usable && (!sky || within(azi, azi_path, "Azimuth", 360.0f));

    // Every panel is placed or none: the zoom's one window cannot mix axes.
    std::vector<std::vector<sv_trace>> &placed = plan->traces;
    std::vector<int64_t> &left_out = plan->left_out;
    placed.clear();
    left_out.clear();
    for (int f = 0; usable && list[f] != nullptr; ++f) {
        int64_t unmatched = 0;
        placed.push_back(sky ? place_in_sky(*list[f], *azi, *ele, store, &unmatched)
                             : app_place_by_elevation(*list[f], *ele, store, &unmatched));
        int64_t points = 0;
        for (const sv_trace &t : placed.back())
            points += t.n_points;
        if (points == 0 && unmatched > 0) {
            io_warn("No time of '%s' is in geometry file '%s': plain time axis\n",
                    plot_file_path(list[f]), ele_path);
            usable = false;
        }
        left_out.push_back(unmatched);
    }
    store->releasing.join();
    try {
        store->releasing.thread = std::thread([ele, azi] {
            delete ele;
            delete azi;
        });
    } catch (const std::system_error &) {
        delete ele; // no thread to be had
        delete azi;
    }
    files->elevation.file = files->azimuth.file = nullptr;
    if (!usable)
        return placement_kind::none;
    return sky ? placement_kind::sky : placement_kind::elevation;
}

placement_kind app_place_files(plot_list list, panel_views *views, geometry_files *files,
                               bool magnitude, bool autoscale_all, placement_store *store)
{
    placement_plan plan;
    const placement_kind kind = app_prepare_placement(list, files, store, &plan);
    if (kind == placement_kind::none)
        return kind;
    const bool sky = kind == placement_kind::sky;
    for (size_t f = 0; f < plan.traces.size(); ++f) {
        store->traces.push_back(std::move(plan.traces[f]));
        store->loaded.push_back({list[f], list[f]->traces, list[f]->sv_count});
        if (sky)
            install_sky(list[f], &(*views)[f], &store->traces.back(), magnitude);
        else
            app_install_elevation(list[f], &(*views)[f], &store->traces.back(), autoscale_all);
        io_say("%s: %lld points without %s left out\n", plot_file_path(list[f]),
               static_cast<long long>(plan.left_out[f]),
               sky ? "azimuth and elevation" : "elevation");
    }
    return kind;
}

void app_unplace_files(placement_store *store)
{
    store->releasing.join();
    for (const placement_store::loaded_traces &l : store->loaded) {
        l.file->traces = l.traces;
        l.file->sv_count = l.sv_count;
    }
    store->loaded.clear();
}

placement_kind app_place_geometry(plot_list list, panel_views *views, const run_flags &flags,
                                  const app_settings &settings, geometry_files *files,
                                  placement_store *store)
{
    // The numbers are those of the series as loaded, before any placing.
    if (flags.geometry.stats)
        app_print_stats(list, *views, settings[smooth_n], settings[decimate_n]);
    const placement_kind kind = app_place_files(list, views, files, flags.geometry.sky_abs,
                                                settings[autoscale_all] == 1, store);
    if (kind != placement_kind::none && settings[y_together] == 1)
        plt_common_y(views);
    if (flags.geometry.stats && kind == placement_kind::elevation)
        for (int f = 0; list[f] != nullptr; ++f)
            app_print_bands(*list[f], (*views)[static_cast<size_t>(f)]);
    return kind;
}
