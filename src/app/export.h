// Pictures of the screen in files: --png, --svg and --pdf write the first
// picture (or the view after --keys), key E the current one under the next
// free svplot-NNN names (or BASE-NNN with --export-name). With --style
// report they hold a figure for print made from the same view instead
// (app/report.h).
#pragma once

#include "app/options.h"
#include "app/picture.h"
#include "platform/picture.h"

#include <string>
#include <vector>

// The files the options ask for; null for a picture not asked for.
struct export_files {
    const char *png;
    const char *svg;
    const char *pdf;
};

// Writes the screen as it is now to one file. The PNG holds the screen's
// pixels; an SVG or PDF holds the calls the screen was given made again on a
// vector sink (app_replay_picture), in the screen's colours but for its
// background (white) and foreground (black). A failure is reported on
// standard error in one line; the run goes on. True when written.
bool app_export(pic_format format, const char *path, const picture_source &src,
                const export_options &options = export_options{});

// Every picture that files asks for, PNG first.
void app_export_files(const export_files &files, const picture_source &src,
                      const export_options &options = export_options{});

// The first number NNN from 000 up for which none of BASE-NNN.png,
// BASE-NNN.svg and BASE-NNN.pdf is in the current folder (BASE svplot when
// null).
int app_next_export_number(const char *base = nullptr);

// Key E: the screen as BASE-NNN.png, BASE-NNN.svg and BASE-NNN.pdf,
// announced on standard output with the names of the files written. The
// number is taken with exclusive creation of the three names, so that two
// runs never share one.
void app_export_numbered(const picture_source &src,
                         const export_options &options = export_options{});

// Drops each picture of files that would write over a file of the run: an
// input file, morlen.ps, or the picture of an option before it. One line on
// standard error names it, before anything is written.
void app_refuse_own_files(export_files *files, const std::vector<const char *> &inputs);
