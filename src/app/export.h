// Pictures of the screen in files: --png, --svg and --pdf write the first
// picture, key E the current one under the next free svplot-NNN names.
#pragma once

#include "app/picture.h"
#include "platform/picture.h"

#include <string>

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
bool app_export(pic_format format, const char *path, const picture_source &src);

// Every picture that files asks for, PNG first.
void app_export_files(const export_files &files, const picture_source &src);

// The first number NNN from 000 up for which neither svplot-NNN.png nor
// svplot-NNN.pdf is in the current folder.
int app_next_export_number();

// Key E: the screen as svplot-NNN.png and svplot-NNN.pdf, announced on
// standard output with the names of the files written.
void app_export_numbered(const picture_source &src);
