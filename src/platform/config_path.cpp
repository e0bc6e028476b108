/*
 * Picks the options file's path from environment variables, the first usable one winning, without
 * checking that the file exists, and sets defaults for other variables.
 */
#include "platform/config_path.h"

#include <cstdlib>

options_file_place config_options_file()
{
    options_file_place place;
    const char *named = std::getenv("SVPLOT_OPTIONS_FILE");
    if (named != nullptr && named[0] != '\0') {
        place.path = named;
        place.named = true;
        return place;
    }
    // A relative XDG_CONFIG_HOME is to be ignored, as an unset one is.
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        place.path = std::string(config) + "/svplot/options";
        return place;
    }
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        place.path = std::string(home) + "/.config/svplot/options";
    return place;
}

// The final 0 keeps setenv from overwriting: a variable already present stays as it is, even when
// its value is empty.
void config_default_variable(const char *name, const char *value)
{
    ::setenv(name, value, 0);
}
