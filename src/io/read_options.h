// What a COMPACT file is read with: the smoothing and decimation counts as the
// options set them (a count below 1 reads as 1; the smoothing count is also
// kept in the file's smooth_count as given).
#pragma once

#include <cstdint>

struct read_options {
    int32_t smooth_n = 1;   // average every smooth_n consecutive values of an SV
    int32_t decimate_n = 1; // use only every decimate_n-th data record
};
