// Loading the data files named on the command line.
#pragma once

#include "app/options.h"
#include "app/settings.h"
#include "io/plot_data.h"

#include <cstdio>
#include <vector>

struct text_feed;

// Reads one open file into the zero-filled record and prepares it for display,
// with the gaps, labels and time base of the view options and the smoothing,
// decimation and autoscale of the settings. Returns 1 on success, -1 when
// the reader rejected the file. With a feed, the stream's text is still
// being decompressed and every read waits for its bytes.
int io_load_plot(const char *path, FILE *stream, plot_file *file,
                 const view_options &view = view_options{},
                 const app_settings &settings = app_settings{}, text_feed *feed = nullptr);

// One data file of the file pass, named by arg: opened, announced and read,
// and what that says goes to the standard streams (or to the thread's log).
// Null when it could not be opened or read. Overlapped, a compressed file is
// read while a thread of its own decompresses it, and says what it would
// have said decompressed first (overlapped false, the reference).
plot_file *app_load_file(const char *arg, const view_options &view, const app_settings &settings,
                         long long input_limit, bool overlapped);

// The file pass: every argument that is neither an option nor an option's
// value is loaded and appended to list. With no file loaded, prints "No files
// to plot" and the version line and exits with status -1. Applies -YTOGETHER
// and, with a time axis, gives panels of one start and interval one time range.
// A file holds at most input_limit bytes of text (negative: the run's limit,
// platform_input_limit, read here).
void app_load_files(int argc, char **argv, plot_list *list,
                    const view_options &view = view_options{},
                    const app_settings &settings = app_settings{}, long long input_limit = -1);

// The arguments that name files: neither an option nor an option's value.
std::vector<const char *> app_file_args(int argc, char **argv);
