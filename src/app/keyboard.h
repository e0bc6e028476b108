// The keyboard command loop.
#pragma once

#include "io/plot_data.h"
#include "platform/keys.h"

// Reads key bytes from keys until Q or q, acting on each completely before the
// next is read.
void app_keyboard_loop(plot_list list, const key_source *keys);
