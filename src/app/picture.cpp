#include "app/picture.h"

#include "gfx/layout.h"
#include "gfx/traces.h"
#include "platform/call_list.h"
#include "platform/device.h"

void app_draw_picture(gr_canvas &cv, const draw_style &style, const zoom_view &view, plot_list list,
                      panel_views *views)
{
    plt_draw_all(cv, style, list, views);
    plt_marks(cv, style, list, *views);
    // A native screen wide enough shows the range at the end of the status line
    // too; the emulated adapters' screens keep their status line as it is.
    dev_videoconfig config{};
    dev_get_videoconfig(&config);
    if (view.zoomed && config.adapter == DEV_NATIVE)
        plt_status_note(cv, style, zoom_range_text(view).c_str());
}

void app_replay_picture(const picture_source &src, const dev_sink &out)
{
    const dev_sink &screen = *src.screen;
    if (screen.recorded != nullptr) {
        dev_replay_calls(out, *screen.recorded(screen.self));
        return;
    }
    gr_canvas canvas = gr_make_canvas(&out);
    const zoom_view whole{};
    // Laid out on out, whose size may differ from the screen's: the screen's
    // views keep their boxes.
    panel_views views = *src.views;
    app_draw_picture(canvas, *src.style, src.view != nullptr ? *src.view : whole, src.list, &views);
}
