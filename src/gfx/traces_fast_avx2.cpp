// The vector loop of the fast trace drawing on processors with AVX2, eight
// points at a time. This file alone is compiled with -mavx2 (see the CMake
// lines of the gfx library) and is called only when the processor has AVX2;
// it uses no inline function of another file, so that no AVX2 copy of one
// can stand in for the copy of a file built without it.
#include "gfx/traces_fast.h"

#include <immintrin.h>

namespace
{

// Eight positions in single precision from the map, formed in double as
// fast_fill_points forms them.
inline __m256 positions8(__m256 v, __m256d scale, __m256d offset)
{
    const __m256d lo = _mm256_cvtps_pd(_mm256_castps256_ps128(v));
    const __m256d hi = _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
    const __m128 flo = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(scale, lo), offset));
    const __m128 fhi = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(scale, hi), offset));
    return _mm256_insertf128_ps(_mm256_castps128_ps256(flo), fhi, 1);
}

// The lowest (max false) or highest (max true) of eight rows.
template <bool max> inline int32_t extreme8(__m256i v)
{
    __m256i w = v;
    for (int step = 0; step < 3; ++step) {
        const __m256i other = step == 0   ? _mm256_permute2x128_si256(w, w, 1)
                              : step == 1 ? _mm256_shuffle_epi32(w, _MM_SHUFFLE(1, 0, 3, 2))
                                          : _mm256_shuffle_epi32(w, _MM_SHUFFLE(2, 3, 0, 1));
        w = max ? _mm256_max_epi32(w, other) : _mm256_min_epi32(w, other);
    }
    return _mm256_cvtsi256_si32(w);
}

template <bool with_squares>
void fill(fast_chunk &c, const float *xs, const float *ys, int n, const plot_map &m,
          const fast_limits &lim)
{
    const __m256d a = _mm256_set1_pd(m.a), cc = _mm256_set1_pd(m.c);
    const __m256d e = _mm256_set1_pd(m.e), f = _mm256_set1_pd(m.f);
    const __m256 x_lo = _mm256_set1_ps(lim.x_lo), x_hi = _mm256_set1_ps(lim.x_hi);
    const __m256 y_lo = _mm256_set1_ps(lim.y_lo), y_hi = _mm256_set1_ps(lim.y_hi);
    const __m256 half = _mm256_set1_ps(0.5f), one = _mm256_set1_ps(1.0f);
    const __m256i interior_flags =
        _mm256_set1_epi32(with_squares ? FAST_INSIDE | FAST_FULL : FAST_INSIDE);
    const __m256i zero = _mm256_setzero_si256(), four = _mm256_set1_epi32(4);
    const __m256i before = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6); // each lane's forerunner
    int j = 0;
    c.n_rest = 0;
    for (; j + 8 <= n; j += 8) {
        const __m256 sx = positions8(_mm256_loadu_ps(xs + j), a, cc);
        const __m256 sy = positions8(_mm256_loadu_ps(ys + j), e, f);
        const __m256 interior_x =
            _mm256_and_ps(_mm256_cmp_ps(sx, x_lo, _CMP_GE_OQ), _mm256_cmp_ps(sx, x_hi, _CMP_LE_OQ));
        const __m256 interior_y =
            _mm256_and_ps(_mm256_cmp_ps(sy, y_lo, _CMP_GE_OQ), _mm256_cmp_ps(sy, y_hi, _CMP_LE_OQ));
        __m256 interior = _mm256_and_ps(interior_x, interior_y);
        if constexpr (with_squares) {
            // (s + 1) - s is exact for s >= 2: it is 1 when s + 1 is exact.
            const __m256 dx = _mm256_sub_ps(_mm256_add_ps(sx, one), sx);
            const __m256 dy = _mm256_sub_ps(_mm256_add_ps(sy, one), sy);
            interior = _mm256_and_ps(interior, _mm256_and_ps(_mm256_cmp_ps(dx, one, _CMP_EQ_OQ),
                                                             _mm256_cmp_ps(dy, one, _CMP_EQ_OQ)));
        }
        const __m256i px = _mm256_cvttps_epi32(_mm256_add_ps(sx, half));
        const __m256i py = _mm256_cvttps_epi32(_mm256_add_ps(sy, half));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(c.px + j), px);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(c.py + j), py);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(c.flags + j), interior_flags);
        const int mask = _mm256_movemask_ps(interior);
        const int g = j / FAST_GROUP;
        if (mask != 0xFF) {
            c.group_ok[g] = false;
            for (int k = 0; k < 8; ++k)
                if (!(mask & (1 << k)))
                    c.rest[c.n_rest++] = static_cast<int16_t>(j + k);
            continue;
        }
        // The group: one column.
        const __m256i ok = _mm256_cmpeq_epi32(px, _mm256_permutevar8x32_epi32(px, zero));
        const __m256i step = _mm256_sub_epi32(py, _mm256_permutevar8x32_epi32(py, before));
        c.group_ok[g] = _mm256_movemask_ps(_mm256_castsi256_ps(ok)) == 0xFF;
        const __m256i near = _mm256_cmpgt_epi32(four, _mm256_abs_epi32(step));
        c.group_near[g] = _mm256_movemask_ps(_mm256_castsi256_ps(near)) == 0xFF;
        c.group_repeat[g] =
            (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(step, zero))) & 0xFE) != 0;
        c.group_lo[g] = extreme8<false>(py);
        c.group_hi[g] = extreme8<true>(py);
    }
    c.grouped = j;
}

} // namespace

bool fast_rows_avx2(const float *ys, int n, double e, double f, int32_t *rows)
{
    const __m256d ee = _mm256_set1_pd(e), ff = _mm256_set1_pd(f);
    const __m256 one = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f);
    __m256 exact = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    for (int j = 0; j < n; j += 8) {
        const __m256 sy = positions8(_mm256_loadu_ps(ys + j), ee, ff);
        const __m256 dy = _mm256_sub_ps(_mm256_add_ps(sy, one), sy);
        exact = _mm256_and_ps(exact, _mm256_cmp_ps(dy, one, _CMP_EQ_OQ));
        if (rows != nullptr)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(rows + j),
                                _mm256_cvttps_epi32(_mm256_add_ps(sy, half)));
    }
    return _mm256_movemask_ps(exact) == 0xFF;
}

void fast_fill_avx2(fast_chunk &c, const float *xs, const float *ys, int n, const plot_map &m,
                    const fast_limits &lim, bool with_squares)
{
    if (with_squares)
        fill<true>(c, xs, ys, n, m, lim);
    else
        fill<false>(c, xs, ys, n, m, lim);
}
