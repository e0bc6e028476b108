#include "app/readout.h"

#include "scale/time_ticks.h"
#include "scale/transform.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// The clip test of the traces: inside the plot area by half a pixel.
bool shown(const plot_box &s, float sx, float sy)
{
    return s.x_high >= sx - 0.5f && s.x_low <= sx + 0.5f && s.y_high >= sy - 0.5f &&
           s.y_low <= sy + 0.5f;
}

// Where point i stands: in a sky plot by its place in the sky.
void place_of(const plot_transform &m, const sv_trace &trace, int32_t i, float *sx, float *sy)
{
    if (m.x.kind == axis_kind::polar && trace.sky_east != nullptr)
        plt_sky_forward(m, trace.sky_east[i], trace.sky_north[i], sx, sy);
    else
        plt_forward(m, trace.x[i], trace.y[i], sx, sy);
}

} // namespace

int app_panel_for_row(const panel_views &views, float row)
{
    for (size_t k = 0; k < views.size(); ++k)
        if (row >= views[k].screen_box.y_low && row <= views[k].screen_box.y_high)
            return static_cast<int>(k);
    return 0;
}

int app_panel_at(const panel_views &views, float column, float row)
{
    for (size_t k = 0; k < views.size(); ++k) {
        const plot_box &s = views[k].screen_box;
        if (column >= s.x_low && column <= s.x_high && row >= s.y_low && row <= s.y_high)
            return static_cast<int>(k);
    }
    return -1;
}

readout_point app_nearest_point(const plot_file &file, const panel_view &view, float column,
                                float row)
{
    const plot_transform m = plt_transform_of(&file, view);
    readout_point best;
    double best_d2 = INFINITY;
    // Try the point at (i) and say whether the walk can stop: columns only
    // grow along a trace, so once the column alone is farther than the best
    // point, so is every later point of the walk.
    auto visit = [&](int t, int32_t i) {
        float sx, sy;
        const sv_trace &trace = file.traces[t];
        place_of(m, trace, i, &sx, &sy);
        const double dx = double(sx) - column, dy = double(sy) - row;
        if (dx * dx >= best_d2)
            return std::isfinite(dx);
        if (shown(view.screen_box, sx, sy) && dx * dx + dy * dy < best_d2) {
            best_d2 = dx * dx + dy * dy;
            best.trace = t;
            best.point = i;
        }
        return false;
    };
    // Columns grow with x only on an affine panel (scale/transform.h).
    const bool ordered = m.x.kind != axis_kind::polar && axis_ascending(m.x);
    const float epoch = ordered ? static_cast<float>(axis_inverse(m.x, column)) : 0.0f;
    for (int t = 0; t < file.sv_count; ++t) {
        const sv_trace &trace = file.traces[t];
        if (!panel_shows(view, t) || trace.n_points <= 0)
            continue;
        if (!ordered) {
            for (int32_t i = 0; i < trace.n_points; ++i)
                visit(t, i);
            continue;
        }
        // Walk out both ways from the cursor's epoch.
        const int32_t start = static_cast<int32_t>(
            std::lower_bound(trace.x, trace.x + trace.n_points, epoch) - trace.x);
        for (int32_t i = start; i < trace.n_points && !visit(t, i); ++i) {
        }
        for (int32_t i = start - 1; i >= 0 && !visit(t, i); --i) {
        }
    }
    return best;
}

namespace
{

// A mark or a file name may hold any byte; control bytes go to the window
// title as \xNN.
void append_escaped(std::string *out, const char *text, size_t n)
{
    for (size_t k = 0; k < n; ++k) {
        const unsigned char b = static_cast<unsigned char>(text[k]);
        if (b < 0x20 || b == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", b);
            *out += esc;
        } else {
            *out += static_cast<char>(b);
        }
    }
}

// The ten-based exponent of a ratio of unit factors that is a power of ten
// (all of the distance units are); false for any other ratio.
bool power_of_ten(double q, int *exponent)
{
    if (!(q > 0.0) || !std::isfinite(q))
        return false;
    const double e = std::round(std::log10(q));
    if (std::fabs(q / std::pow(10.0, e) - 1.0) > 1e-6)
        return false;
    *exponent = static_cast<int>(e);
    return true;
}

} // namespace

std::string app_value_text(float value, double q)
{
    // The shortest digits that read back as the stored value: the digits the
    // file gave (to a float's precision), not a count chosen for the ticks.
    char sci[64];
    const std::to_chars_result r =
        std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    int shift = 0;
    if (r.ec != std::errc{} || !std::isfinite(value) || !power_of_ten(q, &shift)) {
        char text[64];
        std::snprintf(text, sizeof text, "%.7g", value * q);
        return text;
    }
    *r.ptr = '\0';
    // "-1.2345e+01": the sign, the digits without the point, the exponent.
    const char *p = sci;
    std::string out = *p == '-' ? (++p, "-") : "";
    std::string digits;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    const int point = std::atoi(p + 1) + shift + 1; // digits before the decimal point
    if (digits == "0")
        return "0";
    if (point <= 0)
        return out + "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    if (static_cast<size_t>(point) >= digits.size())
        return out + digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
    return out + digits.substr(0, static_cast<size_t>(point)) + "." +
           digits.substr(static_cast<size_t>(point));
}

std::string app_readout_text(const plot_file &file, const panel_view &view, const readout_point &p,
                             bool name_file)
{
    if (p.trace < 0 || p.trace >= file.sv_count)
        return "";
    const sv_trace &trace = file.traces[p.trace];
    const axis_units &axis = view.y_axis;
    const int base = std::clamp(axis.base_unit, 0, 9);
    const int unit = std::clamp(axis.display_unit, 0, 9);
    const double q = axis.units[base].factor != 0.0f
                         ? double(axis.units[base].factor) / axis.units[unit].factor
                         : 1.0;
    const time_base times = plt_time_base(&file);
    // Against elevation, x is the elevation and the epoch is kept beside it.
    const float epoch = trace.epoch != nullptr ? trace.epoch[p.point] : trace.x[p.point];
    char when[40] = "";
    if (time_base_on(times))
        std::snprintf(when, sizeof when, " %s",
                      time_label(time_of_epoch(times, epoch), true).c_str());
    char place[64] = "";
    if (trace.sky_east != nullptr) {
        double az, el;
        plt_sky_unproject(trace.sky_east[p.point], trace.sky_north[p.point], &az, &el);
        // Rounded to the tenth shown first, so that a place a rounding below
        // the horizon reads 0.0, not -0.0.
        az = std::round(az * 10.0) / 10.0 + 0.0;
        el = std::round(el * 10.0) / 10.0 + 0.0;
        std::snprintf(place, sizeof place, " az %.1f el %.1f", az >= 360.0 ? 0.0 : az, el);
    }
    if (trace.sky_east == nullptr && trace.epoch != nullptr)
        std::snprintf(place, sizeof place, " el %.1f", static_cast<double>(trace.x[p.point]));
    char name[SV_NAME_MAX];
    io_trace_name(trace, name);
    std::string out;
    if (name_file) {
        const char *path = plot_file_path(&file);
        append_escaped(&out, path, std::strlen(path));
        out += ": ";
    }
    const std::string value = app_value_text(trace.y[p.point], q);
    char text[240];
    if (plot_file_gps(&file)) {
        // A COMPACT2 or COMPACT3 file's x is its GPS time: no epochs.
        std::snprintf(text, sizeof text, "%s%s %s %s", when, place, value.c_str(),
                      axis.units[unit].name);
    } else {
        std::snprintf(text, sizeof text, " epoch %.7g%s%s %s %s", static_cast<double>(epoch), when,
                      place, value.c_str(), axis.units[unit].name);
    }
    append_escaped(&out, name, std::strlen(name));
    out += text;
    std::string marks;
    for (int32_t j = 0; j < trace.n_marks; ++j)
        if (trace.marks[j].point_index == p.point)
            append_escaped(&marks, &trace.marks[j].mark_char, 1);
    if (!marks.empty())
        out += " " + marks;
    return out;
}

double app_epoch_at(plot_list list, const panel_views &views, float column, float row)
{
    const int k = app_panel_for_row(views, row);
    const panel_view &view = views[static_cast<size_t>(k)];
    const plot_transform m = plt_transform_of(list[k], view);
    const float c = std::clamp(column, view.screen_box.x_low, view.screen_box.x_high);
    return m.x.scale != 0.0f ? axis_inverse(m.x, c) : view.data_box.x_low;
}

double app_plot_width(const panel_views &views, float row)
{
    const panel_view &view = views[static_cast<size_t>(app_panel_for_row(views, row))];
    return double(view.screen_box.x_high) - view.screen_box.x_low;
}
