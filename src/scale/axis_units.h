// Fixed contents of the two axis descriptors: title and unit table.
#pragma once

#include "io/plot_data.h"

void plt_time_units(axis_units *axis);
void plt_distance_units(axis_units *axis);

// The y axis of a COMPACT2 or COMPACT3 file, named by the quantity that its
// file name's extension stands for: ".m12 .m21 .m15 .m51 .mp1 .mp2"
// MULTIPATH and ".i12 .ion" IONO DELAY (distances, their units chosen as
// for DISTANCE), ".d12 .iod" IONO RATE (m/min), ".sn1 .s1 ..." SNR (dBHz),
// ".azi" AZIMUTH and ".ele" ELEVATION (deg); any other DISTANCE. A packing
// suffix (".gz", ".zst", ".Z") is passed over.
void plt_quantity_units(axis_units *axis, const char *path);
