/*
 * Divides out the weight recip each value was added with, then averages: recip 0.25, sum 1.5, fill
 * 2 gives 3.
 */
#include "io/smoothing.h"

void io_close_group(sv_trace *trace, int fill, float recip)
{
    if (fill <= 0 || trace->n_points <= 0)
        return;
    // In double precision, rounded once.
    float &y = trace->y[trace->n_points - 1];
    y = static_cast<float>(static_cast<double>(y) / static_cast<double>(recip) /
                           static_cast<double>(fill));
}
