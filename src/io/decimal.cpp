#include "io/decimal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

// Powers of ten that a double holds exactly.
constexpr double exact_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

float io_decimal_value(const char *text, int n, int *used)
{
    int i = 0;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';

    // Mantissa: up to 19 significant digits gathered exactly.
    uint64_t mantissa = 0;
    int significant = 0; // digits gathered, leading zeros left out
    int scale = 0;       // power of ten that the gathered digits lack
    bool any_digit = false;
    bool dropped = false; // a nonzero digit did not fit the mantissa
    for (; i < n && is_digit(text[i]); ++i) {
        any_digit = true;
        if (significant < 19) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(text[i] - '0');
            significant += mantissa != 0;
        } else {
            ++scale;
            dropped |= text[i] != '0';
        }
    }
    if (i < n && text[i] == '.') {
        ++i;
        for (; i < n && is_digit(text[i]); ++i) {
            any_digit = true;
            if (significant < 19) {
                mantissa = mantissa * 10 + static_cast<uint64_t>(text[i] - '0');
                significant += mantissa != 0;
                --scale;
            } else {
                dropped |= text[i] != '0';
            }
        }
    }
    if (!any_digit) {
        if (used != nullptr)
            *used = 0;
        return 0.0f;
    }

    int exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        int j = i + 1;
        bool exp_negative = false;
        if (j < n && (text[j] == '-' || text[j] == '+'))
            exp_negative = text[j++] == '-';
        if (j < n && is_digit(text[j])) {
            for (; j < n && is_digit(text[j]); ++j)
                if (exponent < 100000)
                    exponent = exponent * 10 + (text[j] - '0');
            if (exp_negative)
                exponent = -exponent;
            i = j;
        }
    }

    if (used != nullptr)
        *used = i;
    const int power = scale + exponent;
    if (!dropped && mantissa <= (uint64_t{1} << 53) && power >= -22 && power <= 22) {
        // Both operands exact: one correctly rounded operation gives the
        // nearest double, as a full conversion would.
        double value = static_cast<double>(mantissa);
        value = power < 0 ? value / exact_powers[-power] : value * exact_powers[power];
        return static_cast<float>(negative ? -value : value);
    }
    if (mantissa == 0 && !dropped)
        return negative ? -0.0f : 0.0f;

    // Rare: many digits or a large exponent. The text read is a digits decimal
    // number, so the library conversion reads exactly it.
    char copy[256]; // value tokens hold at most 119 characters
    const int length =
        i < static_cast<int>(sizeof copy) - 1 ? i : static_cast<int>(sizeof copy) - 1;
    std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = '\0';
    return static_cast<float>(std::strtod(copy, nullptr));
}

int io_decimal_digits_wide(const char *text, float *value)
{
#if defined(__SSE2__)
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text));
    const unsigned ends =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(c, _mm_set1_epi8('-'))));
    if (ends == 0)
        return 0;
    const int length = __builtin_ctz(ends);
    const unsigned inside = (1u << length) - 1;
    const unsigned dots =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8('.')))) & inside;
    const unsigned minus =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8('-')))) & inside;
    const int negative = static_cast<int>(minus & 1);
    const int point = dots != 0 ? __builtin_ctz(dots) : length;
    const int whole = point - negative;
    const int decimals = dots != 0 ? length - point - 1 : 0;
    const int digits = whole + decimals;
    if (((minus >> 1) | (dots & (dots - 1))) != 0 || digits == 0 || whole > 8 || decimals > 8)
        return 0;
    static constexpr uint64_t scale[] = {1,      10,      100,      1000,     10000,
                                         100000, 1000000, 10000000, 100000000};
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    uint64_t mantissa;
    if (digits <= 8) {
        // The digits before the point from one word, those after it from the
        // word one byte further on, so that the point drops out.
        uint64_t lo, hi;
        std::memcpy(&lo, text + negative, sizeof lo);
        std::memcpy(&hi, text + negative + 1, sizeof hi);
        const uint64_t before = whole >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * whole)) - 1;
        mantissa = io_digits_combine((lo & before) | (hi & ~before), digits);
    } else {
        mantissa = io_digits_value(text + negative, whole) * scale[decimals] +
                   io_digits_value(text + point + 1, decimals);
    }
    // Below 10^16, so exact as a double; one correctly rounded division gives
    // the nearest double, as a full conversion would.
    const float v = static_cast<float>(static_cast<double>(mantissa) / powers[decimals]);
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits ^= static_cast<uint32_t>(negative) << 31;
    std::memcpy(value, &bits, sizeof bits);
    return length;
#else
    (void)text;
    (void)value;
    return 0;
#endif
}
