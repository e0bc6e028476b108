#include "platform/keys.h"

#include "platform/device.h"
#include "platform/frame_trace.h"
#include "platform/sdl_loader.h"
#include "platform/window.h"

#include <cstring>
#include <deque>

namespace
{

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

// The key source's queue of key bytes not yet read.
std::deque<unsigned char> pending;

void queue_key(int key, int mod)
{
    unsigned char bytes[2];
    int n = kbd_translate(key, mod, bytes);
    if (n > 0)
        ftrace_key(bytes[0], n > 1 ? bytes[1] : 0);
    for (int i = 0; i < n; ++i)
        pending.push_back(bytes[i]);
}

void handle(const SDL_Event &e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
        queue_key(e.key.keysym.sym, e.key.keysym.mod);
        break;
    case SDL_QUIT:
        pending.push_back('q'); // closing the window ends the run as Q does
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (win_follows_size()) { // the native screen is laid out again
                pending.push_back(0);
                pending.push_back(KBD_RESIZE_SCAN);
                break;
            }
            win_repaint();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_RESTORED:
            win_repaint();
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
    if (!pending.empty())
        return;
    // Show what the last command drew before waiting for the next key.
    dev_present();
    ftrace_presented();
    const sdl_api *sdl = sdl_loaded(); // loaded whenever a window is open
    if (!win_is_open() || !sdl) {
        pending.push_back('q'); // no window, no keys: end as Q does
        return;
    }
    SDL_Event e;
    while (pending.empty()) {
        if (!sdl->WaitEvent(&e)) {
            pending.push_back('q');
            break;
        }
        handle(e);
    }
}

int window_read(void *context)
{
    window_wait(context);
    unsigned char c = pending.front();
    pending.pop_front();
    return c;
}

const key_source WINDOW_SOURCE = {nullptr, window_wait, window_read};

} // namespace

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
