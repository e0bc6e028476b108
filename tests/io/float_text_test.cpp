// The fast path of the shortest float text against its reference
// (std::to_chars), to the byte, on the values data files hold and on the
// edges of the fast path's range.
#include "io/float_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace
{

// The first value whose texts differ, or empty when none does.
struct text_check {
    long checked = 0;
    std::string first_fault;

    void operator()(float v)
    {
        ++checked;
        char fast[IO_FLOAT_TEXT_MAX], reference[IO_FLOAT_TEXT_MAX];
        const std::string a(fast, static_cast<size_t>(io_float_text(fast, v)));
        const std::string b(reference, static_cast<size_t>(io_float_text_reference(reference, v)));
        if (a != b && first_fault.empty()) {
            uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            char hex[16];
            std::snprintf(hex, sizeof hex, "%08x", bits);
            first_fault = std::string(hex) + ": fast " + a + ", reference " + b;
        }
    }
};

float from_bits(uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

TEST(FloatText, FastPathWritesTheReferenceText)
{
    text_check check;
    // Values read from decimals of one to five decimals, as data files give.
    for (int decimals = 1; decimals <= 5; ++decimals) {
        const double step = std::pow(10.0, -decimals);
        for (long k = -200000; k <= 200000; ++k) {
            check(static_cast<float>(k * step));
            check(static_cast<float>(123.0 + k * step));
        }
    }
    // Every float near each power of two of the range, where the float below
    // is nearer than the float above.
    for (int e = -11; e <= 21; ++e) {
        uint32_t bits;
        const float p = std::ldexp(1.0f, e);
        std::memcpy(&bits, &p, sizeof bits);
        for (uint32_t d = 0; d < 2000; ++d) {
            check(from_bits(bits + d));
            check(from_bits(bits - d));
            check(-from_bits(bits + d));
        }
    }
    // Any float of the range, and around it.
    std::mt19937 random(20270102);
    const uint32_t lo = 0x3a000000, hi = 0x49a00000; // about 0.0005 to 1.3e6
    std::uniform_int_distribution<uint32_t> any(lo, hi);
    for (int k = 0; k < 2000000; ++k)
        check(from_bits(any(random) | (k % 2 == 0 ? 0u : 0x80000000u)));
    // Values the fast path hands on: whole numbers, the ends of its range,
    // zeros, tiny and huge values, no numbers at all.
    for (float v :
         {0.0f, -0.0f, 1.0f, 10000.0f, 16777216.0f, 0.001f, -0.001f, 0.00099999f, 1e6f, 999999.94f,
          -999999.94f, 1e-45f, 1.17549435e-38f, 3.4028235e38f,
          std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        check(v);
    EXPECT_EQ(check.first_fault, "") << "of " << check.checked << " values";
}

} // namespace
