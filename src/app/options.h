// The option pass over the command line.
#pragma once

#include "app/settings.h"
#include "app/usage.h"

#include <cstddef>
#include <cstdio>

// How the data is read and shown beyond the defaults: a time-of-day x axis,
// missing values as gaps, the SV line's labels, a colour key in the titles.
// All off unless their options are given.
struct view_options {
    double interval_s = 0.0;       // --interval: seconds per epoch; 0 keeps the axis in epochs
    double start_s = 0.0;          // --start: the time of day of the first epoch
    bool gaps = false;             // --gaps
    bool labels = false;           // --labels
    bool legend = false;           // --legend
    const char *systems = nullptr; // --systems: the system letters kept ("GRE"); null keeps all
    bool any = false;              // one of these options was given
};

// What the exports look like and are named (all off unless given).
struct export_options {
    const char *base;   // --export-name BASE: key E writes BASE-NNN.*; null: svplot
    bool report;        // --style report: a figure for print, not the screen again
    const char *title;  // --title TEXT (report style): the figure's title
    const char *ylabel; // --ylabel TEXT (report style): the value axis's title
    bool letter;        // --paper letter (report style PDF); A4 otherwise
    int width;          // --size with an adapter other than native: the exports'
    int height;         // size in pixels; 0 x 0: the screen's
    int dpi;            // --dpi N: the report PNG's resolution; 0 for none given
    bool by_system;     // --colour-by system: one hue family per constellation
};

// The SVs and the window the run starts at (null when not given).
struct start_options {
    const char *svs;  // --sv NAME[,NAME...]
    const char *from; // --from T
    const char *to;   // --to T
};

// The quality-check options: the x axis against another file's elevation,
// a sky plot from the azimuth and elevation files, the statistics tables.
struct geometry_options {
    const char *elevation = nullptr;   // --elevation FILE
    const char *sky_azimuth = nullptr; // --sky AZIFILE ELEFILE
    const char *sky_elevation = nullptr;
    bool sky_abs = false; // --sky-abs: colours by magnitude
    bool stats = false;   // --stats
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
    export_options exports;
    start_options start;
    // --keys TEXT: key presses taken after the first picture and the one-shot
    // actions (null when not given; the last one given counts).
    const char *keys;
    geometry_options geometry;
};

// Applies every option of argv[1..argc-1] to settings and flags, printing its
// messages on standard output. Option arguments are upper-cased in place.
// --help writes its text with print_usage (svplot-inspect has a text of its
// own).
void app_option_pass(int argc, char **argv, run_flags *flags, app_settings *settings,
                     void (*print_usage)(std::FILE *out) = app_print_usage);

// True when the (already upper-cased) option takes the next argument as its
// value. Both passes over the arguments use it to skip that value.
bool app_option_takes_value(const char *arg);
// How many arguments after the option are its values: 0, 1, or 2 (--SKY).
int app_option_values(const char *arg);

// Decimal conversion of an option value: leading white space, an optional
// sign, digits; the first other character ends it; no digits gives 0. Values
// beyond the range of int are held at its limits.
int app_option_value(const char *text);

// A native screen size written WxH (or WXH): two whole numbers in decimal,
// nothing else, each within the native screen's limits.
bool app_parse_size(const char *text, int *w, int *h);

// What an option's handling is given: its name (upper-cased), its value
// (null for an option without one, or when no argument is left for it), the
// second value of an option of two (--SKY; null otherwise or when none is
// left), what the options set, and the usage text's printer of --help.
struct option_call {
    const char *name;
    const char *value;
    const char *value2;
    run_flags *flags;
    app_settings *settings;
    void (*print_usage)(std::FILE *out);
};

// One entry of the option table: the name as the option pass compares it
// (upper-cased), whether the next argument is its value, its handling, and
// how many arguments are its values.
struct app_option {
    const char *name;
    bool takes_value;
    void (*apply)(const option_call &call);
    int values = 1; // with takes_value: how many arguments it takes (2: --SKY)
};

// Every option the option pass knows, in the order it tries them. The usage
// text lists each one.
extern const app_option APP_OPTIONS[];
extern const size_t APP_OPTION_COUNT;
