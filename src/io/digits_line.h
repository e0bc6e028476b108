// The tokens of a digits-only value line (only blanks, digits, '-' and '.'),
// converted in order. The tokens are walked one after the other, and the
// commonest ones are converted two at a time: their digits are gathered one
// token at a time, then combined, scaled and rounded for both at once in
// the lanes of one vector, which halves the work of those steps.
#pragma once

#include "io/decimal.h"
#include "io/line_io.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Value of a token of a digits-only line that io_decimal_digits does not
// convert (a longer token, or one of another form), read as the general
// reading reads it.
float io_digits_token_long(const char *token);

// The first character at or after t that is no blank, sixteen at a time; the
// text must end with a character that is no blank and be readable 16 bytes
// past it.
[[gnu::always_inline]] inline const char *io_skip_blanks_fast(const char *t)
{
#if defined(__SSE2__)
    for (;; t += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t));
        const unsigned other =
            ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')))) &
            0xffff;
        if (other != 0)
            return t + __builtin_ctz(other);
    }
#else
    return io_skip_blanks(t);
#endif
}

// The token after one that ends at t: mostly one blank stands between them.
[[gnu::always_inline]] inline const char *io_digits_after(const char *t)
{
    if (*t == ' ') {
        ++t;
        if (*t == ' ')
            t = io_skip_blanks_fast(t);
    }
    return t;
}

// The value of the token at *at (0 at the line's end), and *at moved to the
// next token (or the line's end).
[[gnu::always_inline]] inline float io_digits_next(const char **at)
{
    const char *t = *at;
    float value = 0.0f;
    const int length = io_decimal_digits(t, &value);
    if (length != 0) {
        t += length;
    } else {
        value = io_digits_token_long(t);
        while (*t != ' ' && *t != '\0')
            ++t;
    }
    *at = io_digits_after(t);
    return value;
}

// The value of the token at t, ended by a blank or the line's end within
// sixteen bytes, whose digits io_digits_gather does not take, as
// io_digits_next gives it.
[[gnu::always_inline]] inline float io_digits_other(const char *t)
{
    float value = 0.0f;
    if (io_decimal_digits_wide(t, &value) == 0)
        value = io_digits_token_long(t);
    return value;
}

#if defined(__SSE2__)
// Two 64-bit words, each from its own address, as the lanes of a vector.
[[gnu::always_inline]] inline __m128i io_two_words(const void *low, const void *high)
{
    const __m128d v = _mm_loadl_pd(_mm_setzero_pd(), static_cast<const double *>(low));
    return _mm_castpd_si128(_mm_loadh_pd(v, static_cast<const double *>(high)));
}

// The two tokens of lengths l0 and l1 at t0 and t1, of shapes s0 and s1:
// their digits gathered as io_digits_gather gathers them, one token a lane,
// and then combined, scaled and rounded as io_decimal_digits does, into v0
// and v1. Bit 0 of the result is set when io_digits_gather does not take
// the first token (v0 is then no value of it), bit 1 for the second.
[[gnu::always_inline]] inline unsigned io_digits_pair_gathered(const char *t0, unsigned l0,
                                                               unsigned s0, const char *t1,
                                                               unsigned l1, unsigned s1, float *v0,
                                                               float *v1)
{
    const io_digits_shapes &table = io_digits_shape_table;
    const __m128i w = io_two_words(t0 + l0 - 8, t1 + l1 - 8);
    const __m128i kept = io_two_words(&table.kept[s0], &table.kept[s1]);
    const __m128i shifted = _mm_slli_epi64(w, 8);
    __m128i u =
        _mm_and_si128(_mm_xor_si128(_mm_and_si128(_mm_xor_si128(w, shifted), kept), shifted),
                      io_two_words(&table.digits[s0], &table.digits[s1]));
    const unsigned bad = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_add_epi8(u, io_two_words(&table.check[s0], &table.check[s1]))));
    // Pairs: in each 16-bit lane ten times its first (lower) digit plus the
    // second, as io_digits_combine8 forms them. The factor is kept in a
    // register: the compiler would otherwise multiply by shifts and adds.
    __m128i pair_factor = _mm_set1_epi16(10 * 256 + 1);
    __asm__("" : "+x"(pair_factor));
    u = _mm_srli_epi16(_mm_mullo_epi16(u, pair_factor), 8);
    // Fours, then eights: the lower part is the leading one.
    u = _mm_madd_epi16(u, _mm_set1_epi32((1 << 16) | 100));
    u = _mm_add_epi64(_mm_mul_epu32(u, _mm_set1_epi32(10000)), _mm_srli_epi64(u, 32));
    // Both numbers are below 10^8: their low halves side by side.
    const __m128d m = _mm_cvtepi32_pd(_mm_shuffle_epi32(u, _MM_SHUFFLE(3, 1, 2, 0)));
    const __m128d scale = _mm_loadh_pd(_mm_load_sd(&table.scale[s0]), &table.scale[s1]);
    const __m128 v = _mm_cvtpd_ps(_mm_mul_pd(m, scale));
    *v0 = _mm_cvtss_f32(v);
    *v1 = _mm_cvtss_f32(_mm_shuffle_ps(v, v, 1));
    return ((bad & 0xff) != 0 ? 1u : 0u) | ((bad >> 8) != 0 ? 2u : 0u);
}

// As io_digits_pair_gathered; a token that io_digits_gather does not take
// is converted as io_digits_next converts it.
[[gnu::always_inline]] inline void io_digits_pair(const char *t0, unsigned l0, unsigned s0,
                                                  const char *t1, unsigned l1, unsigned s1,
                                                  float *v0, float *v1)
{
    const unsigned bad = io_digits_pair_gathered(t0, l0, s0, t1, l1, s1, v0, v1);
    if ((bad & 1u) != 0)
        *v0 = io_digits_other(t0);
    if ((bad & 2u) != 0)
        *v1 = io_digits_other(t1);
}
#endif

// The values of the first count tokens of a digits-only line, handed in
// order to put(j, value); a token the line lacks is read at the line's end,
// where it is empty and gives 0. The line must be readable IO_READ_PAD bytes
// past its end and IO_READ_PAD_BEFORE before its start.
template <class Put>
[[gnu::always_inline]] inline void io_digits_line(const char *line, int count, Put put)
{
    const char *at = line[0] == ' ' ? io_skip_blanks_fast(line) : line;
    int j = 0;
#if defined(__SSE2__)
    for (; j + 1 < count; j += 2) {
        // Both tokens end within sixteen bytes (at a blank or at the line's
        // end): each then ends where its length says, whatever its form.
        const char *t0 = at;
        unsigned s0 = 0, s1 = 0;
        const unsigned l0 = io_digits_shape(t0, &s0);
        if (l0 == 0)
            break;
        const char *t1 = io_digits_after(t0 + l0);
        const unsigned l1 = io_digits_shape(t1, &s1);
        if (l1 == 0)
            break;
        at = io_digits_after(t1 + l1);
        float v0 = 0.0f, v1 = 0.0f;
        io_digits_pair(t0, l0, s0, t1, l1, s1, &v0, &v1);
        put(j, v0);
        put(j + 1, v1);
    }
#endif
    for (; j < count; ++j)
        put(j, io_digits_next(&at));
}
