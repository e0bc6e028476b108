// Fixed contents of the two axis descriptors: title and unit table.
#pragma once

#include "io/plot_data.h"

void plt_time_units(axis_units *axis);
void plt_distance_units(axis_units *axis);
