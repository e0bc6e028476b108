/*
 * Holds the help text as one constant string and writes it, or a two-line version report, to a
 * stream the caller picks. The include of app/usage.h matters for linkage: a const array at
 * namespace scope is private to its file unless an extern declaration comes before it. Adjacent
 * literals join into one string, so each line of the text carries its own newline. The array takes
 * its size from the text, and the header leaves the bound out, so other files can use it as a
 * null-terminated string but cannot take its sizeof.
 */
#include "app/usage.h"

#include "app/settings.h"
#include "app/version.h"
#include "gfx/layout.h"

// A new option gets a line under "Options:" here (its name and value, two
// blanks or more, its effect) and an entry in APP_OPTIONS
// (app/options.cpp); a test checks that the two lists name the same options.
const char APP_USAGE_TEXT[] =
    "Usage: svplot [options] file...\n"
    "       svplot --help | --version\n"
    "\n"
    "Plots per-satellite data series from files in the COMPACT format, one panel\n"
    "per file and one trace per SV. Options may stand anywhere and apply to every\n"
    "file; their names are case-insensitive. A file may be compressed with gzip or\n"
    "zstd, or be a pipe such as /dev/stdin.\n"
    "\n"
    "Options:\n"
    "  -S n          average every n values of an SV into one point (n >= 1)\n"
    "  -D n          use only every n-th data record (n >= 1)\n"
    "  -MONO         traces and marks in one colour; dumps of 1 bit per pixel\n"
    "  -ALL          every SV of every panel on from the start\n"
    "  -QUIT         draw, do the one-shot actions and end (no window)\n"
    "  -PRINT        send the first picture to the print spooler (lpr)\n"
    "  -NOSQUARE     no small square around each point\n"
    "  -NOMARK       start with the event marks hidden\n"
    "  -YTOGETHER    one common distance range for all panels\n"
    "  -DUMP         append the first picture to morlen.ps\n"
    "  -RMPS         delete morlen.ps at once, before anything is written\n"
    "  --size WxH    native screen size in a batch run (default 1280x960)\n"
    "  --png file    write the first picture as PNG (the screen's pixels)\n"
    "  --svg file    write the first picture as SVG (vectors, white page)\n"
    "  --pdf file    write the first picture as PDF (landscape A4, vectors)\n"
    "  --interval s  x axis in time of day, epochs s seconds apart (up to 1e9)\n"
    "  --start hh:mm[:ss]  with --interval, the time of the first epoch (00:00)\n"
    "  --gaps        '*' is a missing value; traces break where an SV has no value\n"
    "  --labels      SVs named by the SV line's labels (05:G05 shows G05)\n"
    "  --legend      SV names in their traces' colours; long titles wrap\n"
    "  --help        print this text and end\n"
    "  --version     print the version and end\n"
    "  --keys TEXT   TEXT as key presses after the first picture ({Home}, {{ ...)\n"
    "\n"
    "Keys:\n"
    "  N, Right, Up    next SV (every panel follows the first)\n"
    "  P, Left, Down   previous SV\n"
    "  F / L           first / last SV\n"
    "  A               all SVs\n"
    "  M               event marks on or off\n"
    "  D               append the screen to morlen.ps\n"
    "  E               export the screen as svplot-NNN.png and svplot-NNN.pdf\n"
    "  Q               quit (so does closing the window)\n"
    "  + / -           zoom in / out by 2 (also = and the keypad's)\n"
    "  < / >           earlier / later epochs by half the window (also , and .)\n"
    "  0, Home         the whole file again\n"
    "  Y               while zoomed: distance range of the points shown or all\n"
    "\n"
    "Mouse:\n"
    "  wheel           zoom by 1.25 a notch around the epoch under the cursor\n"
    "  left drag       pan; right drag (or Shift and left drag): zoom to a range\n"
    "  double click    the whole file again\n"
    "  over a panel    the window title reads out the nearest point shown\n"
    "\n"
    "Environment:\n"
    "  SVPLOT_ADAPTER  vga (default), svga, ega, ega-mono, mcga, cga, hercules,\n"
    "                  native (a screen of any size: the window's, or --size), none\n"
    "  SVPLOT_THREADS  threads for loading and drawing, 1 to 64\n"
    "  SVPLOT_TRACE    1: a line per frame on standard error, key to window in ms\n"
    "  SVPLOT_MAX_INPUT  bytes of compressed or piped text kept (K, M, G allowed)\n"
    "\n"
    "Exit statuses:\n"
    "  0    normal end (also with -QUIT, --help and --version)\n"
    "  1    no usable display\n"
    "  255  no file could be loaded, or memory ran out\n"
    "\n"
    "More: man svplot, and README.md (installed in /usr/share/doc/svplot).\n";

// The defaults and limits quoted in the text, such as 1280x960 or 1 to 64 threads, are typed into
// the literals, so a change to the code behind them needs an edit of the text too. The stream is
// neither flushed nor closed here; that stays with the caller.
void app_print_usage(std::FILE *out)
{
    // fputs adds no newline, so the last literal has to end in one. It also writes the text as it
    // stands: a percent sign added to the help would print as itself, where a printf format would
    // read it as a conversion.
    std::fputs(APP_USAGE_TEXT, out);
}

// Takes the stream as an argument like app_print_usage, so the same lines can go to standard
// output or into a file.
void app_print_version(std::FILE *out)
{
    // Both values fill a %s, so they have to be C strings rather than numbers.
    std::fprintf(out, "svplot %s\nVersion date: %s\n", SVPLOT_VERSION, VERSION_DATE);
}
