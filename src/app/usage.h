// The texts of --help and --version.
#pragma once

#include <cstdio>

// The usage text: synopsis, every option of APP_OPTIONS with its value, the
// keys, the environment variables, the exit statuses and where to read more.
extern const char APP_USAGE_TEXT[];

// Writes the usage text to out.
void app_print_usage(std::FILE *out);

// Writes "svplot X.Y.Z" and the version-date line to out.
void app_print_version(std::FILE *out);
