#include "io/value_range.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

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

} // namespace

void value_range::take(float v)
{
    // A value that is not a number or infinite would leave a panel without a
    // usable scale; such values take no part in the range.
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

// Once the extremes of the block are known, the value that take() keeps is
// the first one equal to a new extreme: that is the extreme itself, as equal
// floats have equal bits, except for a zero, whose sign is that of the
// first zero of the block.
void io_range_take_all(value_range *e, const float *v, int n)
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

// Each side already holds the first of equal extremes, and ties keep the
// earlier.
void io_range_join(value_range *e, const value_range &later)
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
