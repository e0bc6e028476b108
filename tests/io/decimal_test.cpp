// The decimal conversion of value tokens: bit for bit what strtod followed by
// a conversion to float gives, on the digits decimal numbers a token can hold.
#include "io/decimal.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace
{

unsigned bits(float f)
{
    unsigned u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

int digits_taken = 0; // texts that the conversion of digits tokens took

// True when the fast conversion took the text.
bool expect_as_strtod(const std::string &text)
{
    char *end = nullptr;
    const float want = static_cast<float>(std::strtod(text.c_str(), &end));
    int used = -1;
    const float got = io_decimal_value(text.data(), static_cast<int>(text.size()), &used);
    EXPECT_EQ(bits(got), bits(want)) << text << ": " << got << " vs " << want;
    EXPECT_EQ(used, end - text.c_str()) << text;
    float fast = 0;
    const int read = io_decimal_fast(text.data(), text.data() + text.size(), &fast);
    if (read > 0) {
        EXPECT_EQ(bits(fast), bits(want)) << text << ": fast " << fast << " vs " << want;
        EXPECT_EQ(read, end - text.c_str()) << text;
    }
    // Tokens of digits value lines: digits, '-' and '.' only, ended by a blank
    // or a NUL, in a buffer with room to read past the token.
    if (text.size() <= 15 && text.find_first_not_of("0123456789-.") == std::string::npos) {
        for (char stop : {' ', '\0', '\n'}) {
            // Room to read before and past the token, filled with digits.
            char padded[IO_READ_PAD_BEFORE + 64];
            std::memset(padded, '7', sizeof padded);
            char *at = padded + IO_READ_PAD_BEFORE;
            std::memcpy(at, text.data(), text.size());
            at[text.size()] = stop;
            float digits = 0;
            const int length = io_decimal_digits(at, &digits);
            if (length > 0) {
                ++digits_taken;
                EXPECT_EQ(bits(digits), bits(want))
                    << text << ": digits " << digits << " vs " << want;
                EXPECT_EQ(length, static_cast<int>(text.size())) << text;
                EXPECT_EQ(end - text.c_str(), length) << text;
            }
        }
    }
    return read > 0;
}

std::string digits(std::mt19937_64 &rng, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>('0' + rng() % 10);
    return s;
}

TEST(Decimal, GeneratedNumbersMatchStrtod)
{
    std::mt19937_64 rng(2024);
    int fast = 0;
    const int total = 300000;
    for (int i = 0; i < total; ++i) {
        std::string t;
        if (rng() % 3 == 0)
            t += '-';
        const int shape = static_cast<int>(rng() % 4);
        const int lead = static_cast<int>(rng() % (shape == 3 ? 25 : 8));
        const int frac = static_cast<int>(rng() % (shape == 3 ? 25 : 8));
        t += digits(rng, lead);
        if (shape != 0 || lead == 0)
            t += '.';
        t += digits(rng, frac);
        if (rng() % 4 == 0) {
            t += rng() % 2 ? 'e' : 'E';
            const unsigned sign = rng() % 3;
            if (sign == 1)
                t += '-';
            else if (sign == 2)
                t += '+';
            t += std::to_string(rng() % 50);
        }
        if (rng() % 8 == 0)
            t += "-.5"; // text that does not continue the number
        fast += expect_as_strtod(t);
        if (HasFailure())
            return;
    }
    EXPECT_GT(fast, total / 3); // the fast conversions are tested too
    EXPECT_GT(digits_taken, total / 3);
}

TEST(Decimal, DigitsTokensAtTiesOfTwoFloats)
{
    // Above 2^24 every odd integer lies halfway between two floats; beside
    // them, numbers with every number of decimals, up to eight digits in all.
    const int before = digits_taken;
    for (long v = 16777200; v < 16800000; ++v)
        expect_as_strtod(std::to_string(v));
    std::mt19937_64 rng(5);
    for (int i = 0; i < 200000; ++i) {
        const long v = static_cast<long>(rng() % 100000000);
        std::string t = std::to_string(v);
        const int decimals = static_cast<int>(rng() % 9);
        if (decimals > 0) {
            while (static_cast<int>(t.size()) < decimals)
                t.insert(0, 1, '0');
            t.insert(t.size() - static_cast<size_t>(decimals), 1, '.');
        }
        if (rng() % 2)
            t.insert(0, 1, '-');
        expect_as_strtod(t);
        if (HasFailure())
            return;
    }
    EXPECT_GT(digits_taken - before, 2 * 200000);
}

TEST(Decimal, RoundingEdgesMatchStrtod)
{
    // Halfway points between neighbouring floats, and just beside them, in
    // normal and subnormal ranges and at the top of the range.
    std::mt19937_64 rng(99);
    char text[64];
    for (int i = 0; i < 100000; ++i) {
        float f;
        switch (i % 4) {
        case 0:
            f = static_cast<float>(std::ldexp(static_cast<double>(rng() % (1u << 24)), -24));
            break;
        case 1:
            f = static_cast<float>(std::ldexp(static_cast<double>(rng() % (1u << 24)),
                                              static_cast<int>(rng() % 200) - 100));
            break;
        case 2:
            f = static_cast<float>(std::ldexp(static_cast<double>(rng() % (1u << 20)), -149));
            break;
        default:
            f = std::nextafter(FLT_MAX, 0.0f) * static_cast<float>(1.0 - (rng() % 1000) * 1e-9);
            break;
        }
        const double mid =
            (static_cast<double>(f) + static_cast<double>(std::nextafter(f, INFINITY))) / 2;
        for (int precision : {9, 17, 20, 25}) {
            std::snprintf(text, sizeof text, "%.*e", precision, mid);
            expect_as_strtod(text);
            std::snprintf(text, sizeof text, "%.*f", precision % 10, static_cast<double>(f));
            expect_as_strtod(text);
            if (HasFailure())
                return;
        }
    }
}

TEST(Decimal, Grammar)
{
    const struct {
        const char *text;
        float value;
        int used;
    } cases[] = {
        {"1e3", 1000, 3},
        {"-2.5", -2.5f, 4},
        {".5", 0.5f, 2},
        {"5.", 5, 2},
        {".", 0, 0},
        {"-", 0, 0},
        {"-.5e1", -5, 5},
        {"1e", 1, 1},
        {"1e+", 1, 1},
        {"1E-2x", 0.01f, 4},
        {"12-3", 12, 2},
        {"1.2.3", 1.2f, 3},
        {"*5", 0, 0},
        {"0x10", 0, 1},
        {"-inf", 0, 0},
        {"nan", 0, 0},
        {"+7", 7, 2},
        {"-0", -0.0f, 2},
        {"1e39", INFINITY, 4},
        {"-1e39", -INFINITY, 5},
        {"1e-50", 0, 5},
        {"1e99999999999", INFINITY, 13},
        {"0.000000000000000000000000000000000000000000001401298464324817", 1.4e-45f, 62},
        // Nearest double first, then float: 1 + 2^-24 + 2^-60 rounds to the
        // double 1 + 2^-24, a tie that the float rounding sends to 1.
        {"1.0000000596046447762", 1.0f, 21},
    };
    for (const auto &c : cases) {
        int used = -1;
        const float v = io_decimal_value(c.text, static_cast<int>(std::strlen(c.text)), &used);
        EXPECT_EQ(bits(v), bits(c.value)) << c.text << ": " << v;
        EXPECT_EQ(used, c.used) << c.text;
    }
    // Reading stops at n even inside a number.
    EXPECT_EQ(io_decimal_value("12345", 3), 123.0f);
}

} // namespace
