#include "app/placement.h"

#include "app/settings.h"
#include "app/stats_table.h"
#include "io/compact_reader.h"
#include "io/geometry.h"
#include "io/messages.h"
#include "io/plot_reader.h"
#include "platform/input_file.h"
#include "scale/autoscale.h"
#include "scale/ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace
{

std::vector<float> &new_floats(placement_store *store, size_t n)
{
    store->floats.emplace_back(n + 1, 0.0f); // the spare element the arrays carry
    return store->floats.back();
}

// The marks of trace on the points kept, at their new indices (where[i] is
// point i's new index, -1 when it was left out).
sv_mark *moved_marks(const sv_trace &trace, const std::vector<int32_t> &where,
                     placement_store *store, int32_t *n_marks)
{
    std::vector<sv_mark> marks;
    for (int32_t k = 0; k < trace.n_marks; ++k) {
        const int32_t p = trace.marks[k].point_index;
        if (p >= 0 && p < trace.n_points && where[static_cast<size_t>(p)] >= 0)
            marks.push_back({where[static_cast<size_t>(p)], trace.marks[k].mark_char});
    }
    *n_marks = static_cast<int32_t>(marks.size());
    marks.push_back({});
    store->marks.push_back(std::move(marks));
    return store->marks.back().data();
}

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

} // namespace

plot_file *app_load_geometry(const char *path, const view_options &view)
{
    const input_file input = platform_open_input(path);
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
    read_options opts{1, 1};
    opts.gaps = view.gaps;
    opts.labels = view.labels;
    const int result = io_read_plot(path, input.stream, file, opts);
    std::fclose(input.stream);
    if (result == -1) {
        io_free_traces(file);
        std::free(file);
        io_warn("Could not read geometry file '%s': plain time axis\n", path);
        return nullptr;
    }
    return file;
}

std::vector<sv_trace> app_place_by_elevation(const plot_file &file, const plot_file &elevation,
                                             placement_store *store, int64_t *unmatched)
{
    const geometry_values g = io_match_geometry(file, elevation);
    *unmatched = g.unmatched;
    std::vector<sv_trace> out;
    for (int32_t t = 0; t < file.sv_count; ++t) {
        const sv_trace &trace = file.traces[t];
        const std::vector<float> &el = g.traces[static_cast<size_t>(t)];
        std::vector<int32_t> order;
        for (int32_t i = 0; i < trace.n_points; ++i)
            if (std::isfinite(el[static_cast<size_t>(i)]))
                order.push_back(i);
        // x ascends (scale/transform.h): the points in the order of their
        // elevation, those of one elevation in their order of time.
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            return el[static_cast<size_t>(a)] < el[static_cast<size_t>(b)];
        });
        const size_t n = order.size();
        std::vector<float> &x = new_floats(store, n);
        std::vector<float> &y = new_floats(store, n);
        std::vector<float> &epoch = new_floats(store, n);
        std::vector<int32_t> where(static_cast<size_t>(trace.n_points), -1);
        store->indices.emplace_back(n);
        std::vector<int32_t> &breaks = store->indices.back();
        for (size_t k = 0; k < n; ++k) {
            const int32_t i = order[k];
            x[k] = el[static_cast<size_t>(i)];
            y[k] = trace.y[i];
            epoch[k] = trace.x[i];
            where[static_cast<size_t>(i)] = static_cast<int32_t>(k);
            breaks[k] = static_cast<int32_t>(k); // each point a segment: no lines
        }
        sv_trace p = placed_base(trace);
        p.n_points = static_cast<int32_t>(n);
        p.x = x.data();
        p.y = y.data();
        p.epoch = epoch.data();
        p.breaks = breaks.data();
        p.n_breaks = static_cast<int32_t>(n);
        p.marks = moved_marks(trace, where, store, &p.n_marks);
        out.push_back(p);
    }
    return out;
}

void app_install_elevation(plot_file *file, std::vector<sv_trace> *traces)
{
    file->traces = traces->data();
    file->sv_count = static_cast<int32_t>(traces->size());
    plt_autoscale(file, 3, plot_settings[autoscale_all] == 1);
    file->data_box.x_low = 0.0f;
    file->data_box.x_high = 90.0f;
    plt_axis_ticks(file, 2);
    axis_units &x = file->x_axis;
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

// The traces of file in the sky: the points with both an azimuth and an
// elevation, x their epochs as loaded.
std::vector<sv_trace> place_in_sky(const plot_file &file, const plot_file &azimuth,
                                   const plot_file &elevation, placement_store *store,
                                   int64_t *unmatched)
{
    const geometry_values az = io_match_geometry(file, azimuth);
    const geometry_values el = io_match_geometry(file, elevation);
    std::vector<sv_trace> out;
    *unmatched = 0;
    for (int32_t t = 0; t < file.sv_count; ++t) {
        const sv_trace &trace = file.traces[t];
        const std::vector<float> &a = az.traces[static_cast<size_t>(t)];
        const std::vector<float> &e = el.traces[static_cast<size_t>(t)];
        std::vector<int32_t> where(static_cast<size_t>(trace.n_points), -1);
        size_t n = 0;
        for (int32_t i = 0; i < trace.n_points; ++i)
            if (std::isfinite(a[static_cast<size_t>(i)]) &&
                std::isfinite(e[static_cast<size_t>(i)]))
                where[static_cast<size_t>(i)] = static_cast<int32_t>(n++);
        *unmatched += trace.n_points - static_cast<int64_t>(n);
        std::vector<float> &x = new_floats(store, n);
        std::vector<float> &y = new_floats(store, n);
        std::vector<float> &pa = new_floats(store, n);
        std::vector<float> &pe = new_floats(store, n);
        for (int32_t i = 0; i < trace.n_points; ++i) {
            const int32_t k = where[static_cast<size_t>(i)];
            if (k < 0)
                continue;
            x[static_cast<size_t>(k)] = trace.x[i];
            y[static_cast<size_t>(k)] = trace.y[i];
            pa[static_cast<size_t>(k)] = a[static_cast<size_t>(i)];
            pe[static_cast<size_t>(k)] = e[static_cast<size_t>(i)];
        }
        sv_trace p = placed_base(trace);
        p.n_points = static_cast<int32_t>(n);
        p.x = x.data();
        p.y = y.data();
        p.azimuth = pa.data();
        p.elevation = pe.data();
        p.marks = moved_marks(trace, where, store, &p.n_marks);
        out.push_back(p);
    }
    return out;
}

// A sky panel: its y range is the colour scale, symmetric around 0 for
// values of both signs, from 0 for magnitudes.
void install_sky(plot_file *file, std::vector<sv_trace> *traces, bool magnitude)
{
    file->traces = traces->data();
    file->sv_count = static_cast<int32_t>(traces->size());
    plt_autoscale(file, 3, true);
    float low = file->data_box.y_low, high = file->data_box.y_high;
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
    file->data_box.y_low = low;
    file->data_box.y_high = high;
    plt_axis_ticks(file, 2);
    file->x_axis.kind = axis_kind::polar;
}

void release(plot_file *file)
{
    if (file != nullptr) {
        io_free_traces(file);
        std::free(file);
    }
}

// A geometry file whose values leave the range is no geometry.
bool within(const plot_file *file, const char *path, const char *what, float high)
{
    float bad = 0.0f;
    if (io_values_within(*file, 0.0f, high, &bad))
        return true;
    io_warn("%s file '%s' holds %g, outside 0 to %g degrees: plain time axis\n", what, path,
            static_cast<double>(bad), static_cast<double>(high));
    return false;
}

} // namespace

placement_kind app_prepare_placement(plot_list list, const geometry_options &g,
                                     const view_options &view, placement_store *store,
                                     placement_plan *plan)
{
    const bool sky = g.sky_azimuth != nullptr;
    const char *ele_path = sky ? g.sky_elevation : g.elevation;
    if (ele_path == nullptr)
        return placement_kind::none;
    if (sky && g.elevation != nullptr)
        io_say("--ELEVATION ignored with --SKY\n");
    plot_file *ele = app_load_geometry(ele_path, view);
    plot_file *azi = ele != nullptr && sky ? app_load_geometry(g.sky_azimuth, view) : nullptr;
    bool usable = ele != nullptr && (!sky || azi != nullptr);
    usable = usable && within(ele, ele_path, "Elevation", 90.0f);
    usable = usable && (!sky || within(azi, g.sky_azimuth, "Azimuth", 360.0f));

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
    release(ele);
    release(azi);
    if (!usable)
        return placement_kind::none;
    return sky ? placement_kind::sky : placement_kind::elevation;
}

placement_kind app_place_files(plot_list list, const geometry_options &g, const view_options &view,
                               placement_store *store)
{
    placement_plan plan;
    const placement_kind kind = app_prepare_placement(list, g, view, store, &plan);
    if (kind == placement_kind::none)
        return kind;
    const bool sky = kind == placement_kind::sky;
    for (size_t f = 0; f < plan.traces.size(); ++f) {
        store->traces.push_back(std::move(plan.traces[f]));
        if (sky)
            install_sky(list[f], &store->traces.back(), g.sky_abs);
        else
            app_install_elevation(list[f], &store->traces.back());
        io_say("%s: %lld points without %s left out\n", plot_file_path(list[f]),
               static_cast<long long>(plan.left_out[f]),
               sky ? "azimuth and elevation" : "elevation");
    }
    return kind;
}

placement_kind app_place_geometry(plot_list list, const run_flags &flags, placement_store *store)
{
    // The numbers are those of the series as loaded, before any placing.
    if (flags.geometry.stats)
        app_print_stats(list, plot_settings[smooth_n], plot_settings[decimate_n]);
    const placement_kind kind = app_place_files(list, flags.geometry, flags.view, store);
    if (kind != placement_kind::none && plot_settings[y_together] == 1)
        plt_common_y(list);
    if (flags.geometry.stats && kind == placement_kind::elevation)
        for (int f = 0; list[f] != nullptr; ++f)
            app_print_bands(*list[f]);
    return kind;
}
