// The keyboard command loop.
#pragma once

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
