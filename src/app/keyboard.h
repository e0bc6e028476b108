// The keyboard command loop.
#pragma once

#include "app/session.h"
#include "platform/keys.h"

// Reads key bytes from keys until Q or q, acting on each completely before the
// next is read, with the zoom keys and, when pointer is not null, the mouse.
// Draws on the session's screen with its style; M turns the marks of the
// settings and the style on or off; E writes the pictures as the run's
// export options ask. The readout is worked out again after every key and
// pointer event. Returns true when Q or q ended the loop, false when the key
// source ran out (KEY_END).
bool app_command_loop(app_session *s, const key_source *keys, const pointer_source *pointer);
