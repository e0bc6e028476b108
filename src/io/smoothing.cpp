#include "io/smoothing.h"

bool io_record_used(int *decim_count, int every, int rec_count)
{
    if (*decim_count >= every) {
        *decim_count = 1;
        return rec_count > 0;
    }
    ++*decim_count;
    return false;
}

io_group_step io_group_value(int *group_fill, float *last_epoch, int n, float epoch,
                             int *closed_fill)
{
    io_group_step step;
    *closed_fill = 0;
    if (*group_fill == 0) {
        step = IO_GROUP_NEW;
        *group_fill = 1 >= n ? 0 : 1;
    } else if (static_cast<double>(epoch) != static_cast<double>(*last_epoch) + 1.0) {
        // The SV had no used value on the epoch before: its run ends here.
        step = IO_GROUP_ALONE;
        *closed_fill = *group_fill;
        *group_fill = 0;
    } else {
        step = IO_GROUP_JOIN;
        ++*group_fill;
        if (*group_fill >= n)
            *group_fill = 0;
    }
    *last_epoch = epoch;
    return step;
}

bool io_count_step(int *group_fill, float *last_epoch, int n, float epoch)
{
    int closed = 0;
    return io_group_value(group_fill, last_epoch, n, epoch, &closed) != IO_GROUP_JOIN;
}

int io_store_step(sv_trace *trace, int capacity, int *group_fill, float *last_epoch, int n,
                  float recip, float epoch, float *weight)
{
    int closed = 0;
    const io_group_step step = io_group_value(group_fill, last_epoch, n, epoch, &closed);
    *weight = recip;
    if (step == IO_GROUP_JOIN)
        return trace->n_points > 0 ? trace->n_points - 1 : -1;
    if (step == IO_GROUP_ALONE) {
        io_close_group(trace, closed, recip);
        *weight = 1.0f;
    }
    if (trace->n_points >= capacity)
        return -1;
    const int p = trace->n_points++;
    trace->x[p] = epoch;
    trace->y[p] = 0.0f;
    return p;
}

void io_add_value(sv_trace *trace, int point, float value, float weight)
{
    const float product = value * weight;
    trace->y[point] = trace->y[point] + product;
}

void io_close_group(sv_trace *trace, int fill, float recip)
{
    if (fill <= 0 || trace->n_points <= 0)
        return;
    float &y = trace->y[trace->n_points - 1];
    y = static_cast<float>(static_cast<double>(y) / static_cast<double>(recip) /
                           static_cast<double>(fill));
}
