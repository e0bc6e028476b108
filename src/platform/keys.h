// Key presses as the key bytes of a PC keyboard: a character, or a 0 byte
// followed by a scan code for keys that have no character.
#pragma once

// A source of key bytes. wait blocks until a byte is available; read returns
// the next one and waits when none is.
struct key_source {
    void *context;
    void (*wait)(void *context);
    int (*read)(void *context);
};

// The key source of the window opened by setting a graphics mode.
const key_source *kbd_window_source();
