// --help and --version: their texts, their statuses, and the usage text's
// option list against the option table of the option pass.
#include "app/options.h"
#include "app/usage.h"
#include "app/version.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const std::string VERSION_LINES =
    std::string("svplot ") + SVPLOT_VERSION + "\n" + "Version date: 12/11/97\n";
const char NO_FILES[] = "No files to plot\nVersion date: 12/11/97\n";

program_result run_in(const std::string &dir, const std::string &bin,
                      const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {bin};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, dir, {{"DISPLAY", "\x01unset"}, {"SVPLOT_ADAPTER", "\x01unset"}});
}

// One line of the "Options:" section: the name as the option pass sees it
// (upper-cased) and whether a value follows it before the description,
// which stands after two blanks or more.
struct usage_line {
    std::string name;
    bool with_value;
};

std::vector<usage_line> usage_options()
{
    std::istringstream text(APP_USAGE_TEXT);
    std::vector<usage_line> lines;
    std::string line;
    bool inside = false;
    while (std::getline(text, line)) {
        if (line == "Options:") {
            inside = true;
        } else if (inside && line.empty()) {
            break;
        } else if (inside) {
            const std::string head = line.substr(2, line.find("  ", 2) - 2);
            usage_line u{head.substr(0, head.find(' ')), head.find(' ') != std::string::npos};
            for (char &c : u.name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            lines.push_back(u);
        }
    }
    return lines;
}

TEST(Usage, ListsEveryOptionOfTheTableOnce)
{
    std::vector<std::string> table, listed;
    for (size_t k = 0; k < APP_OPTION_COUNT; ++k)
        table.push_back(APP_OPTIONS[k].name);
    const std::vector<usage_line> lines = usage_options();
    ASSERT_FALSE(lines.empty());
    for (const usage_line &u : lines)
        listed.push_back(u.name);
    std::sort(table.begin(), table.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, table);
    // An option with a value shows it in its line ("-S n"), and only then.
    for (const usage_line &u : lines) {
        for (size_t k = 0; k < APP_OPTION_COUNT; ++k) {
            if (u.name == APP_OPTIONS[k].name) {
                EXPECT_EQ(u.with_value, APP_OPTIONS[k].takes_value) << u.name;
            }
        }
    }
}

// The usage text fits a terminal of 80 columns, line by line.
TEST(Usage, EveryLineFitsEightyColumns)
{
    std::istringstream text(APP_USAGE_TEXT);
    std::string line;
    while (std::getline(text, line))
        EXPECT_LE(line.size(), 80u) << line;
}

// Every option of the table is one the option pass acts on, whatever the case
// it is written in; none is reported as unknown.
TEST(Usage, EveryOptionOfTheTableIsKnownToTheOptionPass)
{
    const std::string dir = make_temp_dir();
    for (size_t k = 0; k < APP_OPTION_COUNT; ++k) {
        const app_option &o = APP_OPTIONS[k];
        std::string lower = o.name;
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(app_option_takes_value(o.name), o.takes_value) << o.name;
        std::vector<std::string> args = {lower};
        if (o.takes_value)
            args.push_back("2");
        const program_result r = run_in(dir, svplot_bin(), args);
        EXPECT_EQ(r.out.find("Unknown flag"), std::string::npos) << o.name << ": " << r.out;
    }
}

TEST(Usage, HelpAndVersionEndAtOnceWithStatusZero)
{
    const std::string usage = APP_USAGE_TEXT;
    struct {
        std::vector<std::string> args;
        std::string out;
        int status;
    } cases[] = {
        {{"--help"}, usage, 0},
        {{"--HELP", "missing.cmp"}, usage, 0}, // no file is read
        {{"missing.cmp", "--Help"}, usage, 0},
        {{"-s", "3", "--help", "-foo"}, "Smoothing: Averaging every 3 points\n" + usage, 0},
        {{"--version"}, VERSION_LINES, 0},
        {{"--VERSION", "--help"}, VERSION_LINES, 0}, // the first of them acts
        {{"--help", "--version"}, usage, 0},
        // The value of -S is never an option.
        {{"-S", "--help"}, std::string("-S value of 0 is bad, value unchanged\n") + NO_FILES, 255},
        // Short and near names stay unknown flags.
        {{"-h", "-help", "--helpx", "-V"},
         std::string("Unknown flag -H found\nUnknown flag -HELP found\n"
                     "Unknown flag --HELPX found\nUnknown flag -V found\n") +
             NO_FILES,
         255},
    };
    const std::string dir = make_temp_dir();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const program_result r = run_in(dir, svplot_bin(), c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
    // svplot-inspect shares the option pass; all that svplot prints goes to
    // its standard error, its standard output being for JSON only.
    const program_result r = run_in(dir, inspect_bin(), {"--version", "a.cmp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, VERSION_LINES);
}

TEST(Usage, VersionIsThreeNumbersAndTheUsageNamesItsParts)
{
    std::istringstream version(SVPLOT_VERSION);
    std::string number;
    int numbers = 0;
    while (std::getline(version, number, '.')) {
        ++numbers;
        EXPECT_TRUE(!number.empty() && std::all_of(number.begin(), number.end(), ::isdigit))
            << SVPLOT_VERSION;
    }
    EXPECT_EQ(numbers, 3) << SVPLOT_VERSION;
    const std::string usage = APP_USAGE_TEXT;
    for (const char *part : {"Usage: svplot [options] file...", "Keys:", "Environment:",
                             "SVPLOT_ADAPTER", "SVPLOT_THREADS", "SVPLOT_TRACE", "SVPLOT_MAX_INPUT",
                             "Exit statuses:", "255", "README", "man svplot"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
}

// The version bumped in CMake must be bumped in the texts that show it.
TEST(Usage, ManPageAndReadmeShowTheVersion)
{
    const std::string shown = std::string("svplot ") + SVPLOT_VERSION;
    EXPECT_NE(read_file(source_path("docs/svplot.1")).find(shown), std::string::npos);
    EXPECT_NE(read_file(source_path("README.md")).find(shown), std::string::npos);
}

// The example of the README's format section reads as the README says.
TEST(Usage, ReadmeFormatExampleReadsAsDescribed)
{
    const std::string readme = read_file(source_path("README.md"));
    const size_t section = readme.find("### The COMPACT format");
    ASSERT_NE(section, std::string::npos);
    std::istringstream lines(readme.substr(section));
    std::string line, example;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (line.rfind("    ", 0) == 0) {
            inside = true;
            example += line.substr(4) + "\n";
        } else if (inside) {
            break;
        }
    }
    const std::string dir = make_temp_dir();
    write_file(dir + "/example.cmp", example);
    const program_result r = run_in(dir, svplot_bin(), {"-QUIT", "example.cmp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("3 SV's found\n"
                         "Will now count data points in file\n"
                         "3 points (3 allocated) and 1 flags for SV5\n"
                         "2 points (2 allocated) and 1 flags for SV12\n"
                         "3 points (3 allocated) and 0 flags for SV31\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, "*'s in data! sv 2\n");
}

} // namespace
