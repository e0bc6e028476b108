// Pictures of the screen in files: --png, --svg and --pdf write the first
// picture, key E the current one under the next free svplot-NNN names.
#pragma once

#include "gfx/style.h"
#include "io/plot_data.h"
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
// pixels; an SVG or PDF holds the picture drawn again, with the same
// drawing calls and style, on a vector sink, in the screen's colours but
// for its background (white) and foreground (black). A failure is reported
// on standard error in one line; the run goes on. True when written.
bool app_export(pic_format format, const char *path, const draw_style &style, plot_list list);

// Every picture that files asks for, PNG first.
void app_export_files(const export_files &files, const draw_style &style, plot_list list);

// The first number NNN from 000 up for which neither svplot-NNN.png nor
// svplot-NNN.pdf is in the current folder.
int app_next_export_number();

// Key E: the screen as svplot-NNN.png and svplot-NNN.pdf, announced on
// standard output with the names of the files written. The number is taken
// with exclusive creation of both names, so that two runs never share one.
void app_export_numbered(const draw_style &style, plot_list list);

// Drops each picture of files that would write over a file of the run: an
// input file, morlen.ps, or the picture of an option before it. One line on
// standard error names it, before anything is written.
void app_refuse_own_files(export_files *files, const std::vector<const char *> &inputs);
