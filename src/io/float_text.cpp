#include "io/float_text.h"

#include <charconv>
#include <cstdint>
#include <cstring>

int io_float_text_reference(char *out, float v)
{
    return static_cast<int>(std::to_chars(out, out + IO_FLOAT_TEXT_MAX, v).ptr - out);
}

namespace
{

constexpr uint64_t POW10[] = {1,           10,           100,          1000,      10000,
                              100000,      1000000,      10000000,     100000000, 1000000000,
                              10000000000, 100000000000, 1000000000000};

// A float of 9 significant digits from 0.001 on has at most 11 decimals.
constexpr int DECIMALS_MAX = 11;

// The decimal digits of m with d of them after the point ("0.05" for m 5, d 2).
int write_fixed(char *out, uint64_t m, int d)
{
    char digits[24];
    int n = 0;
    for (; m > 0 || n <= d; m /= 10)
        digits[n++] = static_cast<char>('0' + m % 10);
    int len = 0;
    for (int i = n - 1; i >= 0; --i) {
        out[len++] = digits[i];
        if (i == d)
            out[len++] = '.';
    }
    return len;
}

} // namespace

int io_float_text(char *out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const bool negative = (bits >> 31) != 0;
    const float a = negative ? -v : v;
    if (!(a >= 0.001f && a < 1e6f))
        return io_float_text_reference(out, v);
    // a = M * 2^-k, with k from 4 to 33 over this range.
    const int k = 150 - static_cast<int>((bits >> 23) & 0xFF);
    const uint64_t M = (bits & 0x7FFFFF) | 0x800000;
    if (k <= 23 && (M & ((uint64_t{1} << k) - 1)) == 0)
        return io_float_text_reference(out, v); // a whole number
    // The rounding interval of a, in quarters of its unit (2^-(k+2)): below
    // a power of two the float before is nearer. A decimal half way between
    // two floats reads as the even one, so the ends count when M is even.
    const uint64_t lo4 = M == 0x800000 ? 4 * M - 1 : 4 * M - 2, hi4 = 4 * M + 2;
    const bool ends_in = (M & 1) == 0;
    const int shift = k + 2;
    const uint64_t unit = uint64_t{1} << shift, mask = unit - 1;
    for (int d = 1; d <= DECIMALS_MAX; ++d) {
        // The decimals of d digits that read back as a: the integers from
        // first to last, the interval scaled by 10^d (below 2^64 here).
        const uint64_t lo = lo4 * POW10[d], hi = hi4 * POW10[d], at = 4 * M * POW10[d];
        const uint64_t first = (lo >> shift) + ((lo & mask) != 0 || !ends_in);
        const uint64_t last = (hi >> shift) - ((hi & mask) == 0 && !ends_in);
        if (first > last)
            continue;
        // Of those, the nearest to a (on a tie, the even one).
        const uint64_t below = at >> shift, rest2 = (at & mask) * 2;
        uint64_t m = rest2 > unit || (rest2 == unit && (below & 1) != 0) ? below + 1 : below;
        m = m < first ? first : m > last ? last : m;
        int len = 0;
        if (negative)
            out[len++] = '-';
        return len + write_fixed(out + len, m, d);
    }
    return io_float_text_reference(out, v);
}
