#include "app/options.h"
#include "app/run.h"

#include "app/settings.h"
#include "app/time_options.h"
#include "app/usage.h"
#include "platform/device.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{

void upper_case_option(char *arg)
{
    // Only ASCII letters change; bytes of 128 and above stay as they are.
    for (char *p = arg + 1; *p != '\0'; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// -S and -D share their handling; only the setting and the texts differ.
void apply_count(const char *name, const char *value, int setting, const char *accepted)
{
    if (value == nullptr) {
        std::printf("%s needs a value, value unchanged\n", name);
        return;
    }
    const int n = app_option_value(value);
    if (n > 0) {
        plot_settings[setting] = n;
        std::printf(accepted, n);
    } else {
        std::printf("%s value of %d is bad, value unchanged\n", name, n);
    }
}

// --interval and --start: a value read by parse, or the message why not.
void apply_time(const char *name, const char *value, bool (*parse)(const char *, double *),
                double *target)
{
    if (value == nullptr) {
        std::printf("%s needs a value, value unchanged\n", name);
        return;
    }
    if (!parse(value, target))
        std::printf("%s value of %s is bad, value unchanged\n", name, value);
}

// The view options; false when arg is none of them.
bool apply_view_option(const char *arg, int argc, char **argv, int *i, view_options *view)
{
    if (std::strcmp(arg, "--INTERVAL") == 0 || std::strcmp(arg, "--START") == 0) {
        const char *value = *i + 1 < argc ? argv[++*i] : nullptr;
        if (arg[2] == 'I')
            apply_time(arg, value, app_parse_interval, &view->interval_s);
        else
            apply_time(arg, value, app_parse_start, &view->start_s);
    } else if (std::strcmp(arg, "--GAPS") == 0) {
        view->gaps = true;
    } else if (std::strcmp(arg, "--LABELS") == 0) {
        view->labels = true;
    } else if (std::strcmp(arg, "--LEGEND") == 0) {
        view->legend = true;
    } else {
        return false;
    }
    view->any = true;
    return true;
}

// --PNG, --SVG and --PDF: the file of one picture, named once.
void apply_picture(const char *name, const char *value, const char **file)
{
    if (value == nullptr)
        std::printf("%s needs a value, value unchanged\n", name);
    else if (*file != nullptr)
        std::printf("%s given twice, %s ignored\n", name, value);
    else
        *file = value;
}

// A size written WxH (or WXH): two whole numbers in decimal, nothing else,
// each within the native screen's limits.
bool parse_size(const char *text, int *w, int *h)
{
    long side[2] = {0, 0};
    const char *p = text;
    for (int k = 0; k < 2; ++k) {
        if (*p < '0' || *p > '9')
            return false;
        for (; *p >= '0' && *p <= '9'; ++p)
            side[k] = std::min(side[k] * 10 + (*p - '0'), 100000L);
        if (k == 0 && *p != 'x' && *p != 'X')
            return false;
        if (k == 0)
            ++p;
    }
    if (*p != '\0' || side[0] < DEV_NATIVE_MIN_WIDTH || side[1] < DEV_NATIVE_MIN_HEIGHT ||
        side[0] > DEV_NATIVE_MAX_SIZE || side[1] > DEV_NATIVE_MAX_SIZE)
        return false;
    *w = static_cast<int>(side[0]);
    *h = static_cast<int>(side[1]);
    return true;
}

// --SIZE: only the native screen has a size to choose.
void apply_size(const char *value, run_flags *flags)
{
    dev_videoconfig config{};
    dev_get_videoconfig(&config);
    int w = 0, h = 0;
    if (config.adapter != DEV_NATIVE) {
        std::printf("--SIZE needs SVPLOT_ADAPTER=native, ignored\n");
    } else if (value == nullptr) {
        std::printf("--SIZE needs a value, value unchanged\n");
    } else if (!parse_size(value, &w, &h)) {
        std::printf("--SIZE value of %s is bad, value unchanged\n", value);
    } else {
        flags->size_w = w;
        flags->size_h = h;
    }
}

} // namespace

// A new option gets an entry here, a branch in app_option_pass and a line in
// the usage text (app/usage.cpp).
const app_option APP_OPTIONS[] = {
    {"-S", true},          // smoothing count
    {"-D", true},          // decimation count
    {"-MONO", false},      // one colour
    {"-ALL", false},       // every SV on
    {"-QUIT", false},      // no keyboard loop
    {"-PRINT", false},     // print spooler
    {"-NOSQUARE", false},  // no point squares
    {"-NOMARK", false},    // marks hidden
    {"-YTOGETHER", false}, // common y range
    {"-DUMP", false},      // dump to morlen.ps
    {"-RMPS", false},      // delete morlen.ps
    {"--SIZE", true},      // native screen size
    {"--PNG", true},       // first picture as PNG
    {"--SVG", true},       // first picture as SVG
    {"--PDF", true},       // first picture as PDF
    {"--HELP", false},     // usage text
    {"--VERSION", false},  // version lines
    {"--INTERVAL", true},  // seconds per epoch: a time-of-day x axis
    {"--START", true},     // time of day of the first epoch
    {"--GAPS", false},     // '*' as a missing value, traces broken at gaps
    {"--LABELS", false},   // SV names from the SV line's labels
    {"--LEGEND", false},   // SV names in their colours, titles wrapped
    {"--KEYS", true},      // scripted key presses
    // The options file is not read (taken before the option pass).
    {"--NO-OPTIONS-FILE", false},
};
const size_t APP_OPTION_COUNT = sizeof(APP_OPTIONS) / sizeof(APP_OPTIONS[0]);

bool app_parse_size(const char *text, int *w, int *h)
{
    return parse_size(text, w, h);
}

int app_option_value(const char *text)
{
    const char *p = text;
    while (is_space(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > static_cast<long long>(INT_MAX) + 1)
            n = static_cast<long long>(INT_MAX) + 1; // saturate; keep scanning digits
    }
    if (negative)
        n = -n;
    if (n > INT_MAX)
        n = INT_MAX;
    return static_cast<int>(n);
}

bool app_option_takes_value(const char *arg)
{
    for (const app_option &o : APP_OPTIONS)
        if (o.takes_value && std::strcmp(arg, o.name) == 0)
            return true;
    return false;
}

void app_option_pass(int argc, char **argv, run_flags *flags, void (*print_usage)(std::FILE *))
{
    for (int i = 1; i < argc; ++i) {
        char *arg = argv[i];
        if (arg[0] != '-')
            continue;
        upper_case_option(arg);
        if (apply_view_option(arg, argc, argv, &i, &flags->view))
            continue;
        if (app_option_takes_value(arg)) {
            const char *value = i + 1 < argc ? argv[++i] : nullptr;
            if (std::strcmp(arg, "--KEYS") == 0) {
                if (value == nullptr)
                    std::printf("%s needs a value, value unchanged\n", arg);
                else
                    flags->keys = value;
            } else if (std::strcmp(arg, "-S") == 0)
                apply_count("-S", value, smooth_n, "Smoothing: Averaging every %d points\n");
            else if (std::strcmp(arg, "-D") == 0)
                apply_count("-D", value, decimate_n, "Decimating: Taking every %d points\n");
            else if (std::strcmp(arg, "--SIZE") == 0)
                apply_size(value, flags);
            else if (std::strcmp(arg, "--PNG") == 0)
                apply_picture("--PNG", value, &flags->png);
            else if (std::strcmp(arg, "--SVG") == 0)
                apply_picture("--SVG", value, &flags->svg);
            else
                apply_picture("--PDF", value, &flags->pdf);
        } else if (std::strcmp(arg, "-MONO") == 0) {
            plot_settings[mono] = 1;
        } else if (std::strcmp(arg, "-ALL") == 0) {
            flags->all = 1;
        } else if (std::strcmp(arg, "-QUIT") == 0) {
            flags->quit = 1;
        } else if (std::strcmp(arg, "-PRINT") == 0) {
            flags->print = 1;
        } else if (std::strcmp(arg, "-NOSQUARE") == 0) {
            plot_settings[squares] = 0;
        } else if (std::strcmp(arg, "-NOMARK") == 0) {
            plot_settings[show_marks] = 0;
        } else if (std::strcmp(arg, "-YTOGETHER") == 0) {
            plot_settings[y_together] = 1;
        } else if (std::strcmp(arg, "-DUMP") == 0) {
            flags->dump = 1;
        } else if (std::strcmp(arg, "-RMPS") == 0) {
            // unlink, not remove: a directory that happens to carry the name stays.
            ::unlink("morlen.ps");
        } else if (std::strcmp(arg, "--HELP") == 0) {
            print_usage(stdout); // before any file is read
            std::exit(app_close_stdout() ? 0 : STDOUT_FAILED);
        } else if (std::strcmp(arg, "--NO-OPTIONS-FILE") == 0) {
            // Taken before the option pass (app_run_arguments).
        } else if (std::strcmp(arg, "--VERSION") == 0) {
            app_print_version(stdout);
            std::exit(app_close_stdout() ? 0 : STDOUT_FAILED);
        } else {
            std::printf("Unknown flag %s found\n", arg);
        }
    }
}
