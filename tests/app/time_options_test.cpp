/*
 * Runs the interval and start-time parsers over tables of texts and checks both the verdict and
 * the number they give. Each case starts from a sentinel in the output variable, so a refused text
 * must also leave that variable as it was. Doubles are compared exactly, without a tolerance.
 */
#include "app/time_options.h"

#include <gtest/gtest.h>

namespace
{

// No accepted text in the tables gives a negative number, so a parser that wrote 0 on failure
// would be caught.
constexpr double UNCHANGED = -7.0;

struct value_case {
    const char *text;
    bool good;
    double seconds; // when good
};

TEST(TimeOptions, Interval)
{
    const value_case cases[] = {
        {"30", true, 30},    {"0.5", true, 0.5},     {"1e-1", true, 0.1}, {".25", true, 0.25},
        {"+2", true, 2},     {"86400", true, 86400}, {"0", false, 0},     {"-30", false, 0},
        {"0.0", false, 0},   {"abc", false, 0},      {"30s", false, 0},   {" 30", false, 0},
        {"", false, 0},      {"inf", false, 0},      {"nan", false, 0},   {"0x1e", false, 0},
        {"1e999", false, 0}, {"30 ", false, 0},
    };
    for (const value_case &c : cases) {
        double seconds = UNCHANGED;
        EXPECT_EQ(app_parse_interval(c.text, &seconds), c.good) << c.text;
        EXPECT_EQ(seconds, c.good ? c.seconds : UNCHANGED) << c.text;
    }
}

TEST(TimeOptions, Start)
{
    // Hours may have one digit but minutes need two; 12:34 is 12 * 3600 + 34 * 60 = 45240.
    const value_case cases[] = {
        {"00:00", true, 0},        {"12:34", true, 45240},
        {"7:05", true, 25500},     {"23:59:59", true, 86399},
        {"06:00:30", true, 21630}, {"24:00", false, 0},
        {"12:60", false, 0},       {"12:5", false, 0},
        {"12:30:60", false, 0},    {"12:30:", false, 0},
        {"12", false, 0},          {"123:00", false, 0},
        {"12:30:00:00", false, 0}, {"-1:00", false, 0},
        {"12:30x", false, 0},      {"", false, 0},
        {"ab:cd", false, 0},       {"12:3a", false, 0},
    };
    for (const value_case &c : cases) {
        double seconds = UNCHANGED;
        EXPECT_EQ(app_parse_start(c.text, &seconds), c.good) << c.text;
        EXPECT_EQ(seconds, c.good ? c.seconds : UNCHANGED) << c.text;
    }
}

} // namespace
