/*
 * Keeps one zoom window for all panels, although their x axes may differ in time base or in kind.
 * zoom_view_init must run first: it saves each panel's whole ranges, picks the reference time base
 * and derives the limits. zoom_view_set then only changes the window; zoom_view_apply turns it
 * into each panel's box and ticks, and zoom_view_redraw does that before drawing and setting the
 * title. Window values are epochs of the first panel's kind, shared through the first timed panel,
 * and zoom_view_to_file and zoom_view_from_file convert them to and from a panel's own.
 */
#include "app/zoom_view.h"

#include "app/picture.h"
#include "gfx/layout.h"
#include "gfx/traces.h"
#include "platform/device.h"
#include "scale/ticks.h"
#include "scale/visible.h"

#include <algorithm>
#include <cstdio>

namespace
{

bool timed(const zoom_view &view, size_t k)
{
    // The bounds test makes an empty view, or a time_ref past the last panel, count as untimed.
    return k < view.bases.size() && time_base_on(view.bases[k]);
}

// Panels of the first panel's kind take the window as it is.
bool first_kind(const zoom_view &view, size_t k)
{
    return timed(view, k) == timed(view, 0);
}

// A timed panel's epochs in the epochs the timed panels share (those of the
// first of them), and back; a panel without a time base keeps its epochs.
double to_shared(const zoom_view &view, size_t k, double epoch)
{
    // A timed panel k implies that time_ref is a valid index, since it names the first timed
    // panel.
    if (!timed(view, k) || k == view.time_ref)
        return epoch;
    return epoch_of_time(view.bases[view.time_ref], time_of_epoch(view.bases[k], epoch));
}

double from_shared(const zoom_view &view, size_t k, double epoch)
{
    if (!timed(view, k) || k == view.time_ref)
        return epoch;
    return epoch_of_time(view.bases[k], time_of_epoch(view.bases[view.time_ref], epoch));
}

// Epochs of the other kind's data per epoch of the window's.
double other_ratio(const zoom_view &view)
{
    const double span = static_cast<double>(view.limits.data_high) - view.limits.data_low;
    // For limits of 0 to 100 and other data of 0 to 50 the ratio is 0.5. An empty span gives 1,
    // which avoids a division by zero.
    return span > 0.0 ? (view.other_high - view.other_low) / span : 1.0;
}

} // namespace

void zoom_view_init(zoom_view *view, plot_list list, panel_views *views,
                    const std::string &base_title, bool common_y)
{
    *view = zoom_view{};
    view->base_title = base_title;
    view->common_y = common_y;
    for (size_t k = 0; list[k] != nullptr && k < views->size(); ++k) {
        panel_view &panel = (*views)[k];
        // Saved before any zoom, as zoom_view_apply restores from it each time.
        panel.whole = panel_shown_ranges(panel);
        // An axis in degrees has no times to follow.
        view->bases.push_back(panel.x_axis.kind == axis_kind::epochs ? plt_time_base(list[k])
                                                                     : time_base{});
    }
    view->degrees = !views->empty() && (*views)[0].x_axis.kind == axis_kind::degrees;
    // Ends at bases.size() when no panel is timed.
    while (view->time_ref < view->bases.size() && !timed(*view, view->time_ref))
        ++view->time_ref;
    // The data of the panels of each kind, in their shared epochs.
    double low[2] = {0.0, 0.0}, high[2] = {0.0, 0.0};
    bool seen[2] = {false, false};
    for (size_t k = 0; k < view->bases.size(); ++k) {
        const plot_box &whole = (*views)[k].whole.data_box;
        // Group 0 is the first panel's kind, group 1 the other; the first panel itself falls in
        // group 0.
        const int g = first_kind(*view, k) ? 0 : 1;
        const double a = to_shared(*view, k, whole.x_low);
        const double b = to_shared(*view, k, whole.x_high);
        // Both ends enter the minimum and the maximum, so an axis that runs from high to low still
        // gives an ordered range.
        low[g] = seen[g] ? std::min({low[g], a, b}) : std::min(a, b);
        high[g] = seen[g] ? std::max({high[g], a, b}) : std::max(a, b);
        seen[g] = true;
    }
    view->mixed = seen[1];
    view->other_low = low[1];
    view->other_high = high[1];
    view->limits = zoom_limits_of(static_cast<float>(low[0]), static_cast<float>(high[0]));
    // Never narrower than the narrowest span on the other kind's panels either.
    const double ratio = other_ratio(*view);
    // With a ratio of 0.5 the window must span at least twice ZOOM_MIN_SPAN, so that the other
    // panels still show ZOOM_MIN_SPAN. A ratio above 1 leaves the limit as it was.
    if (view->mixed && ratio > 0.0)
        view->limits.min_span =
            std::max(view->limits.min_span, static_cast<float>(ZOOM_MIN_SPAN / ratio));
    view->window = zoom_whole(view->limits);
}

void zoom_view_apply(const zoom_view &view, plot_list list, panel_views *views)
{
    for (size_t k = 0; list[k] != nullptr && k < view.bases.size(); ++k) {
        panel_view &panel = (*views)[k];
        // Starting from the whole ranges keeps the effects of earlier windows from adding up.
        panel.x_axis = panel.whole.x_axis;
        panel.y_axis = panel.whole.y_axis;
        if (!view.zoomed) {
            panel.data_box = panel.whole.data_box;
            continue;
        }
        const float low = static_cast<float>(zoom_view_to_file(view, k, view.window.low));
        const float high = static_cast<float>(zoom_view_to_file(view, k, view.window.high));
        panel.data_box =
            plt_window_box(*list[k], panel, panel.whole.data_box, low, high, view.visible_y);
        // The ticks follow the new data_box, so it is set first. The y ticks are redone only when
        // the y range follows the points shown.
        plt_axis_ticks(&panel, TICKS_X);
        if (view.visible_y)
            plt_axis_ticks(&panel, TICKS_Y);
    }
    // One distance range for all panels stays one while zoomed.
    if (view.zoomed && view.visible_y && view.common_y)
        plt_common_y(views);
}

bool zoom_view_set(zoom_view *view, const time_window &window)
{
    // A window that counts as whole is replaced by the exact whole one, so zooming out again at
    // full width reports no change. Nothing is redrawn here.
    const bool zoomed = !zoom_is_whole(window, view->limits);
    const time_window w = zoomed ? window : zoom_whole(view->limits);
    if (zoomed == view->zoomed && w.low == view->window.low && w.high == view->window.high)
        return false;
    view->zoomed = zoomed;
    view->window = w;
    return true;
}

void zoom_view_redraw(gr_canvas &cv, const draw_style &style, const zoom_view &view, plot_list list,
                      panel_views *views)
{
    zoom_view_apply(view, list, views);
    app_draw_picture(cv, style, view, list, views);
    dev_set_window_title(zoom_view_title(view).c_str());
}

double zoom_view_to_file(const zoom_view &view, size_t k, double epoch)
{
    // With limits of 0 to 100 and other data of 0 to 50, window epoch 40 becomes 20. The shared
    // epoch is then turned into the panel's own; zoom_view_from_file undoes the two steps in
    // reverse order.
    if (!first_kind(view, k))
        epoch = view.other_low + (epoch - view.limits.data_low) * other_ratio(view);
    return from_shared(view, k, epoch);
}

double zoom_view_from_file(const zoom_view &view, size_t k, double epoch)
{
    epoch = to_shared(view, k, epoch);
    if (!first_kind(view, k)) {
        const double ratio = other_ratio(view);
        // If the other kind's data has no width, its epochs all map to the start of the window's
        // data.
        epoch = view.limits.data_low + (ratio > 0.0 ? (epoch - view.other_low) / ratio : 0.0);
    }
    return epoch;
}

std::string zoom_range_text(const zoom_view &view)
{
    const time_window &window = view.window;
    if (!view.bases.empty() && time_base_on(view.bases[0]))
        return time_label(time_of_epoch(view.bases[0], window.low), true) + "-" +
               time_label(time_of_epoch(view.bases[0], window.high), true);
    // A window from 12 to 30 spans 18 and reads 12.0-30.0; one from 0 to 100 reads 0-100.
    const int decimals = static_cast<double>(window.high) - window.low < 20.0 ? 1 : 0;
    // Against elevation the window is a range of degrees, which says so.
    char text[80];
    std::snprintf(text, sizeof text, "%.*f-%.*f%s", decimals, static_cast<double>(window.low),
                  decimals, static_cast<double>(window.high), view.degrees ? " deg" : "");
    return text;
}

std::string zoom_view_title(const zoom_view &view)
{
    std::string title = view.base_title;
    if (view.zoomed)
        title += " - " + zoom_range_text(view);
    if (!view.readout.empty())
        title += " - " + view.readout;
    return title;
}
