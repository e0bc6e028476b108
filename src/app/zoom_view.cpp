#include "app/zoom_view.h"

#include "app/picture.h"
#include "gfx/layout.h"
#include "gfx/traces.h"
#include "platform/device.h"
#include "scale/ticks.h"
#include "scale/visible.h"

#include <algorithm>
#include <cstdio>

void zoom_view_init(zoom_view *view, plot_list list, panel_views *views,
                    const std::string &base_title, bool common_y)
{
    *view = zoom_view{};
    view->base_title = base_title;
    view->common_y = common_y;
    for (size_t k = 0; list[k] != nullptr && k < views->size(); ++k) {
        panel_view &panel = (*views)[k];
        panel.whole = panel_shown_ranges(panel);
        // An axis in degrees has no times to follow.
        view->bases.push_back(panel.x_axis.kind == axis_kind::epochs ? plt_time_base(list[k])
                                                                     : time_base{});
    }
    // The data of every panel, in the first panel's epochs.
    double low = 0.0, high = 0.0;
    for (size_t k = 0; k < view->bases.size(); ++k) {
        const plot_box &whole = (*views)[k].whole.data_box;
        const double a = zoom_view_from_file(*view, k, whole.x_low);
        const double b = zoom_view_from_file(*view, k, whole.x_high);
        low = k == 0 ? std::min(a, b) : std::min({low, a, b});
        high = k == 0 ? std::max(a, b) : std::max({high, a, b});
    }
    view->limits = zoom_limits_of(static_cast<float>(low), static_cast<float>(high));
    view->window = zoom_whole(view->limits);
}

void zoom_view_apply(const zoom_view &view, plot_list list, panel_views *views)
{
    for (size_t k = 0; list[k] != nullptr && k < view.bases.size(); ++k) {
        panel_view &panel = (*views)[k];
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

namespace
{

// Both time bases on: file k's epochs follow the first panel's times.
bool same_times(const zoom_view &view, size_t k)
{
    return k > 0 && k < view.bases.size() && time_base_on(view.bases[0]) &&
           time_base_on(view.bases[k]);
}

} // namespace

double zoom_view_to_file(const zoom_view &view, size_t k, double epoch)
{
    if (!same_times(view, k))
        return epoch;
    return epoch_of_time(view.bases[k], time_of_epoch(view.bases[0], epoch));
}

double zoom_view_from_file(const zoom_view &view, size_t k, double epoch)
{
    if (!same_times(view, k))
        return epoch;
    return epoch_of_time(view.bases[0], time_of_epoch(view.bases[k], epoch));
}

std::string zoom_range_text(const zoom_view &view)
{
    const time_window &window = view.window;
    if (!view.bases.empty() && time_base_on(view.bases[0]))
        return time_label(time_of_epoch(view.bases[0], window.low), true) + "-" +
               time_label(time_of_epoch(view.bases[0], window.high), true);
    const int decimals = static_cast<double>(window.high) - window.low < 20.0 ? 1 : 0;
    char text[80];
    std::snprintf(text, sizeof text, "%.*f-%.*f", decimals, static_cast<double>(window.low),
                  decimals, static_cast<double>(window.high));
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
