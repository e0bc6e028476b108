// libSDL2 is loaded only when a window is about to be opened, so that batch
// runs start without the dozens of display and sound libraries it pulls in.
// The window and the key source call SDL through this table of functions.
#pragma once

#include <SDL.h>

// Every SDL function the window and the key source call.
#define SVPLOT_SDL_FUNCTIONS(X)                                                                    \
    X(CreateRenderer)                                                                              \
    X(CreateTexture)                                                                               \
    X(CreateWindow)                                                                                \
    X(DestroyRenderer)                                                                             \
    X(DestroyTexture)                                                                              \
    X(DestroyWindow)                                                                               \
    X(GetCurrentVideoDriver)                                                                       \
    X(GetDesktopDisplayMode)                                                                       \
    X(GetDisplayUsableBounds)                                                                      \
    X(GetModState)                                                                                 \
    X(GetWindowID)                                                                                 \
    X(GetWindowSize)                                                                               \
    X(InitSubSystem)                                                                               \
    X(QuitSubSystem)                                                                               \
    X(RenderClear)                                                                                 \
    X(RenderCopy)                                                                                  \
    X(RenderPresent)                                                                               \
    X(RenderSetLogicalSize)                                                                        \
    X(SetHint)                                                                                     \
    X(SetRenderDrawColor)                                                                          \
    X(SetWindowSize)                                                                               \
    X(SetWindowTitle)                                                                              \
    X(UpdateTexture)                                                                               \
    X(WaitEvent)                                                                                   \
    X(WasInit)

// One pointer per function, named as the function without its SDL_ prefix.
struct sdl_api {
#define SVPLOT_SDL_FIELD(name) decltype(&SDL_##name) name;
    SVPLOT_SDL_FUNCTIONS(SVPLOT_SDL_FIELD)
#undef SVPLOT_SDL_FIELD
};

// Loads libSDL2 on the first call and finds its functions. Returns nullptr
// when the library cannot be loaded or lacks one of them; the reason is then
// written on stderr, once. Later calls give the same answer without retrying.
const sdl_api *sdl_load();

// The table once sdl_load has succeeded, nullptr before (never loads).
const sdl_api *sdl_loaded();
