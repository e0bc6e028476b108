// The exports of --style report and of --size with an adapter other than
// native: figures made from the view on screen rather than the screen's own
// calls.
#pragma once

#include "app/options.h"
#include "app/picture.h"
#include "gfx/report.h"
#include "platform/picture.h"

#include <string>

// The report figure's style for an export of that format: its size in
// points, margins and texts.
report_style app_report_style(pic_format format, const picture_source &src,
                              const export_options &options, int *px_w, int *px_h);

// Writes the export: with --style report the report figure (gfx/report.h);
// otherwise the screen's picture drawn again at the --size asked for (SVG and
// PDF; a PNG stays the screen's pixels). False with the reason in *error.
bool app_export_figure(pic_format format, const char *path, const picture_source &src,
                       const export_options &options, std::string *error);
