#include "platform/sdl_loader.h"

#include <cstdio>
#include <dlfcn.h>

namespace
{

enum class load_state { untried, loaded, failed };

load_state state = load_state::untried;
sdl_api api;

// The runtime library by its versioned name; the development link as a
// fallback. When neither opens, the first failure is the one reported.
void *open_library()
{
    void *lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (lib)
        return lib;
    char why[512];
    const char *e = dlerror();
    std::snprintf(why, sizeof why, "%s", e ? e : "libSDL2-2.0.so.0 not found");
    lib = dlopen("libSDL2.so", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        std::fprintf(stderr, "SDL2 not loaded: %s\n", why);
    return lib;
}

// Fills the table; false (with the reason on stderr) when a function is missing.
bool resolve(void *lib)
{
#define SVPLOT_SDL_RESOLVE(name)                                                                   \
    api.name = reinterpret_cast<decltype(api.name)>(dlsym(lib, "SDL_" #name));                     \
    if (!api.name) {                                                                               \
        std::fprintf(stderr, "SDL2 lacks SDL_" #name "\n");                                        \
        return false;                                                                              \
    }
    SVPLOT_SDL_FUNCTIONS(SVPLOT_SDL_RESOLVE)
#undef SVPLOT_SDL_RESOLVE
    return true;
}

} // namespace

const sdl_api *sdl_load()
{
    if (state == load_state::untried) {
        state = load_state::failed;
        void *lib = open_library();
        if (lib && resolve(lib)) {
            state = load_state::loaded;
        } else if (lib) {
            api = sdl_api{};
            dlclose(lib);
        }
    }
    return sdl_loaded();
}

const sdl_api *sdl_loaded()
{
    return state == load_state::loaded ? &api : nullptr;
}
