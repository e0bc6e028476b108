#include "app/zoom_view.h"

#include "app/settings.h"
#include "gfx/layout.h"
#include "gfx/traces.h"
#include "platform/device.h"
#include "scale/ticks.h"
#include "scale/visible.h"

#include <algorithm>
#include <cstdio>

void zoom_view_init(zoom_view *view, plot_list list, const std::string &base_title)
{
    *view = zoom_view{};
    view->base_title = base_title;
    float low = 0.0f, high = 0.0f;
    for (int k = 0; list[k] != nullptr; ++k) {
        const plot_file *file = list[k];
        view->whole_box.push_back(file->data_box);
        view->whole_x.push_back(file->x_axis);
        view->whole_y.push_back(file->y_axis);
        low = k == 0 ? file->data_box.x_low : std::min(low, file->data_box.x_low);
        high = k == 0 ? file->data_box.x_high : std::max(high, file->data_box.x_high);
    }
    view->limits = zoom_limits_of(low, high);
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
        file->data_box = plt_window_box(*file, view.whole_box[k], view.window.low, view.window.high,
                                        view.visible_y);
        plt_axis_ticks(file, 1);
        if (view.visible_y)
            plt_axis_ticks(file, 2);
    }
    // One distance range for all panels stays one while zoomed.
    if (view.zoomed && view.visible_y && plot_settings[y_together] == 1)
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
    plt_draw_all(cv, style, list);
    plt_marks(cv, style, list);
    // A native screen wide enough shows the range at the end of the status line
    // too; the emulated adapters' screens keep their status line as it is.
    dev_videoconfig config{};
    dev_get_videoconfig(&config);
    if (view.zoomed && config.adapter == DEV_NATIVE)
        plt_status_note(cv, style, zoom_range_text(view.window).c_str());
    dev_set_window_title(zoom_view_title(view).c_str());
}

std::string zoom_range_text(const time_window &window)
{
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
        title += " - " + zoom_range_text(view.window);
    if (!view.readout.empty())
        title += " - " + view.readout;
    return title;
}
