// Traces of one panel and the event marks of all panels.
#pragma once

#include "io/plot_data.h"

void plt_traces(const plot_file *file);
// The same picture and pen, drawn point by point through the primitives: the
// reference that the quicker plt_traces is checked against.
void plt_traces_plain(const plot_file *file);
void plt_marks(plot_list list);
