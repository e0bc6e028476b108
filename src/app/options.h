// The option pass over the command line.
#pragma once

#include "app/usage.h"

#include <cstddef>
#include <cstdio>

// How the data is read and shown beyond the defaults: a time-of-day x axis,
// missing values as gaps, the SV line's labels, a colour key in the titles.
// All off unless their options are given.
struct view_options {
    double interval_s = 0.0; // --interval: seconds per epoch; 0 keeps the axis in epochs
    double start_s = 0.0;    // --start: the time of day of the first epoch
    bool gaps = false;       // --gaps
    bool labels = false;     // --labels
    bool legend = false;     // --legend
    bool any = false;        // one of these options was given
};

// The run flags that options set and later phases of the run read, and the
// view options.
struct run_flags {
    int all;   // -ALL: every SV on after the first picture
    int quit;  // -QUIT: no keyboard loop
    int print; // -PRINT: the screen goes to the print spooler
    int dump;  // -DUMP: the screen is dumped to morlen.ps
    // --SIZE: the native screen's size; 0 x 0 when not given.
    int size_w;
    int size_h;
    // --PNG, --SVG, --PDF: where the first picture goes; null for none.
    const char *png;
    const char *svg;
    const char *pdf;
    view_options view;
    // --keys TEXT: key presses taken after the first picture and the one-shot
    // actions (null when not given; the last one given counts).
    const char *keys;
};

// Applies every option of argv[1..argc-1] to plot_settings and flags, printing
// its messages on standard output. Option arguments are upper-cased in place.
// --help writes its text with print_usage (svplot-inspect has a text of its
// own).
void app_option_pass(int argc, char **argv, run_flags *flags,
                     void (*print_usage)(std::FILE *out) = app_print_usage);

// True when the (already upper-cased) option takes the next argument as its
// value. Both passes over the arguments use it to skip that value.
bool app_option_takes_value(const char *arg);

// Decimal conversion of an option value: leading white space, an optional
// sign, digits; the first other character ends it; no digits gives 0. Values
// beyond the range of int are held at its limits.
int app_option_value(const char *text);

// A native screen size written WxH (or WXH): two whole numbers in decimal,
// nothing else, each within the native screen's limits.
bool app_parse_size(const char *text, int *w, int *h);

// One entry of the option table: the name as the option pass compares it
// (upper-cased) and whether the next argument is its value.
struct app_option {
    const char *name;
    bool takes_value;
};

// Every option the option pass knows, in the order it tries them. The usage
// text lists each one.
extern const app_option APP_OPTIONS[];
extern const size_t APP_OPTION_COUNT;
