// Hostile input to the whole program: truncated, binary, absurd and unreadable
// files, strange paths and a dump file that cannot take a page. Every run is a
// child process with a time limit (-QUIT, no display); each must end in time
// with its message and status, and leave every other file as it was.
#include "test_support.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

const char NO_FILES[] = "No files to plot\nVersion date: 12/11/97\n";
const char LOADED_TAIL[] = "Autoscaling data\nAdapter: VGA\nVersion date: 12/11/97\n";
constexpr int TIME_LIMIT = 60; // seconds; a sanitizer build is several times slower

// What a folder holds, to tell that a run changed nothing it should not.
std::map<std::string, std::string> snapshot(const std::string &dir)
{
    std::map<std::string, std::string> entries;
    for (const auto &e : fs::recursive_directory_iterator(dir)) {
        const std::string name = e.path().string().substr(dir.size());
        if (e.is_symlink())
            entries[name] = "link:" + fs::read_symlink(e.path()).string();
        else if (e.is_directory())
            entries[name] = "dir";
        else if (e.is_regular_file()) {
            // Size and hash keep a failure message short.
            const std::string content = read_file(e.path().string());
            entries[name] = "file of " + std::to_string(content.size()) + " bytes, hash " +
                            std::to_string(std::hash<std::string>{}(content));
        } else
            entries[name] = "other";
    }
    return entries;
}

// A run reports trouble from the sanitizers or the run-time on standard error.
void expect_no_fault(const program_result &r)
{
    EXPECT_FALSE(r.timed_out) << "killed after " << TIME_LIMIT << " s";
    EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 255)
        << "status " << r.status << " (128 + a signal, or not a status of the program)";
    for (const char *fault : {"AddressSanitizer", "runtime error", "LeakSanitizer", "terminate"})
        EXPECT_EQ(r.err.find(fault), std::string::npos) << r.err.substr(0, 2000);
}

struct bad_input_fixture : testing::Test {
    std::string dir = make_temp_dir();

    void TearDown() override
    {
        fs::remove_all(dir);
    }
    std::string path(const std::string &name) const
    {
        return dir + "/" + name;
    }

    // Permission bits do not stop root: as root, the run that must meet them
    // is made as the user nobody. False when that cannot be done.
    bool as_plain_user = false;
    bool can_run_as_plain_user()
    {
        if (geteuid() != 0)
            return true;
        if (access("/usr/bin/setpriv", X_OK) != 0 || getpwnam("nobody") == nullptr)
            return false;
        as_plain_user = chmod(dir.c_str(), 0755) == 0;
        // The build may lie where that user cannot go.
        as_plain_user = as_plain_user && svplot({}).out == NO_FILES;
        return as_plain_user;
    }

    program_result svplot(std::vector<std::string> args, const std::string &wrapper = "")
    {
        args.insert(args.begin(), svplot_bin());
        if (as_plain_user) {
            const passwd *nobody = getpwnam("nobody");
            args.insert(args.begin(),
                        {"/usr/bin/setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                         "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"});
        }
        if (!wrapper.empty()) // a shell sets limits, then becomes svplot
            args.insert(args.begin(), {"/bin/bash", "-c", wrapper + "; exec \"$0\" \"$@\""});
        return run_program(args, dir, {{"DISPLAY", "\x01unset"}, {"SVPLOT_ADAPTER", "\x01unset"}},
                           TIME_LIMIT);
    }
};

std::string numbers(int from, int to, const char *suffix = "")
{
    std::string s;
    for (int i = from; i <= to; ++i) {
        if (i > from)
            s += ' ';
        s += std::to_string(i);
        s += suffix;
    }
    return s;
}

std::string repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// The reader's lines for a file that loads: the SV count, one counts line
// per SV (values used, points allocated, flags) and the totals.
struct sv_counts {
    int used, alloc, flags, sv;
};
std::string load_lines(const std::vector<sv_counts> &svs)
{
    std::string out =
        std::to_string(svs.size()) + " SV's found\nWill now count data points in file\n";
    int used = 0, alloc = 0, flags = 0;
    char line[128];
    for (const auto &c : svs) {
        std::snprintf(line, sizeof line, "%d points (%d allocated) and %d flags for SV%d\n", c.used,
                      c.alloc, c.flags, c.sv);
        out += line;
        used += c.used;
        alloc += c.alloc;
        flags += c.flags;
    }
    std::snprintf(line, sizeof line, "\n%d points (%d allocated) and %d flags\n", used, alloc,
                  flags);
    return out + line + "Will now read data points into memory\n";
}

// Files the reader must turn down, each with its messages on standard output.
TEST_F(bad_input_fixture, RejectedFilesGiveTheirMessage)
{
    const std::string not_compact = "File is not COMPACT format, can not read\nFile: in.cmp\n";
    const std::string no_sv_line = "No EPOCH or SVS line\nFile: in.cmp\n";
    const struct {
        const char *name;
        std::string content;
        std::string reader; // everything the reader prints
    } cases[] = {
        {"empty file", "", "First line of data file is empty!\nFile: in.cmp\n"},
        {"empty first line", "\nCOMPACT\nSVS 1:\n1 1\n5\n",
         "First line of data file is empty!\nFile: in.cmp\n"},
        {"binary with NUL bytes",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\n\0\0\xff\xfe",
                     25) +
             repeat(std::string("\0\x01\x1a\r\n\xff", 6), 200),
         not_compact},
        {"NUL bytes before the format name", std::string("\0\0COMPACT\nSVS 1:\n1 1\n5\n", 23),
         not_compact},
        {"NUL byte after the format name", std::string("COMPACT\0\nSVS 1:\n1 1\n5\n", 22),
         not_compact},
        {"one 10 MB line", std::string(10 << 20, 'x'), not_compact},
        {"format name with a trailing blank", "COMPACT \nSVS 1:\n1 1\n5\n", not_compact},
        {"format name in lower case", "compact\nSVS 1:\n1 1\n5\n", not_compact},
        {"header with no SV line", "COMPACT\nSITE X\nINTERVAL 30\n1 1\n5\n", no_sv_line},
        {"SV line last, with no line feed", "COMPACT\nSVS 1: 2:", no_sv_line},
        {"10 MB of header with no SV line",
         "COMPACT\n" + repeat(std::string(999, 'h') + "\n", 10500), no_sv_line},
        {"SV line without entries", "COMPACT\nSVS 1 2 3\n1 1\n5\n",
         "No SVS poairs in the header line!\nFile in.cmp\n"},
        {"SV line and nothing else", "COMPACT\nSVS 1: 2:\n",
         "2 SV's found\nNo data lines found\nFile: in.cmp\n"},
        {"value line missing at the end", "COMPACT\nSVS 1: 2:\n2 1 2\n",
         load_lines({{1, 1, 0, 1}, {1, 1, 0, 2}}) + "Empty data line found!\n"},
        {"empty value line in the middle", "COMPACT\nSVS 7:\n1 1\n5\n-1\n\n-1\n6\n",
         load_lines({{3, 3, 0, 7}}) + "Empty data line found!\n"},
        // 10497 pieces of 999 characters or less, records and value lines in
        // turn: the last record has no value line.
        {"data of one 10 MB line", "COMPACT\nSVS 1:\n" + repeat("1 ", 5 << 20) + "\n",
         load_lines({{5249, 5249, 0, 1}}) + "Empty data line found!\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path("in.cmp"), c.content);
        const auto before = snapshot(dir);
        const program_result r = svplot({"-QUIT", "in.cmp"});
        expect_no_fault(r);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, "Will now load file in.cmp\n" + c.reader + NO_FILES);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(snapshot(dir), before);
    }
}

// Files at the edges of the format that load and are drawn, with the counts
// the format defines for them.
TEST_F(bad_input_fixture, ExtremeFilesLoadAndDraw)
{
    // 999 characters of SV line, then its rest, read as a header line.
    const std::string sv_line_999 = "SVS " + repeat("1: ", 331) + "1:" + "Y 5: 6:";
    const int cut_svs = 332;
    std::vector<sv_counts> cut_counts(cut_svs, sv_counts{0, 0, 0, 1});
    cut_counts[0] = cut_counts[1] = {1, 1, 0, 1};

    std::vector<sv_counts> hundred;
    for (int i = 1; i <= 100; ++i)
        hundred.push_back({1, 1, 0, i < 100 ? i : 10}); // "100:" reads as 10

    const std::string huge = "1073741824 1073741824 1073741824\n";
    const struct {
        const char *name;
        std::string content;
        std::string reader;
    } cases[] = {
        {"value line longer than its record", "COMPACT\nSVS 1: 2:\n2 1 2\n1 2 3 4 5\n",
         load_lines({{1, 1, 0, 1}, {1, 1, 0, 2}})},
        {"SV line of 100 entries",
         "COMPACT\nSVS " + numbers(1, 100, ":") + "\n100 " + numbers(1, 100) + "\n" +
             numbers(1, 100) + "\n",
         load_lines(hundred)},
        {"SV line longer than a line", "COMPACT\n" + sv_line_999 + "\n2 1 2\n1 2\n",
         load_lines(cut_counts)},
        {"values of 1e39 and -1e39", "COMPACT\nSVS 1: 2:\n2 1 2\n1e39 -1e39\n-1\n1 2\n",
         load_lines({{2, 2, 1, 1}, {2, 2, 1, 2}})},
        {"nan and inf as text", "COMPACT\nSVS 1: 2: 3:\n3 1 2 3\nnan inf -nan1\n-1\n1 -inf1 2\n",
         load_lines({{2, 2, 3, 1}, {2, 2, 6, 2}, {2, 2, 3, 3}})},
        {"every value equal and huge",
         "COMPACT\nSVS 1: 2: 3:\n3 1 2 3\n" + repeat(huge + "-1\n", 20) + huge,
         load_lines({{21, 21, 0, 1}, {21, 21, 0, 2}, {21, 21, 0, 3}})},
        {"one value, marks everywhere", "COMPACT\nSVS 1:\n1 1\nabc5xyz\n",
         load_lines({{1, 1, 6, 1}})},
        // Outside the format: the reader takes the first sv_count positions of
        // a record and passes over the values of positions it does not have.
        {"record count far larger than the SV list",
         "COMPACT\nSVS 1: 2:\n40 " + numbers(1, 40) + "\n" + numbers(1, 40) + "\n",
         load_lines({{1, 1, 0, 1}, {1, 1, 0, 2}})},
        {"positions 0, negative and beyond the SV list",
         "COMPACT\nSVS 1: 2:\n3 0 -1 3\n1 2 3\n2 1 2147483647\n4 5\n1 -2147483648\n6\n"
         "99999999999 1 2\n7 8\n",
         load_lines({{2, 2, 0, 1}, {1, 1, 0, 2}})},
        // An empty token or one of marks only gives a point; its marks are
        // counted and kept.
        {"value line shorter than its record, tokens of marks only",
         "COMPACT\nSVS 1: 2: 3:\n3 1 2 3\n5\n-1\nabc + xyz\n",
         load_lines({{2, 2, 3, 1}, {2, 2, 1, 2}, {2, 2, 3, 3}})},
        // A token is cut after 119 characters: here the digit at its end.
        {"tokens of 500 characters",
         "COMPACT\nSVS 1: 2:\n2 1 2\n" + std::string(500, '1') + " " + std::string(499, 'a') +
             "5\n",
         load_lines({{1, 1, 0, 1}, {1, 1, 119, 2}})},
        {"NUL bytes in value lines",
         std::string("COMPACT\nSVS 1: 2:\n2 1 2\n\0"
                     "5 6\0\n-1\n\0\0\n",
                     36),
         load_lines({{2, 2, 0, 1}, {2, 2, 0, 2}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path("in.cmp"), c.content);
        const auto before = snapshot(dir);
        const program_result r = svplot({"-QUIT", "-ALL", "in.cmp"});
        expect_no_fault(r);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "Will now load file in.cmp\n" + c.reader + "Finished reading data\n" +
                             LOADED_TAIL);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(snapshot(dir), before);
    }
}

// Garbage after a good header, in lines of 1 to 80 characters: whatever the
// reader makes of it, the run ends with a loaded file drawn or with the
// no-files lines, and nothing else.
TEST_F(bad_input_fixture, GarbageAfterAGoodHeader)
{
    std::mt19937 random(20260101);
    const std::string alphabets[] = {
        "", // every byte value but the line feed
        "0123456789     -.*+e",
        "0123456789 -1\r\x1a\t",
        "12 :SVS-.abc*",
    };
    const std::string star_warning = "*'s in data! sv ";
    for (const std::string &alphabet : alphabets) {
        for (int run = 0; run < 3; ++run) {
            std::string content = "COMPACT\nSVS 1: 2: 3: 4: 5:\n";
            while (content.size() < 65536) {
                for (unsigned n = 1 + random() % 80; n > 0; --n) {
                    const unsigned r = random();
                    const char c = alphabet.empty() ? static_cast<char>(r & 255)
                                                    : alphabet[r % alphabet.size()];
                    content += c == '\n' ? ' ' : c;
                }
                content += '\n';
            }
            SCOPED_TRACE("alphabet '" + alphabet + "', run " + std::to_string(run));
            write_file(path("in.cmp"), content);
            const program_result r = svplot({"-QUIT", "-ALL", "-S", "3", "in.cmp"});
            expect_no_fault(r);
            const std::string tail = r.status == 0 ? LOADED_TAIL : NO_FILES;
            EXPECT_TRUE(r.status == 0 || r.status == 255) << r.status;
            ASSERT_GE(r.out.size(), tail.size());
            EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
            // Standard error holds at most the warnings for '*'.
            for (size_t at = 0; at < r.err.size(); at = r.err.find('\n', at) + 1)
                EXPECT_EQ(r.err.compare(at, star_warning.size(), star_warning), 0) << r.err;
        }
    }
}

// The reader fetches a file in blocks of 64 KB. Header lines that move the
// data across the end of the first block, to every position in its first
// 60 bytes (a CR LF, a mark, a '*', a Ctrl-Z, a line of 999 + 500 characters
// cut in two), change nothing that the run prints.
TEST_F(bad_input_fixture, DataAcrossTheReadersBlocks)
{
    const std::string data = "SVS 5: 12:\r\n2 1 2\r\n 1.25 a-0.50\r\n-1\r\n1.30 *\r\n1 2\r\n4" +
                             std::string(1497, ' ') + "9\r\n2 1 2\r\n3 4\r\n-1\r\n5b 6\r\n" +
                             "END\r\n\x1a";
    write_file(path("in.cmp"), "COMPACT\r\n" + data);
    const program_result plain = svplot({"-QUIT", "in.cmp"});
    ASSERT_EQ(plain.status, 0) << plain.out;
    for (int before_end = 0; before_end <= 60; ++before_end) {
        SCOPED_TRACE(std::to_string(before_end) + " bytes before the end of the first block");
        std::string file = "COMPACT\r\n";
        const size_t target = 65536 - before_end;
        while (file.size() < target) { // header lines of 3 to 900 bytes
            const size_t left = target - file.size();
            const size_t n = left <= 900 ? left : left - 900 >= 3 ? 900 : 897;
            file += 'H';
            file.append(n - 3, 'h');
            file += "\r\n";
        }
        ASSERT_EQ(file.size(), target);
        write_file(path("in.cmp"), file + data);
        const program_result r = svplot({"-QUIT", "in.cmp"});
        expect_no_fault(r);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, plain.out);
        EXPECT_EQ(r.err, plain.err);
    }
}

// Arguments that name nothing that can be read twice from its start are
// reported on standard error: directories and a pipe nobody writes to.
TEST_F(bad_input_fixture, PathsThatCannotBeReadAreSkipped)
{
    fs::create_directory(path("adir"));
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    const auto before = snapshot(dir);
    const program_result r = svplot({"-QUIT", "adir", "missing.cmp", ".", "/", "fifo"});
    expect_no_fault(r);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, NO_FILES);
    EXPECT_EQ(r.err,
              "Could not open file 'adir'\nCould not open file 'missing.cmp'\n"
              "Could not open file '.'\nCould not open file '/'\nCould not open file 'fifo'\n");
    EXPECT_EQ(snapshot(dir), before);
}

// Devices read as files: one that never ends, one that is always empty.
TEST_F(bad_input_fixture, DevicesAreReadAsFiles)
{
    const program_result r = svplot({"-QUIT", "/dev/zero", "/dev/null"});
    expect_no_fault(r);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, std::string("Will now load file /dev/zero\n"
                                 "File is not COMPACT format, can not read\nFile: /dev/zero\n"
                                 "Will now load file /dev/null\n"
                                 "First line of data file is empty!\nFile: /dev/null\n") +
                         NO_FILES);
    EXPECT_EQ(r.err, "");
}

TEST_F(bad_input_fixture, UnreadableFileIsSkipped)
{
    if (!can_run_as_plain_user())
        GTEST_SKIP() << "root reads a file whatever its permission bits, and setpriv is missing";
    write_file(path("in.cmp"), "COMPACT\nSVS 1:\n1 1\n5\n");
    ASSERT_EQ(chmod(path("in.cmp").c_str(), 0), 0);
    const program_result r = svplot({"-QUIT", "in.cmp"});
    expect_no_fault(r);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, NO_FILES);
    EXPECT_EQ(r.err, "Could not open file 'in.cmp'\n");
}

const char SMALL_FILE[] = "COMPACT\nSVS 5: 12:\n2 1 2\n1.25 a-0.50\n-1\n1.30 2\n";

// A path of 300 characters (directories of 99), to a good and to a bad file.
TEST_F(bad_input_fixture, LongPathsAreShownWhole)
{
    const std::string rel = repeat("d", 99) + "/" + repeat("e", 99);
    fs::create_directories(path(rel));
    const std::string good = rel + "/" + repeat("g", 96) + ".cmp";
    const std::string bad = rel + "/" + repeat("b", 96) + ".cmp";
    ASSERT_EQ(good.size(), 300u);
    write_file(path(good), SMALL_FILE);
    write_file(path(bad), "not a COMPACT file\n");
    const auto before = snapshot(dir);
    const program_result r = svplot({"-QUIT", "-DUMP", bad, good});
    expect_no_fault(r);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, r.out.find(" SV's found")),
              "Will now load file " + bad + "\nFile is not COMPACT format, can not read\nFile: " +
                  bad + "\nWill now load file " + good + "\n2");
    EXPECT_EQ(r.err, "");
    auto after = snapshot(dir);
    EXPECT_EQ(after.erase("/morlen.ps"), 1u);
    EXPECT_EQ(after, before);
}

// Counts beyond any file: one group that never fills, a decimation that
// never takes a record. Values past the range of int are held at its limit.
TEST_F(bad_input_fixture, HugeSmoothingAndDecimation)
{
    write_file(path("a.cmp"), SMALL_FILE);
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"-S", "99999999999"},
         "Smoothing: Averaging every 2147483647 points\n" +
             ("Will now load file a.cmp\n" + load_lines({{2, 1, 0, 5}, {2, 1, 1, 12}}))},
        {{"-D", "2147483647"},
         "Decimating: Taking every 2147483647 points\n" +
             ("Will now load file a.cmp\n" + load_lines({{0, 0, 0, 5}, {0, 0, 0, 12}}))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-QUIT", "-ALL", "-DUMP", "a.cmp"});
        const program_result r = svplot(args);
        expect_no_fault(r);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out + "Finished reading data\n" + LOADED_TAIL);
    }
}

// A thousand files on one command line: every one is loaded and drawn, in
// panels far too small to show anything.
TEST_F(bad_input_fixture, AThousandFiles)
{
    write_file(path("a.cmp"), SMALL_FILE);
    std::vector<std::string> args = {"-QUIT", "-ALL", "-DUMP"};
    for (int i = 0; i < 1000; ++i)
        args.push_back(i % 2 ? "a.cmp" : "./a.cmp");
    const program_result r = svplot(args);
    expect_no_fault(r);
    EXPECT_EQ(r.status, 0);
    size_t loads = 0;
    for (size_t at = r.out.find("Finished reading data\nAutoscaling data\n");
         at != std::string::npos;
         at = r.out.find("Finished reading data\nAutoscaling data\n", at + 1))
        ++loads;
    EXPECT_EQ(loads, 1000u);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(read_file(path("morlen.ps")).find("640 480 4 [640 0 0 -480 0 480]"),
              std::string::npos);
}

// A morlen.ps that cannot be opened for appending stays as it is.
TEST_F(bad_input_fixture, DumpFileThatCannotBeOpened)
{
    write_file(path("a.cmp"), SMALL_FILE);
    fs::create_directory(path("morlen.ps"));
    write_file(path("morlen.ps/page.ps"), "%!\n");
    const auto before = snapshot(dir);
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-QUIT", "-DUMP", "a.cmp"},
          {"-RMPS", "-QUIT", "-DUMP", "a.cmp"}}) {
        const program_result r = svplot(args);
        expect_no_fault(r);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "Could not open morlen.ps in plt_dump_screen\n");
        EXPECT_EQ(r.out.substr(r.out.size() - sizeof LOADED_TAIL + 1), LOADED_TAIL);
        EXPECT_EQ(snapshot(dir), before);
    }
}

TEST_F(bad_input_fixture, ReadOnlyDumpFile)
{
    if (!can_run_as_plain_user())
        GTEST_SKIP() << "root writes a file whatever its permission bits, and setpriv is missing";
    write_file(path("a.cmp"), SMALL_FILE);
    write_file(path("morlen.ps"), "%!\nan earlier page\n");
    ASSERT_EQ(chmod(path("morlen.ps").c_str(), 0444), 0);
    const auto before = snapshot(dir);
    const program_result r = svplot({"-QUIT", "-DUMP", "a.cmp"});
    expect_no_fault(r);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Could not open morlen.ps in plt_dump_screen\n");
    EXPECT_EQ(snapshot(dir), before);
}

// A dump that cannot be written whole says so, and is not left half written:
// a morlen.ps that existed keeps exactly what it held, a new one is not left.
TEST_F(bad_input_fixture, DumpThatCannotBeWrittenWhole)
{
    write_file(path("a.cmp"), SMALL_FILE);
    const std::string failed = "Could not write morlen.ps in plt_dump_screen\n";

    // A device that is always full is no file to keep pages in: it is not
    // opened at all.
    ASSERT_EQ(symlink("/dev/full", path("morlen.ps").c_str()), 0);
    auto before = snapshot(dir);
    program_result r = svplot({"-QUIT", "-DUMP", "a.cmp"});
    expect_no_fault(r);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Could not open morlen.ps in plt_dump_screen\n");
    EXPECT_EQ(snapshot(dir), before);
    fs::remove(path("morlen.ps"));

    // A file size limit stands in for a full disk: writes past 100 KB fail.
    // A colour page of a 640x480 screen takes about 155 KB, a mono one 80 KB.
    const std::string full_disk = "trap '' XFSZ; ulimit -f 100";
    before = snapshot(dir);
    r = svplot({"-QUIT", "-DUMP", "a.cmp"}, full_disk);
    expect_no_fault(r);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, failed);
    EXPECT_EQ(snapshot(dir), before) << "a half-written new morlen.ps was left";

    ASSERT_EQ(svplot({"-QUIT", "-DUMP", "-MONO", "a.cmp"}).status, 0);
    before = snapshot(dir);
    r = svplot({"-QUIT", "-DUMP", "a.cmp"}, full_disk);
    expect_no_fault(r);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, failed);
    EXPECT_EQ(snapshot(dir), before) << "the pages of morlen.ps were damaged";
}

} // namespace
