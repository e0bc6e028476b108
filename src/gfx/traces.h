// Traces of one panel and the event marks of all panels.
#pragma once

#include "io/plot_data.h"

void plt_traces(const plot_file *file);
void plt_marks(plot_list list);
