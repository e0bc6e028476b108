#include "app/options.h"

#include "app/process.h"
#include "app/settings.h"
#include "app/time_options.h"
#include "app/usage.h"
#include "platform/device.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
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
void apply_count(const option_call &c, plot_setting setting, const char *accepted)
{
    if (c.value == nullptr) {
        std::printf("%s needs a value, value unchanged\n", c.name);
        return;
    }
    const int n = app_option_value(c.value);
    if (n > 0) {
        (*c.settings)[setting] = n;
        std::printf(accepted, n);
    } else {
        std::printf("%s value of %d is bad, value unchanged\n", c.name, n);
    }
}

// --interval and --start: a value read by parse, or the message why not.
void apply_time(const option_call &c, bool (*parse)(const char *, double *), double *target)
{
    c.flags->view.any = true;
    if (c.value == nullptr) {
        std::printf("%s needs a value, value unchanged\n", c.name);
        return;
    }
    if (!parse(c.value, target))
        std::printf("%s value of %s is bad, value unchanged\n", c.name, c.value);
}

// --gaps, --labels and --legend.
void apply_view_switch(const option_call &c, bool view_options::*field)
{
    c.flags->view.*field = true;
    c.flags->view.any = true;
}

// --systems: one or more letters, each a system (G, R, E, C, J, I, S or
// another letter). It keeps the SVs of the named systems; it changes no JSON
// field, so it does not count among the view options (view.any).
void apply_systems(const option_call &c)
{
    const char *value = c.value;
    bool letters = value != nullptr && *value != '\0';
    for (const char *p = value; letters && *p != '\0'; ++p)
        letters = *p >= 'A' && *p <= 'Z';
    if (value == nullptr)
        std::printf("%s needs a value, value unchanged\n", c.name);
    else if (!letters)
        std::printf("%s value of %s is bad, value unchanged\n", c.name, value);
    else
        c.flags->view.systems = value;
}

// --ELEVATION: the geometry file of an elevation x axis.
void apply_elevation(const option_call &c)
{
    if (c.value == nullptr)
        std::printf("%s needs a value, value unchanged\n", c.name);
    else
        c.flags->geometry.elevation = c.value;
}

// --SKY: two files; with one or none it changes nothing.
void apply_sky(const option_call &c)
{
    if (c.value2 == nullptr) {
        std::printf("%s needs two files, value unchanged\n", c.name);
    } else {
        c.flags->geometry.sky_azimuth = c.value;
        c.flags->geometry.sky_elevation = c.value2;
    }
}

// --PNG, --SVG and --PDF: the file of one picture, named once.
void apply_picture(const option_call &c, const char **file)
{
    if (c.value == nullptr)
        std::printf("%s needs a value, value unchanged\n", c.name);
    else if (*file != nullptr)
        std::printf("%s given twice, %s ignored\n", c.name, c.value);
    else
        *file = c.value;
}

// --keys: the last one given counts.
void apply_keys(const option_call &c)
{
    if (c.value == nullptr)
        std::printf("%s needs a value, value unchanged\n", c.name);
    else
        c.flags->keys = c.value;
}

// --help and --version: the text, before any file is read, and the end of
// the run.
[[noreturn]] void print_and_exit(void (*print)(FILE *))
{
    errno = 0;
    print(stdout);
    const int err = std::ferror(stdout) != 0 ? errno : 0;
    std::exit(app_close_stdout(err) ? 0 : STDOUT_FAILED);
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

// --SIZE: the native screen's size, or with another adapter (whose screen
// has its mode's size) the exported pictures' size.
void apply_size(const option_call &c)
{
    const char *value = c.value;
    dev_videoconfig config{};
    dev_get_videoconfig(&config);
    int w = 0, h = 0;
    if (value == nullptr) {
        std::printf("--SIZE needs a value, value unchanged\n");
    } else if (!parse_size(value, &w, &h)) {
        std::printf("--SIZE value of %s is bad, value unchanged\n", value);
    } else if (config.adapter != DEV_NATIVE) {
        c.flags->exports.width = w;
        c.flags->exports.height = h;
    } else {
        c.flags->size_w = w;
        c.flags->size_h = h;
    }
}

// A value option with a fixed set of words (any case); false after its message.
bool apply_word(const option_call &c, const char *const *words, int n, int *out)
{
    if (c.value == nullptr) {
        std::printf("%s needs a value, value unchanged\n", c.name);
        return false;
    }
    for (int k = 0; k < n; ++k)
        if (::strcasecmp(c.value, words[k]) == 0) {
            *out = k;
            return true;
        }
    std::printf("%s value of %s is bad, value unchanged\n", c.name, c.value);
    return false;
}

// A text option: the last one given counts.
void apply_text(const option_call &c, const char **out)
{
    if (c.value == nullptr)
        std::printf("%s needs a value, value unchanged\n", c.name);
    else
        *out = c.value;
}

// --EXPORT-NAME: the first part of key E's file names. An empty one would
// name the files "-000.png" (a name no command line takes as a file), and
// one that ends in '/' names a folder, not a file.
void apply_export_name(const option_call &c)
{
    if (c.value != nullptr && (c.value[0] == '\0' || c.value[std::strlen(c.value) - 1] == '/'))
        std::printf("%s value of %s is bad, value unchanged\n", c.name, c.value);
    else
        apply_text(c, &c.flags->exports.base);
}

// --DPI: the report PNG's resolution, 10 to 10000 dots per inch.
void apply_dpi(const option_call &c)
{
    const int dpi = c.value != nullptr ? app_option_value(c.value) : 0;
    if (c.value == nullptr)
        std::printf("%s needs a value, value unchanged\n", c.name);
    else if (dpi < 10 || dpi > 10000)
        std::printf("%s value of %s is bad, value unchanged\n", c.name, c.value);
    else
        c.flags->exports.dpi = dpi;
}

} // namespace

// A new option gets an entry here, its handling with it, and a line in the
// usage text (app/usage.cpp).
const app_option APP_OPTIONS[] = {
    // smoothing count
    {"-S", true,
     [](const option_call &c) {
         apply_count(c, smooth_n, "Smoothing: Averaging every %d points\n");
     }},
    // decimation count
    {"-D", true,
     [](const option_call &c) {
         apply_count(c, decimate_n, "Decimating: Taking every %d points\n");
     }},
    // one colour
    {"-MONO", false, [](const option_call &c) { (*c.settings)[mono] = 1; }},
    // every SV on
    {"-ALL", false, [](const option_call &c) { c.flags->all = 1; }},
    // no keyboard loop
    {"-QUIT", false, [](const option_call &c) { c.flags->quit = 1; }},
    // print spooler
    {"-PRINT", false, [](const option_call &c) { c.flags->print = 1; }},
    // no point squares
    {"-NOSQUARE", false, [](const option_call &c) { (*c.settings)[squares] = 0; }},
    // marks hidden
    {"-NOMARK", false, [](const option_call &c) { (*c.settings)[show_marks] = 0; }},
    // common y range
    {"-YTOGETHER", false, [](const option_call &c) { (*c.settings)[y_together] = 1; }},
    // dump to morlen.ps
    {"-DUMP", false, [](const option_call &c) { c.flags->dump = 1; }},
    // delete morlen.ps; unlink, not remove: a directory that happens to carry
    // the name stays.
    {"-RMPS", false, [](const option_call &) { ::unlink("morlen.ps"); }},
    // native screen size
    {"--SIZE", true, apply_size},
    // first picture as PNG, SVG, PDF
    {"--PNG", true, [](const option_call &c) { apply_picture(c, &c.flags->png); }},
    {"--SVG", true, [](const option_call &c) { apply_picture(c, &c.flags->svg); }},
    {"--PDF", true, [](const option_call &c) { apply_picture(c, &c.flags->pdf); }},
    // usage text, version lines
    {"--HELP", false, [](const option_call &c) { print_and_exit(c.print_usage); }},
    {"--VERSION", false, [](const option_call &) { print_and_exit(app_print_version); }},
    // seconds per epoch: a time-of-day x axis
    {"--INTERVAL", true,
     [](const option_call &c) { apply_time(c, app_parse_interval, &c.flags->view.interval_s); }},
    // time of day of the first epoch
    {"--START", true,
     [](const option_call &c) { apply_time(c, app_parse_start, &c.flags->view.start_s); }},
    // '*' as a missing value, traces broken at gaps
    {"--GAPS", false, [](const option_call &c) { apply_view_switch(c, &view_options::gaps); }},
    // SV names from the SV line's labels
    {"--LABELS", false, [](const option_call &c) { apply_view_switch(c, &view_options::labels); }},
    // SV names in their colours, titles wrapped
    {"--LEGEND", false, [](const option_call &c) { apply_view_switch(c, &view_options::legend); }},
    // scripted key presses
    {"--KEYS", true, apply_keys},
    // the look of the exports and key E's names
    {"--STYLE", true,
     [](const option_call &c) {
         static const char *const STYLES[] = {"screen", "report"};
         int k = 0;
         if (apply_word(c, STYLES, 2, &k))
             c.flags->exports.report = k == 1;
     }},
    {"--TITLE", true, [](const option_call &c) { apply_text(c, &c.flags->exports.title); }},
    {"--YLABEL", true, [](const option_call &c) { apply_text(c, &c.flags->exports.ylabel); }},
    {"--PAPER", true,
     [](const option_call &c) {
         static const char *const PAPERS[] = {"a4", "letter"};
         int k = 0;
         if (apply_word(c, PAPERS, 2, &k))
             c.flags->exports.letter = k == 1;
     }},
    {"--DPI", true, apply_dpi},
    {"--COLOUR-BY", true,
     [](const option_call &c) {
         static const char *const COLOURINGS[] = {"sv", "system"};
         int k = 0;
         if (apply_word(c, COLOURINGS, 2, &k))
             c.flags->exports.by_system = k == 1;
     }},
    {"--EXPORT-NAME", true, apply_export_name},
    // the SVs on and the window at start
    {"--SV", true, [](const option_call &c) { apply_text(c, &c.flags->start.svs); }},
    {"--FROM", true, [](const option_call &c) { apply_text(c, &c.flags->start.from); }},
    {"--TO", true, [](const option_call &c) { apply_text(c, &c.flags->start.to); }},
    // only the SVs of these systems (GRE)
    {"--SYSTEMS", true, apply_systems},
    // the x axis against elevation, the sky plot, the statistics tables
    {"--ELEVATION", true, apply_elevation},
    {"--SKY", true, apply_sky, 2},
    {"--SKY-ABS", false, [](const option_call &c) { c.flags->geometry.sky_abs = true; }},
    {"--STATS", false, [](const option_call &c) { c.flags->geometry.stats = true; }},
    // The options file is not read (taken before the option pass, by
    // app_run_arguments).
    {"--NO-OPTIONS-FILE", false, [](const option_call &) {}},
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

int app_option_values(const char *arg)
{
    for (const app_option &o : APP_OPTIONS)
        if (o.takes_value && std::strcmp(arg, o.name) == 0)
            return o.values;
    return 0;
}

bool app_option_takes_value(const char *arg)
{
    for (const app_option &o : APP_OPTIONS)
        if (o.takes_value && std::strcmp(arg, o.name) == 0)
            return true;
    return false;
}

void app_option_pass(int argc, char **argv, run_flags *flags, app_settings *settings,
                     void (*print_usage)(std::FILE *))
{
    for (int i = 1; i < argc; ++i) {
        char *arg = argv[i];
        if (arg[0] != '-')
            continue;
        upper_case_option(arg);
        const app_option *option = nullptr;
        for (const app_option &o : APP_OPTIONS)
            if (std::strcmp(arg, o.name) == 0)
                option = &o;
        if (option == nullptr) {
            std::printf("Unknown flag %s found\n", arg);
            continue;
        }
        const char *value = option->takes_value && i + 1 < argc ? argv[++i] : nullptr;
        const char *value2 =
            option->takes_value && option->values == 2 && i + 1 < argc ? argv[++i] : nullptr;
        option->apply(option_call{arg, value, value2, flags, settings, print_usage});
    }
}
