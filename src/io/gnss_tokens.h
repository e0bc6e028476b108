// The value tokens of COMPACT2 and COMPACT3 value lines, as both of their
// readings take them: the full reading (gnss_reader.cpp) and the
// values-only reading of geometry files (geometry_table.cpp), so that the
// two give the same value, the same missing values and the same bad tokens.
#pragma once

#include "io/decimal.h"
#include "io/gnss_records.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gnss
{

inline bool number_char(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '*';
}

// A value token cut into its leading marks [tok, lead), number part
// [lead, tail) and trailing marks [tail, end). A '*' in it, or no number part
// at all, makes it a missing value. A bad one is no finite number: the words
// nan, inf and infinity (any case, a sign allowed), or a number past single
// precision (1e39); it gives neither a point nor marks.
struct token {
    const char *lead;
    const char *tail;
    bool missing;
    float value;
    bool bad = false;
};

inline bool word_is(const char *p, const char *end, const char *word)
{
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(end - p) != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if ((p[i] | 0x20) != word[i])
            return false;
    return true;
}

inline bool not_finite_word(const char *tok, const char *end)
{
    if (tok < end && (*tok == '-' || *tok == '+'))
        ++tok;
    return word_is(tok, end, "nan") || word_is(tok, end, "inf") || word_is(tok, end, "infinity");
}

// The token [tok, end) cut and read; Fast tries the quick conversion first,
// which gives the same value where it gives one.
template <bool Fast> token read_token(const char *tok, const char *end)
{
    token t{tok, end, false, 0.0f};
    if (not_finite_word(tok, end)) {
        t.bad = true;
        return t;
    }
    while (t.lead < end && !number_char(*t.lead))
        ++t.lead;
    while (t.tail > t.lead && !number_char(t.tail[-1]))
        --t.tail;
    const int n = static_cast<int>(t.tail - t.lead);
    if (n == 0 || std::memchr(t.lead, '*', static_cast<size_t>(n)) != nullptr) {
        t.missing = true;
        return t;
    }
    if (!Fast || io_decimal_fast(t.lead, t.tail, &t.value) == 0)
        t.value = io_decimal_value(t.lead, n);
    t.bad = !std::isfinite(t.value);
    return t;
}

// The length of the plain number at tok, and its value; 0 when it is none.
// Columns of values differ in their digits before the point and in their
// signs from token to token, so a loop over the characters ends on a
// mispredicted branch for most of them; io_decimal_digits reads a token of
// up to 15 characters without one. It reads 32 bytes from tok and 8 before
// it: this is done only while the line holds the 32 bytes, and a value line
// never stands within 8 bytes of the text's start (the first line and the
// record line come before it). Other tokens, among them the last few of a
// line, take the character loop.
inline int plain_number(const char *tok, const char *end, float *value)
{
#if defined(__SSE2__)
    if (end - tok >= IO_READ_PAD) {
        // io_decimal_digits takes a mark character for a digit (it only looks
        // at the low four bits), so a token with any character other than a
        // digit, '-' or '.' before its end is left to the loop, which reads
        // the marks.
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(tok));
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)),
                                            _mm_cmplt_epi8(c, _mm_set1_epi8('9' + 1)));
        const __m128i sign_or_point = _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('-')),
                                                   _mm_cmpeq_epi8(c, _mm_set1_epi8('.')));
        const unsigned other =
            ~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digit, sign_or_point)));
        float v = 0.0f;
        const int n = io_decimal_digits(tok, &v);
        if (n > 0 && n <= 16 && (other & ((1u << n) - 1u)) == 0) {
            *value = v;
            return n;
        }
    }
#endif
    return io_decimal_fast(tok, end, value);
}

// The end of the token at p.
inline const char *token_end(const char *p, const char *end)
{
    while (p < end && !is_blank(*p))
        ++p;
    return p;
}

#if defined(__SSE2__)
// Of 16 bytes at p: the bits of those that are spaces, and of those that
// are spaces, digits, '-' or '.'.
[[gnu::always_inline]] inline void plain_bytes(const char *p, uint32_t *spaces, uint32_t *plain)
{
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // From '-' up: '-' 0, '.' 1, '/' 2, the digits 3 to 12.
    const __m128i from = _mm_sub_epi8(c, _mm_set1_epi8('-'));
    const __m128i number =
        _mm_andnot_si128(_mm_cmpeq_epi8(from, _mm_set1_epi8(2)),
                         _mm_cmpeq_epi8(_mm_min_epu8(from, _mm_set1_epi8(12)), from));
    const __m128i space = _mm_cmpeq_epi8(c, _mm_set1_epi8(' '));
    *spaces = static_cast<uint32_t>(_mm_movemask_epi8(space));
    *plain = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(number, space)));
}
#endif

// Where the tokens of the line [line, end) begin, when it holds only
// spaces, digits, '-' and '.' (then no token of it has marks, a '*' or a
// word, and its blanks are spaces): the first `wanted` of them as offsets
// from line into starts, and how many there are (up to wanted); -1 for any
// other line. The line is taken 32 bytes at a time, as bit masks: a token
// begins at a byte that is no space after one that is, and each beginning
// is found by counting zero bits, so that no token waits for the one
// before it to be read. Reads up to 31 bytes past the end.
inline int plain_starts(const char *line, const char *end, int wanted, int32_t *starts)
{
#if defined(__SSE2__)
    const size_t length = static_cast<size_t>(end - line);
    int found = 0;
    uint32_t carry = 0; // 1: the byte before the block is no space
    for (size_t at = 0; at < length; at += 32) {
        uint32_t spaces0 = 0, plain0 = 0, spaces1 = 0, plain1 = 0;
        plain_bytes(line + at, &spaces0, &plain0);
        plain_bytes(line + at + 16, &spaces1, &plain1);
        const uint32_t inside =
            length - at < 32 ? (uint32_t{1} << (length - at)) - 1u : ~uint32_t{0};
        if ((~(plain0 | plain1 << 16) & inside) != 0)
            return -1;
        const uint32_t word = ~(spaces0 | spaces1 << 16) & inside;
        uint32_t first = word & ~((word << 1) | carry);
        carry = word >> 31;
        for (; first != 0 && found < wanted; first &= first - 1u)
            starts[found++] = static_cast<int32_t>(at) + __builtin_ctz(first);
    }
    return found;
#else
    (void)line;
    (void)end;
    (void)wanted;
    (void)starts;
    return -1;
#endif
}

} // namespace gnss
