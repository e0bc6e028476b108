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

// What read gives besides key bytes: the end of a source that has no more
// keys (a scripted one), and the sign that the next input is a pointer event,
// to be taken from the pointer source that comes with the key source.
constexpr int KEY_END = -1;
constexpr int KEY_POINTER = 0x100;

// Mouse input, in framebuffer pixels.
enum class pointer_kind {
    wheel,        // notches > 0 away from the user
    pan_drag,     // the left button held down at (from_x, from_y), now at (x, y)
    range_drag,   // the right button, or Shift with the left, let go: from_x .. x picked
    double_click, // the left button clicked twice
    motion,       // the cursor moved with no button held
    leave,        // the cursor left the window
};

struct pointer_event {
    pointer_kind kind;
    int x, y;
    int from_x, from_y;
    int notches;
    bool first; // pan_drag: the first move of this drag
};

// Pointer events, in order with the key bytes of their key source: take gives
// the next one after read has given KEY_POINTER.
struct pointer_source {
    void *context;
    bool (*take)(void *context, pointer_event *event);
};

// The key source of the window opened by setting a graphics mode.
const key_source *kbd_window_source();
// Its pointer events. The window source gives KEY_POINTER only once this has
// been asked for, so a loop that reads keys alone never meets one.
const pointer_source *kbd_window_pointer();

// The key bytes of one press of an SDL key (keycode and modifier state as SDL
// reports them): 1 byte for a character, 2 (0 and a scan code) for a key
// without one, 0 for keys that give nothing (modifiers alone, unknown keys).
int kbd_translate(int sdl_keycode, int sdl_mod, unsigned char out[2]);
