#include "scale/autoscale.h"

#include "app/settings.h"

#include <cfloat>
#include <cmath>

namespace {

// Running extremes of one axis; the first value seen sets both ends.
struct extent {
    float high = 0.0f;
    float low = 0.0f;
    bool seen = false;

    void take(float v)
    {
        // A value that is not a number or infinite would leave the panel without
        // a usable scale; such points do not take part in the range.
        if (!std::isfinite(v))
            return;
        if (!seen) {
            high = low = v;
            seen = true;
        } else {
            if (v > high)
                high = v;
            if (v < low)
                low = v;
        }
    }
};

// Gives an empty range (high not above low) a width of one unit centred on the
// old high. Values of 2^23 and more can absorb the half unit in single
// precision; they are widened by 32 units in the last place on either side
// instead, so the range stays strictly positive and wide enough for ticks
// that single precision can tell apart.
void widen(float *high, float *low)
{
    if (*high > *low)
        return;
    const float v = *high;
    float lo = static_cast<float>(static_cast<double>(v) - 0.5);
    float hi = static_cast<float>(static_cast<double>(v) + 0.5);
    if (!(hi > lo) && std::isfinite(v)) {
        const double half = std::ldexp(1.0, std::ilogb(v) - FLT_MANT_DIG + 1 + 5);
        lo = static_cast<float>(static_cast<double>(v) - half);
        hi = static_cast<float>(static_cast<double>(v) + half);
        if (std::isinf(hi))
            hi = FLT_MAX;
        if (std::isinf(lo))
            lo = -FLT_MAX;
    }
    *low = lo;
    *high = hi;
}

} // namespace

void plt_autoscale(plot_file *file, int type)
{
    extent x;
    extent y;
    const int n_traces = file->traces != nullptr ? file->sv_count : 0;

    if (type == 1 || type == 3) {
        for (int t = 0; t < n_traces; ++t) {
            const sv_trace &trace = file->traces[t];
            for (int i = 0; i < trace.n_points; ++i)
                x.take(trace.x[i]);
        }
    } else {
        x.high = file->data_box.x_high;
        x.low = file->data_box.x_low;
    }

    if (type == 2 || type == 3) {
        const bool all = plot_settings[autoscale_all] == 1;
        for (int t = 0; t < n_traces; ++t) {
            const sv_trace &trace = file->traces[t];
            for (int i = 0; i < trace.n_points; ++i) {
                if (all || (trace.on != 0 && trace.x[i] >= x.low && trace.x[i] <= x.high))
                    y.take(trace.y[i]);
            }
        }
    } else {
        y.high = file->data_box.y_high;
        y.low = file->data_box.y_low;
    }

    widen(&x.high, &x.low);
    widen(&y.high, &y.low);

    file->data_box.x_high = x.high;
    file->data_box.x_low = x.low;
    file->data_box.y_high = y.high;
    file->data_box.y_low = y.low;
}
