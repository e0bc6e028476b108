// Decimal conversion of the number part of a value token.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Bytes that may be read past the end of a text by io_decimal_digits: the
// buffers that hold value lines are this much longer than their texts.
constexpr int IO_READ_PAD = 32;

// Reads the longest decimal number at the start of text[0..n): an optional
// sign, digits with an optional decimal point (at least one digit), and an
// optional exponent ('e' or 'E', an optional sign, digits). The value is the
// nearest double, rounded once more to single precision, as strtod followed
// by a conversion to float gives it; 0 when no number can be read there.
// Overflow gives an infinity of the number's sign. *used (when given) gets
// the number of characters read, 0 when none. text may be shorter than n
// when it ends with a NUL: reading stops there.
float io_decimal_value(const char *text, int n, int *used = nullptr);

// The commonest numbers at once: an optional '-', then at most 19 digits
// with an optional decimal point and at most 10 decimals, not followed by an
// exponent. Gives the same value as io_decimal_value and returns the number of
// characters read, or 0 when the number is not of that form. Reading stops
// at end or at the first character that cannot continue the number.
inline int io_decimal_fast(const char *text, const char *end, float *value)
{
    const char *p = text;
    const bool negative = p < end && *p == '-';
    p += negative;
    const char *first = p;
    uint64_t mantissa = 0;
    while (p < end && static_cast<unsigned char>(*p - '0') < 10)
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
    long digits = p - first;
    long decimals = 0;
    if (p < end && *p == '.') {
        const char *point = ++p;
        while (p < end && static_cast<unsigned char>(*p - '0') < 10)
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
        decimals = p - point;
        digits += decimals;
    }
    if (digits == 0 || digits > 19 || decimals > 10 || (p < end && (*p == 'e' || *p == 'E')))
        return 0;
    static constexpr float float_powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                             1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    static constexpr double double_powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5,
                                               1e6, 1e7, 1e8, 1e9, 1e10};
    float v;
    if (mantissa < (uint64_t{1} << 24)) {
        // Both operands exact in single precision: one float division rounds
        // as the double division followed by the rounding to float does.
        v = static_cast<float>(mantissa) / float_powers[decimals];
    } else if (mantissa <= (uint64_t{1} << 53)) {
        v = static_cast<float>(static_cast<double>(mantissa) / double_powers[decimals]);
    } else {
        return 0;
    }
    *value = negative ? -v : v;
    return static_cast<int>(p - text);
}

// Value of the first k decimal digits (1 to 8) held in the bytes of u, the
// first digit in the lowest byte: the digits are combined pairwise, without
// a loop.
inline uint64_t io_digits_combine(uint64_t u, int k)
{
    u &= 0x0F0F0F0F0F0F0F0FULL;
    u <<= (8 - k) * 8; // leading zeros in place of the bytes after the digits
    u = u * 10 + (u >> 8);
    u = (((u & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
         (((u >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
        32;
    return u;
}

// Value of k decimal digits (0 to 8) at q; reads the eight bytes from q.
inline uint64_t io_digits_value(const char *q, int k)
{
    if (k == 0)
        return 0;
    uint64_t u;
    std::memcpy(&u, q, sizeof u);
    return io_digits_combine(u, k);
}

// io_decimal_digits for tokens of up to 8 digits on either side of the point
// (and no more than 15 characters).
int io_decimal_digits_wide(const char *text, float *value);

// Bytes that may be read before the start of a text by io_decimal_digits: the
// buffers that hold value lines begin this much earlier.
constexpr int IO_READ_PAD_BEFORE = 16;

// How digits tokens of each shape are converted, by sign, length and position
// of the point (the length when there is none): the bytes of the token's
// last eight that stay in place (the decimals; the others move up one byte
// over the point), the bytes that then hold the digits, as digit values (0:
// no fast conversion), what added to the digits sets the top bit of a byte
// that holds no digit value (every top bit for a shape without fast
// conversion), and the nearest double of +-10^-decimals.
struct io_digits_shapes {
    static constexpr int SIZE = 2 * 16 * 16;
    static constexpr uint64_t NO_DIGIT = 0x7676767676767676ULL; // a low four bits above 9
    static constexpr uint64_t TOP_BITS = 0x8080808080808080ULL;
    uint64_t kept[SIZE];
    uint64_t digits[SIZE];
    uint64_t check[SIZE];
    double scale[SIZE];
    static constexpr int index(int negative, int length, int point)
    {
        return (negative << 8) | (length << 4) | point;
    }
    constexpr io_digits_shapes() : kept{}, digits{}, check{}, scale{}
    {
        for (int i = 0; i < SIZE; ++i)
            check[i] = TOP_BITS;
        constexpr double reciprocals[9] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8};
        for (int negative = 0; negative < 2; ++negative) {
            for (int length = 1; length < 16; ++length) {
                for (int point = negative; point <= length; ++point) {
                    const int has_point = point < length;
                    const int span = length - negative; // digits and point
                    const int n = span - has_point;
                    const int decimals = has_point ? length - point - 1 : 0;
                    if (span > 8 || n == 0)
                        continue;
                    const int i = index(negative, length, point);
                    const int stay = has_point ? decimals : 8;
                    kept[i] = stay == 0 ? 0 : ~uint64_t{0} << (64 - 8 * stay);
                    digits[i] = (~uint64_t{0} << (64 - 8 * n)) & 0x0F0F0F0F0F0F0F0FULL;
                    check[i] = NO_DIGIT;
                    scale[i] = negative ? -reciprocals[decimals] : reciprocals[decimals];
                }
            }
        }
    }
};
inline constexpr io_digits_shapes io_digits_shape_table{};

// The parts of io_decimal_digits, for callers that convert several tokens
// at once.
//
// The token's length (0 when none ends within sixteen bytes) and its shape,
// the index of its row of io_digits_shape_table. Reads 16 bytes from text.
[[gnu::always_inline]] inline unsigned io_digits_shape(const char *text, unsigned *shape)
{
#if defined(__SSE2__)
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text));
    __m128i below = _mm_set1_epi8('-');
    // Kept as it is: the compiler would otherwise turn the comparison into
    // two, the other way round.
    __asm__("" : "+x"(below));
    const unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(below, c)));
    if (ends == 0)
        return 0;
    const unsigned dots =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8('.'))));
    const unsigned length = static_cast<unsigned>(__builtin_ctz(ends));
    const unsigned point =
        static_cast<unsigned>(__builtin_ctz(dots | ends)); // the length without a point
    const unsigned negative = text[0] == '-';
    *shape = (negative << 8) | (length << 4) | point; // io_digits_shapes::index
    return length;
#else
    (void)text;
    (void)shape;
    return 0;
#endif
}

// The digits of a token of length characters and shape, one digit value a
// byte, the last digit in the top byte and zeros before the first; false
// when the shape has no fast conversion or a '-' or a second point stands
// among the digits. Reads 8 bytes before the token's end.
[[gnu::always_inline]] inline bool io_digits_gather(const char *text, unsigned length,
                                                    unsigned shape, uint64_t *digits)
{
    // The last eight bytes of the token, so that its last digit is the top
    // byte; the digits before the point move up one byte over it, and the
    // bytes before the first digit are cleared.
    uint64_t w;
    std::memcpy(&w, text + length - 8, sizeof w);
    const uint64_t kept = io_digits_shape_table.kept[shape];
    const uint64_t u = ((w & kept) | ((w << 8) & ~kept)) & io_digits_shape_table.digits[shape];
    // A shape without fast conversion, or a '-' or a second point among the
    // digits (their low four bits are above 9).
    *digits = u;
    return ((u + io_digits_shape_table.check[shape]) & io_digits_shapes::TOP_BITS) == 0;
}

// The number that the eight digit bytes of u (as io_digits_gather gives
// them) stand for: pairs, fours, then all eight digits combined.
[[gnu::always_inline]] inline uint64_t io_digits_combine8(uint64_t u)
{
    u = ((u * (10 * 256 + 1)) >> 8) & 0x00FF00FF00FF00FFULL;
    u = ((u * (100 * 65536 + 1)) >> 16) & 0x0000FFFF0000FFFFULL;
    return (u * (10000 * (uint64_t{1} << 32) + 1)) >> 32;
}

// The value of a token of the given shape whose digits make the number m.
// m is below 10^8, so exact as a double. Its product with the nearest
// double of the power's reciprocal lies within two units in the last place
// of the nearest double of the quotient (what a full conversion gives), so
// both round to the same float unless a tie of two floats lies that close.
// Without a point the product is exact; with one there are at most seven
// digits, and no such quotient comes within 600 units of a tie (checked for
// every mantissa and number of decimals).
[[gnu::always_inline]] inline float io_digits_scaled(uint64_t m, unsigned shape)
{
    return static_cast<float>(static_cast<double>(static_cast<int64_t>(m)) *
                              io_digits_shape_table.scale[shape]);
}

// A token of a value line that holds only digits, '-' and '.', at most 15
// characters long and ended by a byte below '-' (a blank, a line feed or a
// NUL), of the form [-]digits[.digits] with at most 8 digits on either side
// of the point: its value as io_decimal_value gives it, and its length. 0 for
// any other token. Reads 32 bytes from text and 8 before it, so the buffer
// must reach IO_READ_PAD bytes past its text and IO_READ_PAD_BEFORE before.
// Unlike a character loop, the work does not depend on the token's length or
// sign, so tokens of varying lengths and signs cost no mispredicted branches.
[[gnu::always_inline]] inline int io_decimal_digits(const char *text, float *value)
{
    unsigned shape = 0;
    const unsigned length = io_digits_shape(text, &shape);
    if (length == 0)
        return 0;
    uint64_t u = 0;
    if (!io_digits_gather(text, length, shape, &u)) {
        float wide = 0.0f;
        const int n = io_decimal_digits_wide(text, &wide);
        *value = wide;
        return n;
    }
    *value = io_digits_scaled(io_digits_combine8(u), shape);
    return static_cast<int>(length);
}
