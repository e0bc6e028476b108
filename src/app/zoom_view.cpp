#include "app/zoom_view.h"

#include "app/picture.h"
#include "gfx/layout.h"
#include "gfx/traces.h"
#include "platform/device.h"
#include "scale/ticks.h"
#include "scale/visible.h"

#include <algorithm>
#include <cstdio>

void zoom_view_init(zoom_view *view, plot_list list, const std::string &base_title, bool common_y)
{
    *view = zoom_view{};
    view->base_title = base_title;
    view->common_y = common_y;
    for (int k = 0; list[k] != nullptr; ++k) {
        const plot_file *file = list[k];
        view->whole_box.push_back(file->data_box);
        view->whole_x.push_back(file->x_axis);
        view->whole_y.push_back(file->y_axis);
        // An axis in degrees has no times to follow.
        view->bases.push_back(file->x_axis.kind == axis_kind::epochs ? plt_time_base(file)
                                                                     : time_base{});
    }
    // The data of every panel, in the first panel's epochs.
    double low = 0.0, high = 0.0;
    for (size_t k = 0; k < view->whole_box.size(); ++k) {
        const double a = zoom_view_from_file(*view, k, view->whole_box[k].x_low);
        const double b = zoom_view_from_file(*view, k, view->whole_box[k].x_high);
        low = k == 0 ? std::min(a, b) : std::min({low, a, b});
        high = k == 0 ? std::max(a, b) : std::max({high, a, b});
    }
    view->limits = zoom_limits_of(static_cast<float>(low), static_cast<float>(high));
    view->window = zoom_whole(view->limits);
}

void zoom_view_apply(const zoom_view &view, plot_list list)
{
    for (size_t k = 0; list[k] != nullptr && k < view.whole_box.size(); ++k) {
        plot_file *file = list[k];
        file->x_axis = view.whole_x[k];
        file->y_axis = view.whole_y[k];
        if (!view.zoomed) {
            file->data_box = view.whole_box[k];
            continue;
        }
        const float low = static_cast<float>(zoom_view_to_file(view, k, view.window.low));
        const float high = static_cast<float>(zoom_view_to_file(view, k, view.window.high));
        file->data_box = plt_window_box(*file, view.whole_box[k], low, high, view.visible_y);
        plt_axis_ticks(file, TICKS_X);
        if (view.visible_y)
            plt_axis_ticks(file, TICKS_Y);
    }
    // One distance range for all panels stays one while zoomed.
    if (view.zoomed && view.visible_y && view.common_y)
        plt_common_y(list);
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

void zoom_view_redraw(gr_canvas &cv, const draw_style &style, const zoom_view &view, plot_list list)
{
    zoom_view_apply(view, list);
    app_draw_picture(cv, style, view, list);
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
