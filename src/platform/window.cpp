#include "platform/window.h"

#include "platform/device.h"
#include "platform/sdl_loader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <vector>

namespace
{

struct window_state {
    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    int width = 0; // framebuffer size
    int height = 0;
    int shown_w = 0; // the renderer's logical size, in which SDL gives mouse positions
    int shown_h = 0;
    std::vector<uint32_t> frame; // last uploaded frame, 0x00RRGGBB
    bool native = false;         // the framebuffer follows the window's size
};

window_state win;
// The SDL functions, set once the library is loaded (before the first window).
const sdl_api *sdl = nullptr;

void destroy_texture()
{
    if (win.texture)
        sdl->DestroyTexture(win.texture);
    win.texture = nullptr;
}

// The largest whole multiple of the 4:3 shown size that fits the desktop.
int scale_factor(int shown_w, int shown_h)
{
    SDL_Rect bounds;
    if (sdl->GetDisplayUsableBounds(0, &bounds) != 0) {
        SDL_DisplayMode dm;
        if (sdl->GetDesktopDisplayMode(0, &dm) != 0)
            return 1;
        bounds.w = dm.w;
        bounds.h = dm.h;
    }
    return std::max(1, std::min(bounds.w / shown_w, bounds.h / shown_h));
}

// ---- X errors that only a slow server gives

// SDL wakes its event wait by sending an event to the window on a second
// connection to the X server. A server under load may carry out the closing
// of the window, asked for on the first connection, before that event: the
// event's BadWindow error then ends the process with status 1 through the X
// library's default handler, after a run that went well. Only that error is
// dropped; every other X error goes to the handler there was before.
struct x_error_event { // the X library's XErrorEvent
    int type;
    void *display;
    unsigned long resource_id;
    unsigned long serial;
    unsigned char error_code;
    unsigned char request_code;
    unsigned char minor_code;
};
using x_error_handler = int (*)(void *display, x_error_event *event);
constexpr unsigned char X_BAD_WINDOW = 3;
constexpr unsigned char X_SEND_EVENT = 25;
x_error_handler x_previous_handler = nullptr;

int x_error(void *display, x_error_event *event)
{
    if (event->error_code == X_BAD_WINDOW && event->request_code == X_SEND_EVENT)
        return 0;
    return x_previous_handler ? x_previous_handler(display, event) : 0;
}

// Before SDL starts on X (it keeps the handler it finds and calls it): the
// X library SDL will load, loaded here first; nothing without it.
void drop_late_wakeup_errors()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    void *x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;
    using set_handler = x_error_handler (*)(x_error_handler);
    const auto set = reinterpret_cast<set_handler>(dlsym(x11, "XSetErrorHandler"));
    if (set != nullptr)
        x_previous_handler = set(x_error);
}

// Starts SDL video on a display a person can see. Without an X or Wayland
// display SDL would fall back to its off-screen driver, whose window nobody
// sees and which never delivers a key; that counts as no display, unless the
// user named the driver in SDL_VIDEODRIVER.
bool start_video()
{
    const char *chosen = std::getenv("SDL_VIDEODRIVER");
    const bool named = chosen && *chosen;
    if (!named && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return false;
    // Only now is the library needed; without it there is no window either.
    sdl = sdl_load();
    if (!sdl)
        return false;
    sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (std::getenv("DISPLAY"))
        drop_late_wakeup_errors();
    if (sdl->InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    const char *driver = sdl->GetCurrentVideoDriver();
    if (!named && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        sdl->QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

bool create_window(int w, int h, const char *title)
{
    win.window = sdl->CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                   SDL_WINDOW_RESIZABLE);
    if (!win.window) {
        win_close();
        return false;
    }
    win.renderer = sdl->CreateRenderer(win.window, -1, 0);
    if (!win.renderer)
        win.renderer = sdl->CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
    if (!win.renderer) {
        win_close();
        return false;
    }
    return true;
}

// A new streaming texture for a width x height framebuffer, shown at
// shown_w x shown_h (letterboxed into the window), starting black.
bool make_texture(int width, int height, int shown_w, int shown_h)
{
    destroy_texture();
    sdl->SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0"); // whole pixels, no smoothing
    win.texture = sdl->CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!win.texture) {
        win_close();
        return false;
    }
    sdl->RenderSetLogicalSize(win.renderer, shown_w, shown_h);
    win.width = width;
    win.height = height;
    win.shown_w = shown_w;
    win.shown_h = shown_h;
    win.frame.assign(static_cast<size_t>(width) * height, 0xFF000000u);
    sdl->UpdateTexture(win.texture, nullptr, win.frame.data(), width * 4);
    win_repaint();
    return true;
}

} // namespace

bool win_open(int width, int height, const char *title)
{
    if (!(sdl && sdl->WasInit(SDL_INIT_VIDEO)) && !start_video())
        return false;
    // Every mode is shown at the 4:3 shape of the monitor, whatever its rows.
    const int shown_w = width, shown_h = width * 3 / 4;
    const int s = scale_factor(shown_w, shown_h);
    if (!win.window) {
        if (!create_window(shown_w * s, shown_h * s, title))
            return false;
    } else {
        sdl->SetWindowSize(win.window, shown_w * s, shown_h * s);
        sdl->SetWindowTitle(win.window, title);
    }
    win.native = false;
    return make_texture(width, height, shown_w, shown_h);
}

bool win_open_native(int *width, int *height, const char *title)
{
    if (!(sdl && sdl->WasInit(SDL_INIT_VIDEO)) && !start_video())
        return false;
    if (!win.window) {
        int w = *width, h = *height;
        SDL_Rect bounds;
        if (sdl->GetDisplayUsableBounds(0, &bounds) == 0 && (bounds.w < w || bounds.h < h)) {
            const double s = std::min(double(bounds.w) / w, double(bounds.h) / h);
            w = std::max(1, static_cast<int>(w * s));
            h = std::max(1, static_cast<int>(h * s));
        }
        if (!create_window(w, h, title))
            return false;
    } else {
        sdl->SetWindowTitle(win.window, title);
    }
    // The window manager may have given another size than the one asked for.
    // A window smaller or larger than a native screen can be shows the
    // nearest size, scaled into the window.
    sdl->GetWindowSize(win.window, width, height);
    *width = std::clamp(*width, DEV_NATIVE_MIN_WIDTH, DEV_NATIVE_MAX_SIZE);
    *height = std::clamp(*height, DEV_NATIVE_MIN_HEIGHT, DEV_NATIVE_MAX_SIZE);
    win.native = true;
    return make_texture(*width, *height, *width, *height);
}

bool win_follows_size()
{
    return win.window && win.native;
}

bool win_size(int *width, int *height)
{
    if (!win.window)
        return false;
    sdl->GetWindowSize(win.window, width, height);
    return true;
}

void win_close()
{
    destroy_texture();
    if (win.renderer)
        sdl->DestroyRenderer(win.renderer);
    if (win.window)
        sdl->DestroyWindow(win.window);
    win.renderer = nullptr;
    win.window = nullptr;
    win.frame.clear();
    win.width = win.height = 0;
    if (sdl && sdl->WasInit(SDL_INIT_VIDEO))
        sdl->QuitSubSystem(SDL_INIT_VIDEO);
}

bool win_is_open()
{
    return win.window != nullptr;
}

void win_set_title(const char *title)
{
    if (win.window)
        sdl->SetWindowTitle(win.window, title);
}

void win_present(const uint8_t *pixels, int width, int height, const uint32_t *rgb)
{
    if (!win.window || width != win.width || height != win.height)
        return;
    const size_t n = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < n; ++i)
        win.frame[i] = 0xFF000000u | rgb[pixels[i]];
    sdl->UpdateTexture(win.texture, nullptr, win.frame.data(), width * 4);
    win_repaint();
}

void win_repaint()
{
    if (!win.window)
        return;
    sdl->SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    sdl->RenderClear(win.renderer);
    sdl->RenderCopy(win.renderer, win.texture, nullptr, nullptr);
    sdl->RenderPresent(win.renderer);
}

void win_to_framebuffer(int x, int y, int *fb_x, int *fb_y)
{
    *fb_x =
        win.shown_w > 0 ? static_cast<int>(static_cast<long long>(x) * win.width / win.shown_w) : x;
    *fb_y = win.shown_h > 0 ? static_cast<int>(static_cast<long long>(y) * win.height / win.shown_h)
                            : y;
}

uint32_t win_id()
{
    return win.window ? sdl->GetWindowID(win.window) : 0;
}
