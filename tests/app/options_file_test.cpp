// The options file: its lines as arguments, where it is looked for, and the
// command line that comes after it and wins.
#include "app/options_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

// What a text gives: the arguments, the variables and the messages.
struct parsed {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string messages;
};

parsed parse(const std::string &text)
{
    parsed p;
    char *buffer = nullptr;
    size_t size = 0;
    std::FILE *out = open_memstream(&buffer, &size);
    const options_file_contents contents = app_options_file_contents(text, "opts", out);
    p.args = contents.args;
    p.environment = contents.environment;
    std::fclose(out);
    p.messages.assign(buffer, size);
    std::free(buffer);
    return p;
}

// A small file of two SVs, read in a folder of its own.
const char small_file[] = "COMPACT\nSVS 05: 12:\n2 1 2\n1.25 -0.50\n-1\n1.30 2\n-1\n1.35 3\n";

TEST(OptionsFile, LinesBecomeArgumentsAndBadLinesAreNamed)
{
    using strings = std::vector<std::string>;
    const struct {
        std::string text;
        strings args;
        std::string messages;
    } cases[] = {
        {"", {}, ""},
        {"\n  \n\t\n# only a comment\n", {}, ""},
        {"-s 3\n--gaps\n--Interval 30\n", {"-s", "3", "--gaps", "--Interval", "30"}, ""},
        // The value is the rest of the line; quotes around it go.
        {"--keys NN A\n--png \"my day.png\"\n--svg 'x'\n",
         {"--keys", "NN A", "--png", "my day.png", "--svg", "x"},
         ""},
        // A comment after a blank; a # inside a word is kept. CR line ends.
        {"-D 2   # every other record\r\n--pdf a#1.pdf\r\n", {"-D", "2", "--pdf", "a#1.pdf"}, ""},
        // The last line needs no line end.
        {"-MONO", {"-MONO"}, ""},
        // Each bad line is one message with its number; the others count.
        {"-S 3\nday.cmp\n--bogus\n-mono yes\n--png\n--keys \"\"\n-D 2\n",
         {"-S", "3", "-D", "2"},
         "opts:2: day.cmp is not an option, line ignored\n"
         "opts:3: unknown option --BOGUS, line ignored\n"
         "opts:4: -MONO takes no value, line ignored\n"
         "opts:5: --PNG needs a value, line ignored\n"
         "opts:6: --KEYS needs a value, line ignored\n"},
        // Values the option pass would refuse are refused here, with the place.
        {"-S 0\n-d -2\n--interval 30s\n--start 25:00\n--size 10x10\n--size 800x600\n",
         {"--size", "800x600"},
         "opts:1: -S value of 0 is bad, line ignored\n"
         "opts:2: -D value of -2 is bad, line ignored\n"
         "opts:3: --INTERVAL value of 30s is bad, line ignored\n"
         "opts:4: --START value of 25:00 is bad, line ignored\n"
         "opts:5: --SIZE value of 10x10 is bad, line ignored\n"},
        // An option of two values takes the line's two words.
        {"--sky day.azi   day.ele\n--sky only.azi\n--sky a b c\n",
         {"--sky", "day.azi", "day.ele"},
         "opts:2: --SKY needs two values, line ignored\n"
         "opts:3: --SKY needs two values, line ignored\n"},
        // An argument would end at a NUL byte.
        {std::string("-S 3\n--png a\0b.png\n", 19),
         {"-S", "3"},
         "opts:2: a NUL byte in the line, line ignored\n"},
        // Options that end the run or choose the file belong on the command line.
        {"--help\n--version\n--no-options-file\n",
         {},
         "opts:1: --HELP belongs on the command line, line ignored\n"
         "opts:2: --VERSION belongs on the command line, line ignored\n"
         "opts:3: --NO-OPTIONS-FILE belongs on the command line, line ignored\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const parsed p = parse(c.text);
        EXPECT_EQ(p.args, c.args);
        EXPECT_EQ(p.messages, c.messages);
        EXPECT_TRUE(p.environment.empty());
    }
}

TEST(OptionsFile, VariableLinesOfTheAdapterAndThreads)
{
    const parsed p = parse("SVPLOT_ADAPTER=native  # a window of any size\n"
                           "SVPLOT_THREADS=2\n"
                           "SVPLOT_TRACE=1\n"
                           "HOME=/tmp\n"
                           "SVPLOT_ADAPTER=\n"
                           "SVPLOT_ADAPTER=ega mono\n");
    const std::vector<std::pair<std::string, std::string>> environment = {
        {"SVPLOT_ADAPTER", "native"}, {"SVPLOT_THREADS", "2"}};
    EXPECT_EQ(p.environment, environment);
    EXPECT_TRUE(p.args.empty());
    EXPECT_EQ(p.messages, "opts:3: SVPLOT_TRACE is no variable of svplot, line ignored\n"
                          "opts:4: HOME is no variable of svplot, line ignored\n"
                          "opts:5: SVPLOT_ADAPTER needs one value after =, line ignored\n"
                          "opts:6: SVPLOT_ADAPTER needs one value after =, line ignored\n");
}

// The file's adapter makes --size of the file take effect; the environment's
// adapter wins over the file's.
TEST(OptionsFile, TheFilesAdapterAppliesUnlessTheEnvironmentGivesOne)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/a.cmp", small_file);
    write_file(dir + "/options", "SVPLOT_ADAPTER=native\n--size 800x600\n");
    for (const char *adapter : {"\x01unset", "vga"}) {
        SCOPED_TRACE(adapter);
        const program_result r =
            run_program({svplot_bin(), "-QUIT", "--png", "a.png", "a.cmp"}, dir,
                        {{"SVPLOT_OPTIONS_FILE", dir + "/options"}, {"SVPLOT_ADAPTER", adapter}});
        EXPECT_EQ(r.status, 0) << r.err;
        const bool native = adapter[0] == '\x01';
        // Every adapter takes --size (another adapter's screen keeps its
        // mode's size, and the size is the exports'): no message either way.
        EXPECT_EQ(r.out.find("--SIZE"), std::string::npos) << r.out;
        // The PNG's width, big-endian at byte 16: the screen's pixels.
        const std::string png = read_file(dir + "/a.png");
        ASSERT_GT(png.size(), 24u);
        const int width =
            (static_cast<unsigned char>(png[18]) << 8) | static_cast<unsigned char>(png[19]);
        EXPECT_EQ(width, native ? 800 : 640);
    }
}

struct place_case {
    const char *name;
    std::string where;                      // the options file, under the folder
    std::map<std::string, std::string> env; // with DIR for the folder
    std::vector<std::string> args;          // before the data file
    bool read;                              // the file's -D 2 took effect
    std::string err;                        // standard error, DIR for the folder
};

std::string with_dir(std::string text, const std::string &dir)
{
    for (size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR", at))
        text.replace(at, 3, dir);
    return text;
}

TEST(OptionsFile, LookedForWhereTheEnvironmentSays)
{
    const std::string unset = "\x01unset";
    const place_case cases[] = {
        {"XDG_CONFIG_HOME", "xdg/svplot/options", {{"XDG_CONFIG_HOME", "DIR/xdg"}}, {}, true, ""},
        {"HOME when XDG_CONFIG_HOME is unset",
         "home/.config/svplot/options",
         {{"XDG_CONFIG_HOME", unset}, {"HOME", "DIR/home"}},
         {},
         true,
         ""},
        {"HOME when XDG_CONFIG_HOME is relative",
         "home/.config/svplot/options",
         {{"XDG_CONFIG_HOME", "xdg"}, {"HOME", "DIR/home"}},
         {},
         true,
         ""},
        {"SVPLOT_OPTIONS_FILE over XDG_CONFIG_HOME",
         "mine",
         {{"XDG_CONFIG_HOME", "DIR/xdg"}, {"SVPLOT_OPTIONS_FILE", "DIR/mine"}},
         {},
         true,
         ""},
        {"an empty SVPLOT_OPTIONS_FILE counts as unset",
         "xdg/svplot/options",
         {{"XDG_CONFIG_HOME", "DIR/xdg"}, {"SVPLOT_OPTIONS_FILE", ""}},
         {},
         true,
         ""},
        {"--no-options-file in any case",
         "xdg/svplot/options",
         {{"XDG_CONFIG_HOME", "DIR/xdg"}},
         {"--No-Options-File"},
         false,
         ""},
        // The value of --keys is no option.
        {"--no-options-file as a value",
         "xdg/svplot/options",
         {{"XDG_CONFIG_HOME", "DIR/xdg"}},
         {"--keys", "--no-options-file"},
         true,
         ""},
        {"no file at the usual place says nothing",
         "elsewhere",
         {{"XDG_CONFIG_HOME", "DIR/xdg"}},
         {},
         false,
         ""},
        {"a named file that is missing is reported",
         "elsewhere",
         {{"SVPLOT_OPTIONS_FILE", "DIR/missing"}},
         {},
         false,
         "Could not read the options file DIR/missing: No such file or directory\n"},
        {"a folder in its place is reported",
         "xdg/svplot/options/inside",
         {{"XDG_CONFIG_HOME", "DIR/xdg"}},
         {},
         false,
         "Could not read the options file DIR/xdg/svplot/options: Is a directory\n"},
    };
    for (const place_case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        ASSERT_EQ(run_program({"/bin/mkdir", "-p", dir + "/" + c.where}, "/").status, 0);
        ASSERT_EQ(run_program({"/bin/rmdir", dir + "/" + c.where}, "/").status, 0);
        write_file(dir + "/" + c.where, "-D 2\n");
        write_file(dir + "/a.cmp", small_file);
        std::map<std::string, std::string> env = {{"SVPLOT_OPTIONS_FILE", unset}};
        for (const auto &[k, v] : c.env)
            env[k] = with_dir(v, dir);
        std::vector<std::string> argv = {svplot_bin(), "-QUIT"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back("a.cmp");
        const program_result r = run_program(argv, dir, env);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out.find("Decimating: Taking every 2 points") != std::string::npos, c.read)
            << r.out;
        EXPECT_EQ(r.err, with_dir(c.err, dir));
    }
}

TEST(OptionsFile, TheCommandLineComesAfterItAndWins)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/a.cmp", small_file);
    write_file(dir + "/options", "-s 3\n--png file.png\n--bogus\n-nosquare\n");
    const std::map<std::string, std::string> env = {{"SVPLOT_OPTIONS_FILE", dir + "/options"}};
    const program_result r =
        run_program({svplot_bin(), "-QUIT", "-S", "2", "--PNG", "line.png", "a.cmp"}, dir, env);
    EXPECT_EQ(r.status, 0);
    // Both -S act, in order: the command line's is the value in force.
    EXPECT_EQ(r.out.rfind("Smoothing: Averaging every 3 points\n"
                          "Smoothing: Averaging every 2 points\n"
                          "Will now load file a.cmp\n",
                          0),
              0u)
        << r.out;
    EXPECT_EQ(r.out.find("given twice"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, dir + "/options:3: unknown option --BOGUS, line ignored\n");
    EXPECT_TRUE(file_exists(dir + "/line.png"));
    EXPECT_FALSE(file_exists(dir + "/file.png"));
    // Without a picture on the command line the file's is written.
    const program_result alone = run_program({svplot_bin(), "-QUIT", "a.cmp"}, dir, env);
    EXPECT_EQ(alone.status, 0);
    EXPECT_TRUE(file_exists(dir + "/file.png"));
}

// svplot-inspect takes the file's options too, and its help is its own.
TEST(OptionsFile, InspectReadsItAndHasItsOwnHelp)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/a.cmp", small_file);
    write_file(dir + "/options", "--interval 30\n-ALL\n");
    const std::map<std::string, std::string> env = {{"SVPLOT_OPTIONS_FILE", dir + "/options"}};
    const program_result r = run_program({inspect_bin(), "a.cmp"}, dir, env);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\"time\": {\"start_s\": 0, \"interval_s\": 30, \"first_epoch\": 2}"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("\"on\": 0"), std::string::npos) << r.out;

    const program_result help = run_program({inspect_bin(), "--help", "a.cmp"}, dir, env);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, "");
    EXPECT_EQ(help.err.rfind("Usage: svplot-inspect [options] file...\n", 0), 0u) << help.err;
    for (const char *key : {"files", "traces", "first_epoch", "x_ticks", "breaks", "docs/json.md"})
        EXPECT_NE(help.err.find(key), std::string::npos) << key;
}

// The README's example file reads without a message, every line taken.
TEST(OptionsFile, ReadmeExampleIsTakenWhole)
{
    const std::string readme = read_file(source_path("README.md"));
    const size_t section = readme.find("### The options file");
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
    const parsed p = parse(example);
    EXPECT_EQ(p.messages, "");
    const std::vector<std::string> args = {"--size",   "1600x1000", "--gaps",
                                           "--labels", "--legend",  "--interval",
                                           "30",       "--png",     "last run.png"};
    EXPECT_EQ(p.args, args);
    ASSERT_EQ(p.environment.size(), 1u);
    EXPECT_EQ(p.environment[0].second, "native");
}

} // namespace
