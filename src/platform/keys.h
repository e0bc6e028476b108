// Key presses as the key bytes of a PC keyboard: a character, or a 0 byte
// followed by a scan code for keys that have no character.
#pragma once

// The scan code, after a 0 byte, that the window source gives when a window
// showing a native screen has changed size: the screen is to be set again at
// the window's size and redrawn. No key gives it.
constexpr int KBD_RESIZE_SCAN = 255;

// A source of key bytes. wait blocks until a byte is available; read returns
// the next one and waits when none is.
struct key_source {
    void *context;
    void (*wait)(void *context);
    int (*read)(void *context);
};

// The key source of the window opened by setting a graphics mode.
const key_source *kbd_window_source();

// The key bytes of one press of an SDL key (keycode and modifier state as SDL
// reports them): 1 byte for a character, 2 (0 and a scan code) for a key
// without one, 0 for keys that give nothing (modifiers alone, unknown keys).
int kbd_translate(int sdl_keycode, int sdl_mod, unsigned char out[2]);
