#include "scale/zoom.h"

#include <algorithm>
#include <cmath>

namespace
{

double full_span(const zoom_limits &limits)
{
    return static_cast<double>(limits.data_high) - limits.data_low;
}

// The window of the given span starting at low, moved inside the data. A span
// that covers the data gives the whole data; one below the narrowest is
// widened around its middle first.
time_window fit(double low, double span, const zoom_limits &limits)
{
    const double full = full_span(limits);
    if (!std::isfinite(low) || !std::isfinite(span) || span >= full || full <= limits.min_span)
        return zoom_whole(limits);
    if (span < limits.min_span) {
        low += (span - limits.min_span) * 0.5;
        span = limits.min_span;
    }
    low = std::clamp(low, static_cast<double>(limits.data_low), limits.data_high - span);
    time_window w{static_cast<float>(low), static_cast<float>(low + span)};
    // Single precision may round an end just past the data.
    w.low = std::max(w.low, limits.data_low);
    w.high = std::min(w.high, limits.data_high);
    return w;
}

double span_of(const time_window &window)
{
    return static_cast<double>(window.high) - window.low;
}

} // namespace

zoom_limits zoom_limits_of(float data_low, float data_high)
{
    if (!(data_high >= data_low))
        data_high = data_low;
    return zoom_limits{data_low, data_high, ZOOM_MIN_SPAN};
}

time_window zoom_whole(const zoom_limits &limits)
{
    return time_window{limits.data_low, limits.data_high};
}

bool zoom_is_whole(const time_window &window, const zoom_limits &limits)
{
    return window.low <= limits.data_low && window.high >= limits.data_high;
}

time_window zoom_scale(const time_window &window, double factor, double anchor,
                       const zoom_limits &limits)
{
    if (!(factor > 0.0))
        return window;
    const double span = span_of(window);
    double new_span = span / factor;
    // At the narrowest span a further zoom in changes nothing, so the window
    // does not creep sideways around the anchor.
    if (factor > 1.0 && span <= limits.min_span)
        return window;
    if (new_span < limits.min_span)
        new_span = limits.min_span;
    const double anchor_at = span > 0.0 ? (anchor - window.low) / span : 0.5;
    return fit(anchor - anchor_at * new_span, new_span, limits);
}

time_window zoom_in(const time_window &window, const zoom_limits &limits)
{
    const double centre = (static_cast<double>(window.low) + window.high) * 0.5;
    return zoom_scale(window, ZOOM_KEY_FACTOR, centre, limits);
}

time_window zoom_out(const time_window &window, const zoom_limits &limits)
{
    const double centre = (static_cast<double>(window.low) + window.high) * 0.5;
    return zoom_scale(window, 1.0 / ZOOM_KEY_FACTOR, centre, limits);
}

time_window zoom_wheel(const time_window &window, int notches, double anchor,
                       const zoom_limits &limits)
{
    if (notches == 0)
        return window;
    return zoom_scale(window, std::pow(ZOOM_WHEEL_FACTOR, notches), anchor, limits);
}

time_window zoom_shift(const time_window &window, double delta, const zoom_limits &limits)
{
    if (zoom_is_whole(window, limits))
        return window;
    return fit(window.low + delta, span_of(window), limits);
}

time_window zoom_pan(const time_window &window, int halves, const zoom_limits &limits)
{
    return zoom_shift(window, span_of(window) * 0.5 * halves, limits);
}

time_window zoom_range(double a, double b, const zoom_limits &limits)
{
    const double low = std::min(a, b), high = std::max(a, b);
    return fit(low, high - low, limits);
}
