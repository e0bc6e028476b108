// The window's keys and mouse as key bytes and pointer events.
//
// Sections:
//   Key tables       scan codes, shifted characters, the navigation block, the keypad
//   Window input     the queue of key bytes and pointer events, the mouse's drag state
//   Mouse events     motion, buttons and wheel as pointer events
//   Window events    SDL's events sorted into the queue; the key source's wait and read
//   Translation      one SDL key press as PC key bytes (kbd_translate)
#include "platform/keys.h"

#include "platform/device.h"
#include "platform/frame_trace.h"
#include "platform/sdl_loader.h"
#include "platform/window.h"

#include <cstring>
#include <deque>

namespace
{

// ---- Key tables: scan codes, shifted characters, navigation block, keypad

// PC scan codes of the letters A to Z, for Alt with a letter.
constexpr unsigned char LETTER_SCAN[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The character a printable key gives with Shift on a US keyboard.
char shifted(char c)
{
    static const char PLAIN[] = "1234567890-=[]\\;',./`";
    static const char SHIFT[] = "!@#$%^&*()_+{}|:\"<>?~";
    const char *p = std::strchr(PLAIN, c);
    return p && c ? SHIFT[p - PLAIN] : c;
}

int extended(unsigned char scan, unsigned char out[2])
{
    out[0] = 0;
    out[1] = scan;
    return 2;
}

int character(int c, unsigned char out[2])
{
    out[0] = static_cast<unsigned char>(c);
    return 1;
}

// Keys of the navigation block, also given by the keypad with Num Lock off.
int navigation(int key, unsigned char out[2])
{
    switch (key) {
    case SDLK_UP:
        return extended(72, out);
    case SDLK_LEFT:
        return extended(75, out);
    case SDLK_RIGHT:
        return extended(77, out);
    case SDLK_DOWN:
        return extended(80, out);
    case SDLK_HOME:
        return extended(71, out);
    case SDLK_END:
        return extended(79, out);
    case SDLK_PAGEUP:
        return extended(73, out);
    case SDLK_PAGEDOWN:
        return extended(81, out);
    case SDLK_INSERT:
        return extended(82, out);
    case SDLK_DELETE:
        return extended(83, out);
    default:
        return 0;
    }
}

struct keypad_key {
    int key;
    char digit; // with Num Lock on
    int nav;    // with Num Lock off (0: none)
};

constexpr keypad_key KEYPAD[] = {
    {SDLK_KP_0, '0', SDLK_INSERT},      {SDLK_KP_1, '1', SDLK_END},
    {SDLK_KP_2, '2', SDLK_DOWN},        {SDLK_KP_3, '3', SDLK_PAGEDOWN},
    {SDLK_KP_4, '4', SDLK_LEFT},        {SDLK_KP_5, '5', 0},
    {SDLK_KP_6, '6', SDLK_RIGHT},       {SDLK_KP_7, '7', SDLK_HOME},
    {SDLK_KP_8, '8', SDLK_UP},          {SDLK_KP_9, '9', SDLK_PAGEUP},
    {SDLK_KP_PERIOD, '.', SDLK_DELETE},
};

// ---- Window input: the queue and the mouse's drag state

// The mouse button held down and what it does.
enum class drag_mode { none, pan, range };
struct drag_state {
    drag_mode mode = drag_mode::none;
    int start_x = 0, start_y = 0; // where the button went down
    int last_x = 0, last_y = 0;   // the cursor's last framebuffer position
    bool moved = false;           // a pan drag has moved since the button went down
};

// The window's input not yet read: key bytes, where KEY_POINTER stands for the
// next of the pointer events, and the state of the mouse.
struct window_input {
    std::deque<int> keys;
    std::deque<pointer_event> pointers;
    bool pointer_wanted = false; // set once a loop asks for pointer events
    drag_state drag;
};
window_input input;

void queue_pointer(const pointer_event &event)
{
    if (!input.pointer_wanted)
        return;
    // A motion or pan not yet read is moved on instead of queueing another,
    // so a fast mouse cannot pile up redraws.
    if (!input.keys.empty() && input.keys.back() == KEY_POINTER) {
        pointer_event &last = input.pointers.back();
        if (last.kind == event.kind &&
            (event.kind == pointer_kind::motion || event.kind == pointer_kind::pan_drag)) {
            last.x = event.x;
            last.y = event.y;
            return;
        }
    }
    input.keys.push_back(KEY_POINTER);
    input.pointers.push_back(event);
}

// ---- Mouse events: motion, buttons and wheel as pointer events

void mouse_at(int x, int y)
{
    win_to_framebuffer(x, y, &input.drag.last_x, &input.drag.last_y);
}

void handle_mouse(const SDL_Event &e)
{
    pointer_event event{};
    switch (e.type) {
    case SDL_MOUSEMOTION:
        mouse_at(e.motion.x, e.motion.y);
        if (input.drag.mode == drag_mode::pan) {
            // Every move of a drag is measured from where it began, so the
            // window follows the whole drag in one step from its start.
            queue_pointer({pointer_kind::pan_drag, input.drag.last_x, input.drag.last_y,
                           input.drag.start_x, input.drag.start_y, 0, !input.drag.moved});
            input.drag.moved = true;
        } else if (input.drag.mode == drag_mode::none) {
            queue_pointer(
                {pointer_kind::motion, input.drag.last_x, input.drag.last_y, 0, 0, 0, false});
        }
        break;
    case SDL_MOUSEBUTTONDOWN: {
        mouse_at(e.button.x, e.button.y);
        const bool shift = (sdl_loaded()->GetModState() & KMOD_SHIFT) != 0;
        input.drag.start_x = input.drag.last_x;
        input.drag.start_y = input.drag.last_y;
        input.drag.moved = false;
        if (e.button.button == SDL_BUTTON_LEFT && e.button.clicks >= 2) {
            input.drag.mode = drag_mode::none;
            queue_pointer(
                {pointer_kind::double_click, input.drag.last_x, input.drag.last_y, 0, 0, 0, false});
        } else if (e.button.button == SDL_BUTTON_RIGHT ||
                   (e.button.button == SDL_BUTTON_LEFT && shift)) {
            input.drag.mode = drag_mode::range;
        } else if (e.button.button == SDL_BUTTON_LEFT) {
            input.drag.mode = drag_mode::pan;
        }
        break;
    }
    case SDL_MOUSEBUTTONUP:
        mouse_at(e.button.x, e.button.y);
        if (input.drag.mode == drag_mode::range && input.drag.last_x != input.drag.start_x)
            queue_pointer({pointer_kind::range_drag, input.drag.last_x, input.drag.last_y,
                           input.drag.start_x, input.drag.start_y, 0, false});
        input.drag.mode = drag_mode::none;
        break;
    case SDL_MOUSEWHEEL:
        event.kind = pointer_kind::wheel;
        event.x = input.drag.last_x;
        event.y = input.drag.last_y;
        event.notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (event.notches != 0)
            queue_pointer(event);
        break;
    default:
        break;
    }
}

// ---- Window events: SDL's events into the queue; the source's wait and read

void queue_key(int key, int mod)
{
    unsigned char bytes[2];
    int n = kbd_translate(key, mod, bytes);
    if (n > 0)
        ftrace_key(bytes[0], n > 1 ? bytes[1] : 0);
    for (int i = 0; i < n; ++i)
        input.keys.push_back(bytes[i]);
}

void handle(const SDL_Event &e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
        queue_key(e.key.keysym.sym, e.key.keysym.mod);
        break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        handle_mouse(e);
        break;
    case SDL_QUIT:
        input.keys.push_back('q'); // closing the window ends the run as Q does
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (win_follows_size()) { // the native screen is laid out again
                input.keys.push_back(0);
                input.keys.push_back(KBD_RESIZE_SCAN);
                break;
            }
            win_repaint();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_RESTORED:
            win_repaint();
            break;
        case SDL_WINDOWEVENT_LEAVE:
            queue_pointer(
                {pointer_kind::leave, input.drag.last_x, input.drag.last_y, 0, 0, 0, false});
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void window_wait(void *)
{
    if (!input.keys.empty())
        return;
    // Show what the last command drew before waiting for the next key.
    dev_present();
    ftrace_presented();
    const sdl_api *sdl = sdl_loaded(); // loaded whenever a window is open
    if (!win_is_open() || !sdl) {
        input.keys.push_back('q'); // no window, no keys: end as Q does
        return;
    }
    SDL_Event e;
    while (input.keys.empty()) {
        if (!sdl->WaitEvent(&e)) {
            input.keys.push_back('q');
            break;
        }
        handle(e);
    }
}

int window_read(void *context)
{
    window_wait(context);
    const int c = input.keys.front();
    input.keys.pop_front();
    return c;
}

bool window_take_pointer(void *, pointer_event *event)
{
    if (input.pointers.empty())
        return false;
    *event = input.pointers.front();
    input.pointers.pop_front();
    return true;
}

const key_source WINDOW_SOURCE = {nullptr, window_wait, window_read};
const pointer_source WINDOW_POINTER = {nullptr, window_take_pointer};

} // namespace

// ---- Translation: one SDL key press as PC key bytes

int kbd_translate(int key, int mod, unsigned char out[2])
{
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool alt = (mod & KMOD_ALT) != 0;
    const bool caps = (mod & KMOD_CAPS) != 0;
    const bool num = (mod & KMOD_NUM) != 0;

    if (key >= SDLK_a && key <= SDLK_z) {
        int index = key - SDLK_a;
        if (alt)
            return extended(LETTER_SCAN[index], out);
        if (ctrl)
            return character(index + 1, out);
        return character((shift != caps ? 'A' : 'a') + index, out);
    }
    if (key >= SDLK_F1 && key <= SDLK_F10) {
        int index = key - SDLK_F1;
        int base = alt ? 104 : ctrl ? 94 : shift ? 84 : 59;
        return extended(static_cast<unsigned char>(base + index), out);
    }
    if (key == SDLK_F11 || key == SDLK_F12) {
        int index = key - SDLK_F11;
        int base = alt ? 139 : ctrl ? 137 : shift ? 135 : 133;
        return extended(static_cast<unsigned char>(base + index), out);
    }
    if (int n = navigation(key, out))
        return n;
    for (const keypad_key &k : KEYPAD) {
        if (k.key != key)
            continue;
        if (num && !shift)
            return character(k.digit, out);
        return k.nav ? navigation(k.nav, out) : 0;
    }
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return character(13, out);
    case SDLK_ESCAPE:
        return character(27, out);
    case SDLK_BACKSPACE:
        return character(8, out);
    case SDLK_TAB:
        return shift ? extended(15, out) : character(9, out);
    case SDLK_KP_PLUS:
        return character('+', out);
    case SDLK_KP_MINUS:
        return character('-', out);
    case SDLK_KP_MULTIPLY:
        return character('*', out);
    case SDLK_KP_DIVIDE:
        return character('/', out);
    default:
        break;
    }
    // The other printable keys: SDL gives their unshifted character.
    if (key >= 32 && key < 127 && !alt) {
        char c = static_cast<char>(key);
        if (ctrl)
            return 0;
        return character(shift ? shifted(c) : c, out);
    }
    return 0;
}

const key_source *kbd_window_source()
{
    return &WINDOW_SOURCE;
}

const pointer_source *kbd_window_pointer()
{
    input.pointer_wanted = true;
    return &WINDOW_POINTER;
}
