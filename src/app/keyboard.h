// The keyboard command loop.
#pragma once

#include "app/options.h"
#include "app/zoom_view.h"
#include "gfx/primitives.h"
#include "gfx/style.h"
#include "io/plot_data.h"
#include "platform/keys.h"

// Reads key bytes from keys until Q or q, acting on each completely before the
// next is read.
// Draws on the run's screen canvas with the style start (the style of the
// settings when null); M turns the marks of that style on or off.
void app_keyboard_loop(gr_canvas &cv, plot_list list, const key_source *keys,
                       const draw_style *start = nullptr);

// The same loop with zooming: the zoom keys and, when pointer is not null, the
// mouse act on view. Returns true when Q or q ended it, false when the key
// source ran out (KEY_END).
// Key E writes the pictures as exports asks (the screen's look, svplot-NNN,
// when null).
bool app_command_loop(gr_canvas &cv, plot_list list, const key_source *keys,
                      const pointer_source *pointer, zoom_view *view, const draw_style &start,
                      const export_options *exports = nullptr);
