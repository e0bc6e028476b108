/*
 * Opens libcairo at run time and looks up each listed function, keeping the outcome in file-level
 * state. The first call does the work; later ones return the same table or failure text.
 */
#include "platform/cairo_loader.h"

#include <dlfcn.h>
#include <string>

namespace
{

enum class load_state { untried, loaded, failed };

load_state state = load_state::untried;
cairo_api api;
std::string failure;

// Fills the table; false (with the reason in failure) when a function is missing.
bool resolve(void *lib)
{
// For line_to this stores the address of cairo_line_to in api.line_to; the first name not found
// returns early, leaving the table partly filled.
#define SVPLOT_CAIRO_RESOLVE(name)                                                                 \
    api.name = reinterpret_cast<decltype(api.name)>(dlsym(lib, "cairo_" #name));                   \
    if (!api.name) {                                                                               \
        failure = "cairo lacks cairo_" #name;                                                      \
        return false;                                                                              \
    }
    SVPLOT_CAIRO_FUNCTIONS(SVPLOT_CAIRO_RESOLVE)
#undef SVPLOT_CAIRO_RESOLVE
    return true;
}

} // namespace

const cairo_api *cairo_load(const char **why)
{
    if (state == load_state::untried) {
        // Set before the attempt, so that only a complete table changes it and no failure is
        // retried.
        state = load_state::failed;
        void *lib = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char *e = dlerror();
            failure = std::string("cairo not loaded: ") + (e ? e : "libcairo.so.2 not found");
        } else if (resolve(lib)) {
            state = load_state::loaded;
        } else {
            // Pointers already found lead into the library, so they are cleared before it is
            // closed.
            api = cairo_api{};
            dlclose(lib);
        }
    }
    if (state == load_state::loaded)
        return &api;
    *why = failure.c_str();
    return nullptr;
}
