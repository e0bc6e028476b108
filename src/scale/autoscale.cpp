#include "scale/autoscale.h"

#include "platform/workers.h"

#include <cfloat>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

// Running extremes of one axis; the first value seen sets both ends.
struct extent {
    float high = 0.0f;
    float low = 0.0f;
    bool seen = false;

    void take(float v)
    {
        // A value that is not a number or infinite would leave the panel without
        // a usable scale; such points do not take part in the range.
        if (!std::isfinite(v))
            return;
        if (!seen) {
            high = low = v;
            seen = true;
        } else {
            if (v > high)
                high = v;
            if (v < low)
                low = v;
        }
    }
};

#if defined(__SSE2__)
// Greatest and least of v[0..n) when all are finite (true), by plain
// comparisons; false when a value is not a number or infinite.
bool all_finite_extremes(const float *v, int n, float *high, float *low)
{
    const __m128 minus_inf = _mm_set1_ps(-INFINITY);
    const __m128 inf = _mm_set1_ps(INFINITY);
    __m128 hi0 = minus_inf, hi1 = minus_inf, lo0 = inf, lo1 = inf;
    __m128 unordered = _mm_setzero_ps();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128 a = _mm_loadu_ps(v + i);
        const __m128 b = _mm_loadu_ps(v + i + 4);
        hi0 = _mm_max_ps(hi0, a);
        hi1 = _mm_max_ps(hi1, b);
        lo0 = _mm_min_ps(lo0, a);
        lo1 = _mm_min_ps(lo1, b);
        unordered = _mm_or_ps(unordered, _mm_cmpunord_ps(a, b));
    }
    float lanes[8];
    _mm_storeu_ps(lanes, _mm_max_ps(hi0, hi1));
    _mm_storeu_ps(lanes + 4, _mm_min_ps(lo0, lo1));
    bool ordered = _mm_movemask_ps(unordered) == 0;
    float hi = -INFINITY;
    float lo = INFINITY;
    for (int k = 0; k < 4; ++k) {
        hi = lanes[k] > hi ? lanes[k] : hi;
        lo = lanes[4 + k] < lo ? lanes[4 + k] : lo;
    }
    for (; i < n; ++i) {
        ordered = ordered && v[i] == v[i];
        hi = v[i] > hi ? v[i] : hi;
        lo = v[i] < lo ? v[i] : lo;
    }
    *high = hi;
    *low = lo;
    return ordered && (n == 0 || (std::isfinite(hi) && std::isfinite(lo)));
}
#endif

// Greatest and least finite values of v[0..n): -infinity and +infinity when
// there is none. Which of two equal zeros comes out is not fixed.
void finite_extremes(const float *v, int n, float *high, float *low)
{
#if defined(__SSE2__)
    // Most traces hold only finite values; the others are read again with
    // the values that are not finite left out.
    if (all_finite_extremes(v, n, high, low))
        return;
#endif
    int i = 0;
    float hi = -INFINITY;
    float lo = INFINITY;
#if defined(__SSE2__)
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 inf = _mm_set1_ps(INFINITY);
    const __m128 minus_inf = _mm_set1_ps(-INFINITY);
    __m128 hi0 = minus_inf, hi1 = minus_inf, lo0 = inf, lo1 = inf;
    for (; i + 8 <= n; i += 8) {
        const __m128 a = _mm_loadu_ps(v + i);
        const __m128 b = _mm_loadu_ps(v + i + 4);
        // False for the infinities and for what is not a number.
        const __m128 fa = _mm_cmplt_ps(_mm_and_ps(a, magnitude), inf);
        const __m128 fb = _mm_cmplt_ps(_mm_and_ps(b, magnitude), inf);
        hi0 = _mm_max_ps(hi0, _mm_or_ps(_mm_and_ps(fa, a), _mm_andnot_ps(fa, minus_inf)));
        hi1 = _mm_max_ps(hi1, _mm_or_ps(_mm_and_ps(fb, b), _mm_andnot_ps(fb, minus_inf)));
        lo0 = _mm_min_ps(lo0, _mm_or_ps(_mm_and_ps(fa, a), _mm_andnot_ps(fa, inf)));
        lo1 = _mm_min_ps(lo1, _mm_or_ps(_mm_and_ps(fb, b), _mm_andnot_ps(fb, inf)));
    }
    float lanes[8];
    _mm_storeu_ps(lanes, _mm_max_ps(hi0, hi1));
    _mm_storeu_ps(lanes + 4, _mm_min_ps(lo0, lo1));
    for (int k = 0; k < 4; ++k) {
        hi = lanes[k] > hi ? lanes[k] : hi;
        lo = lanes[4 + k] < lo ? lanes[4 + k] : lo;
    }
#endif
    for (; i < n; ++i) {
        if (std::isfinite(v[i])) {
            hi = v[i] > hi ? v[i] : hi;
            lo = v[i] < lo ? v[i] : lo;
        }
    }
    *high = hi;
    *low = lo;
}

// First zero of v[0..n), with its sign; the caller knows there is one.
float first_zero(const float *v, int n)
{
    for (int i = 0; i < n; ++i)
        if (v[i] == 0.0f)
            return v[i];
    return 0.0f;
}

// The same as take() on v[0], v[1], ... in turn. Once the extremes of the
// block are known, the value that take() keeps is the first one equal to a
// new extreme: that is the extreme itself, as equal floats have equal bits,
// except for a zero, whose sign is that of the first zero of the block.
void take_all(extent *e, const float *v, int n)
{
    int i = 0;
    if (!e->seen) {
        while (i < n && !std::isfinite(v[i]))
            ++i;
        if (i == n)
            return;
        e->take(v[i++]);
    }
    float high = 0.0f;
    float low = 0.0f;
    finite_extremes(v + i, n - i, &high, &low);
    if (high > e->high)
        e->high = high == 0.0f ? first_zero(v + i, n - i) : high;
    if (low < e->low)
        e->low = low == 0.0f ? first_zero(v + i, n - i) : low;
}

// Gives an empty range (high not above low) a width of one unit centred on the
// old high. Values of 2^23 and more can absorb the half unit in single
// precision; they are widened by 32 units in the last place on either side
// instead, so the range stays strictly positive and wide enough for ticks
// that single precision can tell apart.
void widen(float *high, float *low)
{
    if (*high > *low)
        return;
    const float v = *high;
    float lo = static_cast<float>(static_cast<double>(v) - 0.5);
    float hi = static_cast<float>(static_cast<double>(v) + 0.5);
    if (!(hi > lo) && std::isfinite(v)) {
        const double half = std::ldexp(1.0, std::ilogb(v) - FLT_MANT_DIG + 1 + 5);
        lo = static_cast<float>(static_cast<double>(v) - half);
        hi = static_cast<float>(static_cast<double>(v) + half);
        if (std::isinf(hi))
            hi = FLT_MAX;
        if (std::isinf(lo))
            lo = -FLT_MAX;
    }
    *low = lo;
    *high = hi;
}

// Widens empty ranges and stores both into the file's data box.
void store_box(plot_file *file, extent *x, extent *y)
{
    widen(&x->high, &x->low);
    widen(&y->high, &y->low);
    file->data_box.x_high = x->high;
    file->data_box.x_low = x->low;
    file->data_box.y_high = y->high;
    file->data_box.y_low = y->low;
}

} // namespace

// The points visited one at a time, as the ranges are defined; plt_autoscale
// gives the same boxes faster. Kept for comparison in the tests.
void plt_autoscale_reference(plot_file *file, int type, bool all)
{
    extent x;
    extent y;
    const int n_traces = file->traces != nullptr ? file->sv_count : 0;

    if (type == 1 || type == 3) {
        for (int t = 0; t < n_traces; ++t) {
            const sv_trace &trace = file->traces[t];
            for (int i = 0; i < trace.n_points; ++i)
                x.take(trace.x[i]);
        }
    } else {
        x.high = file->data_box.x_high;
        x.low = file->data_box.x_low;
    }

    if (type == 2 || type == 3) {
        for (int t = 0; t < n_traces; ++t) {
            const sv_trace &trace = file->traces[t];
            for (int i = 0; i < trace.n_points; ++i) {
                if (all || (trace.on != 0 && trace.x[i] >= x.low && trace.x[i] <= x.high))
                    y.take(trace.y[i]);
            }
        }
    } else {
        y.high = file->data_box.y_high;
        y.low = file->data_box.y_low;
    }

    store_box(file, &x, &y);
}

namespace
{

// Joins the extent of a later run of values to the extent so far: the same
// as taking the later values one by one, since each side already holds the
// first of equal extremes (and ties keep the earlier).
void join(extent *e, const extent &later)
{
    if (!later.seen)
        return;
    if (!e->seen) {
        *e = later;
        return;
    }
    if (later.high > e->high)
        e->high = later.high;
    if (later.low < e->low)
        e->low = later.low;
}

// The extents of the traces' x or y values, a trace a task on the worker
// threads, joined in the order of the traces.
struct extents_job {
    const plot_file *file;
    std::vector<extent> per_trace;
    bool y;
};

void extent_task(void *arg, int k)
{
    extents_job *job = static_cast<extents_job *>(arg);
    const sv_trace &t = job->file->traces[k];
    take_all(&job->per_trace[static_cast<size_t>(k)], job->y ? t.y : t.x, t.n_points);
}

// Below this many points the threads cost more than they save.
constexpr long long SPLIT_MIN_POINTS = 200000;

void take_traces(extent *e, const plot_file *file, int n_traces, bool y)
{
    long long points = 0;
    for (int t = 0; t < n_traces; ++t)
        points += file->traces[t].n_points;
    if (points < SPLIT_MIN_POINTS || n_traces < 2 || workers_count() < 2) {
        for (int t = 0; t < n_traces; ++t)
            take_all(e, y ? file->traces[t].y : file->traces[t].x, file->traces[t].n_points);
        return;
    }
    extents_job job{file, std::vector<extent>(static_cast<size_t>(n_traces)), y};
    workers_run(n_traces, extent_task, &job);
    for (const extent &t : job.per_trace)
        join(e, t);
}

} // namespace

void plt_autoscale(plot_file *file, int type, bool all)
{
    if (!all) {
        plt_autoscale_reference(file, type, all);
        return;
    }
    extent x;
    extent y;
    const int n_traces = file->traces != nullptr ? file->sv_count : 0;
    if (type == 1 || type == 3) {
        take_traces(&x, file, n_traces, false);
    } else {
        x.high = file->data_box.x_high;
        x.low = file->data_box.x_low;
    }
    if (type == 2 || type == 3) {
        take_traces(&y, file, n_traces, true);
    } else {
        y.high = file->data_box.y_high;
        y.low = file->data_box.y_low;
    }
    store_box(file, &x, &y);
}
