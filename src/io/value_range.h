// The range of a run of values as they are taken one by one in order: the
// first finite value sets both ends, a greater or a lesser one moves an end,
// and values that are not finite take no part. A loaded trace may carry the
// ranges of its values (taken while its pieces were stored, in parallel), so
// that the autoscale need not visit its points again.
#pragma once

struct value_range {
    float high = 0.0f;
    float low = 0.0f;
    bool seen = false;

    void take(float v);
};

// Takes v[0..n) in turn, as take() on each would, a block at a time.
void io_range_take_all(value_range *range, const float *v, int n);
// Joins the range of a later run of values to the range so far: the same as
// taking the later values one by one.
void io_range_join(value_range *range, const value_range &later);
