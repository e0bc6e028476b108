// The option pass: upper-casing, the option table, -S/-D values and messages.
#include "app/options.h"
#include "app/settings.h"
#include "gfx/layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// What one pass leaves behind, copied out while the argument array and the settings still exist.
// The string pointers inside flags stay usable only as long as some copy of storage is alive.
struct option_run {
    std::string out;
    run_flags flags{};
    std::vector<std::string> args; // the arguments after the pass
    int smooth = 0;
    int decimate = 0;
    // The arguments the flags point into, where they stay put.
    std::shared_ptr<std::vector<std::string>> storage;
};

// Runs the pass on settings as a run starts them.
option_run run_options(const std::vector<std::string> &args)
{
    app_settings settings;
    option_run r;
    // The strings live on the heap behind a shared pointer, so returning or copying the result
    // never moves them. A short string may keep its characters inside the string object itself, so
    // copying the vector instead would leave the pointers in flags aimed at the old one.
    r.storage = std::make_shared<std::vector<std::string>>(args);
    // Slot 0 holds the program name, so the arguments proper start at 1. The cast only satisfies
    // the type: writing to the literal would be undefined behaviour.
    std::vector<char *> argv{const_cast<char *>("svplot")};
    for (auto &a : *r.storage)
        argv.push_back(a.data());
    // The array ends with a null pointer, as main's does, and the count passed below leaves it
    // out. For a lone "-S" the array has three entries and the count is 2.
    argv.push_back(nullptr);

    // Capturing has to start before the pass and be ended by fetching the text, since GoogleTest
    // allows one stdout capture at a time.
    testing::internal::CaptureStdout();
    app_option_pass(static_cast<int>(argv.size()) - 1, argv.data(), &r.flags, &settings);
    r.out = testing::internal::GetCapturedStdout();
    // Reads back through argv, skipping the program name and the closing null, so upper-casing
    // done in place shows up in args.
    for (size_t i = 1; i + 1 < argv.size(); ++i)
        r.args.emplace_back(argv[i]);
    r.smooth = settings[smooth_n];
    r.decimate = settings[decimate_n];
    return r;
}

TEST(OptionPass, CountValuesAndTheirMessages)
{
    // Both settings start at 1, so a 1 in a row means unchanged. A refused value keeps the last
    // good one rather than the default: "-S 4 -S 0" ends at 4. Leading digits count, so "2x" gives
    // 2, while "abc" reads as 0 and is refused like it. Numbers beyond the int range are clamped
    // to its ends before they are judged.
    struct {
        std::vector<std::string> args;
        std::string out;
        int smooth, decimate;
    } cases[] = {
        {{"-s", "3", "a.dat"}, "Smoothing: Averaging every 3 points\n", 3, 1},
        {{"a.dat", "-S", "3"}, "Smoothing: Averaging every 3 points\n", 3, 1},
        {{"-S", "0"}, "-S value of 0 is bad, value unchanged\n", 1, 1},
        {{"-S", "abc"}, "-S value of 0 is bad, value unchanged\n", 1, 1},
        {{"-S", "-3"}, "-S value of -3 is bad, value unchanged\n", 1, 1},
        {{"-S", "2x"}, "Smoothing: Averaging every 2 points\n", 2, 1},
        {{"-S", "  +7"}, "Smoothing: Averaging every 7 points\n", 7, 1},
        {{"-S", "4", "-S", "0"},
         "Smoothing: Averaging every 4 points\n-S value of 0 is bad, value unchanged\n",
         4,
         1},
        {{"-d", "5"}, "Decimating: Taking every 5 points\n", 1, 5},
        {{"-D", "-1"}, "-D value of -1 is bad, value unchanged\n", 1, 1},
        {{"-D", "2", "-D", "9"},
         "Decimating: Taking every 2 points\nDecimating: Taking every 9 points\n",
         1,
         9},
        {{"-S", "99999999999"}, "Smoothing: Averaging every 2147483647 points\n", 2147483647, 1},
        {{"-S", "-99999999999"}, "-S value of -2147483648 is bad, value unchanged\n", 1, 1},
        // A value is consumed even when it looks like an option.
        {{"-S", "-DUMP"}, "-S value of 0 is bad, value unchanged\n", 1, 1},
        // With nothing after it, the option says so and nothing changes.
        {{"-S"}, "-S needs a value, value unchanged\n", 1, 1},
        {{"-D", "3", "-d"},
         "Decimating: Taking every 3 points\n-D needs a value, value unchanged\n",
         1,
         3},
    };
    for (const auto &c : cases) {
        const option_run r = run_options(c.args);
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.smooth, c.smooth);
        EXPECT_EQ(r.decimate, c.decimate);
    }
}

TEST(OptionPass, ValuesAreNeitherUpperCasedNorOptions)
{
    // "-s" takes "-dump" as its value, so the next word read as an option is "-mono".
    const option_run r = run_options({"-s", "-dump", "-mono"});
    EXPECT_EQ(r.args[0], "-S");
    EXPECT_EQ(r.args[1], "-dump"); // the value, untouched
    EXPECT_EQ(r.args[2], "-MONO");
    EXPECT_EQ(r.flags.dump, 0);
}

TEST(OptionPass, UnknownFlagsAreReportedUpperCased)
{
    // Options match as whole words: "-monox" is not "-MONO", and "-s5" is not "-S" with a value
    // attached.
    struct {
        std::string arg, out;
    } cases[] = {
        {"-foo", "Unknown flag -FOO found\n"},
        {"-", "Unknown flag - found\n"},
        {"-monox", "Unknown flag -MONOX found\n"},
        {"-s5", "Unknown flag -S5 found\n"},
        {"-\xe9t\xc3\xa9", "Unknown flag -\xe9T\xc3\xa9 found\n"}, // high bytes stay
        {"-1e3", "Unknown flag -1E3 found\n"},
    };
    for (const auto &c : cases) {
        const option_run r = run_options({c.arg, "file.cmp"});
        EXPECT_EQ(r.out, c.out) << c.arg;
        EXPECT_EQ(r.args[1], "file.cmp");
    }
}

TEST(OptionPass, FlagsAndSettings)
{
    // Built by hand because run_options hands back just two of the settings, and this test looks
    // at four others.
    app_settings settings;
    // The list must be complete before pointers into it are taken, as growing it could move the
    // strings.
    std::vector<std::string> storage = {"-Mono", "-nosquare", "-NOMARK", "-ytogether"};
    std::vector<char *> argv{const_cast<char *>("svplot")};
    for (auto &a : storage)
        argv.push_back(a.data());
    run_flags flags{};
    testing::internal::CaptureStdout();
    // No closing null is added here, so the count is the full size, 5.
    app_option_pass(static_cast<int>(argv.size()), argv.data(), &flags, &settings);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(settings[mono], 1);
    EXPECT_EQ(settings[squares], 0);
    EXPECT_EQ(settings[show_marks], 0);
    EXPECT_EQ(settings[y_together], 1);

    const option_run r = run_options({"-dump", "-ALL", "-print", "-Quit"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.flags.all, 1);
    EXPECT_EQ(r.flags.quit, 1);
    EXPECT_EQ(r.flags.print, 1);
    EXPECT_EQ(r.flags.dump, 1);
}

TEST(Settings, InitialValues)
{
    // Entry 20 is the bit pattern of the float 1e-5f, stored in an integer table. If the table
    // grows, the entries not listed here are expected to be 0.
    const int32_t expected[PLOT_SETTINGS_COUNT] = {15,         1,  2,  3,  4,  5, 6, 7,  8, 9,
                                                   10,         11, 12, 13, 14, 0, 0, 15, 0, 1,
                                                   0x3727C5AC, 1,  1,  1,  0,  1, 1, 0,  1};
    const app_settings settings;
    for (int i = 0; i < PLOT_SETTINGS_COUNT; ++i)
        EXPECT_EQ(settings.table[i], expected[i]) << "entry " << i;
    float f = 0;
    // Copying the bytes reads the float without breaking the aliasing rules.
    std::memcpy(&f, &settings.table[20], sizeof f);
    EXPECT_EQ(f, 1e-5f);
    EXPECT_EQ(settings.n_trace_colours, 15);
    EXPECT_EQ(settings.palette[1], 0x002A0000u);
    EXPECT_EQ(settings.palette[6], 0x0000152Au);
    EXPECT_EQ(settings.palette[15], 0x003F3F3Fu);
    EXPECT_STREQ(VERSION_DATE, "12/11/97");
}

} // namespace

namespace
{

// The options of the exports and of the starting view: their words in any
// case, their values, and a message for each value that cannot be had.
TEST(OptionPass, ExportAndStartOptions)
{
    // Keyword values such as "REPORT" and "Letter" match in any case, while free text such as "A
    // day" must come back exactly as typed.
    const option_run r = run_options(
        {"--Style", "REPORT",  "--paper", "Letter",   "--colour-by", "system",        "--dpi",
         "300",     "--title", "A day",   "--ylabel", "MP1 (m)",     "--export-name", "fig",
         "--sv",    "G06,7",   "--from",  "16:10",    "--to",        "17:10"});
    EXPECT_EQ(r.out, "");
    const export_options &e = r.flags.exports;
    EXPECT_TRUE(e.report);
    EXPECT_TRUE(e.letter);
    EXPECT_TRUE(e.by_system);
    EXPECT_EQ(e.dpi, 300);
    EXPECT_STREQ(e.title, "A day");
    EXPECT_STREQ(e.ylabel, "MP1 (m)");
    EXPECT_STREQ(e.base, "fig");
    EXPECT_STREQ(r.flags.start.svs, "G06,7");
    EXPECT_STREQ(r.flags.start.from, "16:10");
    EXPECT_STREQ(r.flags.start.to, "17:10");

    struct bad_case {
        std::vector<std::string> args;
        const char *out;
    };
    // Messages show the option upper-cased but the value as given, so an empty name leaves two
    // spaces between "of" and "is".
    const bad_case cases[] = {
        {{"--style", "fancy"}, "--STYLE value of fancy is bad, value unchanged\n"},
        {{"--paper", "a3"}, "--PAPER value of a3 is bad, value unchanged\n"},
        {{"--colour-by", "hue"}, "--COLOUR-BY value of hue is bad, value unchanged\n"},
        {{"--dpi", "5"}, "--DPI value of 5 is bad, value unchanged\n"},
        {{"--dpi"}, "--DPI needs a value, value unchanged\n"},
        {{"--sv"}, "--SV needs a value, value unchanged\n"},
        {{"--export-name", ""}, "--EXPORT-NAME value of  is bad, value unchanged\n"},
        {{"--export-name", "figs/"}, "--EXPORT-NAME value of figs/ is bad, value unchanged\n"},
    };
    for (const bad_case &c : cases) {
        // Each row gets fresh flags, so the values checked below are the zero-initialised ones,
        // whichever option was refused.
        const option_run bad = run_options(c.args);
        EXPECT_EQ(bad.out, c.out) << c.args[0];
        EXPECT_FALSE(bad.flags.exports.report);
        EXPECT_FALSE(bad.flags.exports.letter);
        EXPECT_EQ(bad.flags.exports.dpi, 0);
        EXPECT_EQ(bad.flags.exports.base, nullptr);
    }
}

} // namespace
