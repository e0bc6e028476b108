#include "scale/ticks.h"

#include "scale/stored.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

constexpr int max_units = 10;

// A tick count's quotient; a step that underflowed to zero (ranges below the
// smallest normal float) counts every end as step 0.
double steps_in(float value, double step)
{
    return step != 0.0 ? value / step : 0.0;
}

// The size of one unit in another, times a value; a unit of size zero (a
// table that was never filled) gives 0 rather than a division by zero.
double in_unit(double value, float from_factor, float to_factor)
{
    return to_factor != 0.0f ? value * from_factor / to_factor : 0.0;
}

// Number of real entries of a unit table (the entries before "last").
int unit_count(const unit_entry *units)
{
    int n = 0;
    while (n < max_units && std::strncmp(units[n].name, "last", sizeof units[n].name) != 0)
        ++n;
    return n;
}

int choose_unit(float range, int base, const unit_entry *units)
{
    int i = 0;
    for (;;) {
        const float r = store(in_unit(range, units[base].factor, units[i].factor));
        if (r < 1.0f)
            break;
        ++i;
        if (i >= max_units || std::strcmp(units[i].name, "last") == 0)
            break;
    }
    if (i > 0)
        --i;
    return i;
}

// A range the normalisation can work on: positive and finite. An empty,
// reversed or undefined range counts as one unit; a range that overflowed
// single precision between two finite ends counts as the largest float.
float usable_range(float range, float low, float high)
{
    if (range > 0.0f && std::isfinite(range))
        return range;
    if (std::isinf(range) && range > 0.0f && std::isfinite(low) && std::isfinite(high))
        return FLT_MAX;
    return 1.0f;
}

} // namespace

tick_steps plt_tick_step(float low, float high, int base_unit, int requested_unit,
                         const unit_entry *units, int snap_low, int snap_high)
{
    const int n_units = unit_count(units);
    const int last_real = n_units > 0 ? n_units - 1 : 0;
    if (base_unit < 0 || base_unit > last_real)
        base_unit = 0;

    float range = store(static_cast<double>(high) - low);

    int unit;
    if (requested_unit >= 0)
        unit = requested_unit > last_real ? last_real : requested_unit;
    else
        unit = choose_unit(range, base_unit, units);

    const float conv_high = store(in_unit(high, units[base_unit].factor, units[unit].factor));
    const float conv_low = store(in_unit(low, units[base_unit].factor, units[unit].factor));
    range = usable_range(store(static_cast<double>(conv_high) - conv_low), conv_low, conv_high);

    // Bring the range into [1, 10] by decades, storing after every step.
    float scale = 1.0f;
    while (!(range >= 1.0f && range <= 10.0f)) {
        if (range < 1.0f) {
            scale = store(static_cast<double>(scale) * 0.1f);
            range = store(static_cast<double>(range) * 10.0f);
        } else {
            scale = store(static_cast<double>(scale) * 10.0f);
            range = store(static_cast<double>(range) * 0.1f);
        }
    }

    float table_minor;
    float table_major;
    if (range <= 2.0f) {
        table_minor = 0.1f;
        table_major = 0.2f;
    } else if (range <= 4.0f) {
        table_minor = 0.1f;
        table_major = 0.5f;
    } else if (range <= 8.0f) {
        table_minor = 0.2f;
        table_major = 1.0f;
    } else {
        table_minor = 0.5f;
        table_major = 1.0f;
    }

    tick_steps out;
    out.minor_step = store(static_cast<double>(table_minor) * scale);
    out.major_step = store(static_cast<double>(table_major) * scale);
    out.low = conv_low;
    out.high = conv_high;
    out.unit = unit;

    // Move the ends outward to the next multiple of the minor step.
    const double minor = out.minor_step;
    if (snap_low) {
        const double q = steps_in(out.low, minor);
        if (q != std::floor(q))
            out.low = store((trunc32(q) + (out.low < 0.0f ? -1.0 : 0.0)) * minor);
    }
    if (snap_high) {
        const double q = steps_in(out.high, minor);
        if (q != std::floor(q))
            out.high = store((trunc32(q) + (out.high > 0.0f ? 1.0 : 0.0)) * minor);
    }
    return out;
}

void plt_axis_ticks(panel_view *view, tick_axis axis)
{
    float low;
    float high;
    axis_units *target;
    if (axis == TICKS_X) {
        low = view->data_box.x_low;
        high = view->data_box.x_high;
        target = &view->x_axis;
    } else {
        low = view->data_box.y_low;
        high = view->data_box.y_high;
        target = &view->y_axis;
    }
    axis_units desc = *target;

    const tick_steps s = plt_tick_step(low, high, desc.base_unit, -1, desc.units, 0, 0);
    const double minor = s.minor_step;
    const double major = s.major_step;

    // A positive low end on a whole multiple gets no tick of its own; likewise
    // a negative high end.
    double b = s.low > 0.0f ? 1.0 : 0.0;
    desc.major_start = store((trunc32(steps_in(s.low, major)) + b) * major);
    desc.minor_start = store((trunc32(steps_in(s.low, minor)) + b) * minor);
    b = s.high < 0.0f ? -1.0 : 0.0;
    desc.major_end = store((trunc32(steps_in(s.high, major)) + b) * major);
    desc.minor_end = store((trunc32(steps_in(s.high, minor)) + b) * minor);

    desc.major_step = s.major_step;
    desc.minor_step = s.minor_step;
    desc.display_unit = s.unit;
    plt_tick_format(s.major_step, desc.label_format);

    *target = desc;
}

// As many decimals as the step's digits need, up to four; a step whose
// digits run on (or that is tiny) is printed in general notation.
void plt_tick_format(float step, char *buffer)
{
    float x = step;
    int n = 0;
    while (x > 1e-7 && n < 5) {
        ++n;
        const double t = 10.0 * x;
        x = store(t - std::floor(t));
    }
    if (n >= 1 && n <= 4)
        std::snprintf(buffer, 10, "%%.%df", n);
    else
        std::snprintf(buffer, 10, "%s", "%11.5g");
}

void plt_common_y(panel_views *views)
{
    if (views->empty())
        return;
    float high = views->front().data_box.y_high;
    float low = views->front().data_box.y_low;
    for (const panel_view &v : *views) {
        if (v.data_box.y_high > high)
            high = v.data_box.y_high;
        if (v.data_box.y_low < low)
            low = v.data_box.y_low;
    }
    for (panel_view &v : *views) {
        v.data_box.y_high = high;
        v.data_box.y_low = low;
        plt_axis_ticks(&v, TICKS_Y);
    }
}
