// Long files loaded in parallel: the messages, the exit status and the
// loaded data are those of loading the files one after the other.
#include "test_support.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace
{

// A long file (over 512 KiB) of ten SVs, with '*' values and marks now and
// then; crlf writes its lines the DOS way.
std::string long_file(unsigned seed, bool crlf)
{
    // The standard fixes the numbers mt19937 gives for a seed, so a seed always makes the same
    // file. The remainders below keep that, where the library's distributions may differ between
    // implementations.
    std::mt19937 rng(seed);
    const std::string end = crlf ? "\r\n" : "\n";
    std::string text = "COMPACT";
    text += end;
    text += "Generated for the test";
    text += end;
    text += "SVS";
    for (int s = 1; s <= 10; ++s) {
        text += ' ';
        text += std::to_string(s);
        text += ':';
    }
    text += end;
    int listed = 0;
    // Every 700th row writes a count and a new list of SVs, and the rows between write "-1" and
    // keep the list before them. Row 0 is one of the former, so listed is set before any values
    // are written.
    for (int r = 0; text.size() < 600 * 1024; ++r) {
        if (r % 700 == 0) {
            // Gives 6 to 10, never more than the ten SVs named in the header.
            listed = 6 + static_cast<int>(rng() % 5);
            text += std::to_string(listed);
            for (int j = 1; j <= listed; ++j) {
                text += ' ';
                text += std::to_string(j);
            }
        } else {
            text += "-1";
        }
        text += end;
        for (int j = 0; j < listed; ++j) {
            if (j > 0)
                text += ' ';
            // One draw decides both oddities: 0 writes '*' in place of a number, 1 to 3 put an S
            // after the number, and the other 4996 values write a plain number.
            const unsigned k = rng() % 5000;
            if (k == 0)
                text += '*';
            else {
                // The cast comes before the subtraction, which in unsigned arithmetic would wrap
                // instead of going below zero. The whole part runs from -10000 to 9999 and the
                // fraction always has three digits, as in -37.412.
                text += std::to_string(static_cast<int>(rng() % 20000) - 10000);
                text += '.';
                text += std::to_string(100 + rng() % 900);
                if (k < 4)
                    text += 'S';
            }
        }
        text += end;
    }
    text += "END";
    return text + end;
}

struct runs {
    program_result one_by_one, parallel_load;
};

// The two runs differ only in SVPLOT_THREADS. The run with 1 is the reference that the run with 4
// must match.
runs run_both(const std::vector<std::string> &args, const std::string &dir)
{
    runs r;
    r.one_by_one = run_program(args, dir, {{"SVPLOT_THREADS", "1"}});
    r.parallel_load = run_program(args, dir, {{"SVPLOT_THREADS", "4"}});
    return r;
}

TEST(LoadInParallel, SameMessagesStatusAndDataAsOneByOne)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/a.cmp", long_file(1, false));
    write_file(dir + "/b.cmp", long_file(2, true));
    write_file(dir + "/c.cmp",
               std::string("compact\n").append(long_file(3, false))); // long, and refused
    write_file(dir + "/d.cmp", "COMPACT\nSVS 3:\n1 1\n*\n-1\n2.5\n");
    // The missing and the refused file stand between good ones, and a.cmp comes twice, so messages
    // given in the order that loads finish, not the order of the arguments, could show up as a
    // difference.
    const std::vector<std::string> files = {"a.cmp", "missing.cmp", "b.cmp",
                                            "c.cmp", "d.cmp",       "a.cmp"};

    std::vector<std::string> batch = {svplot_bin(), "-QUIT"};
    batch.insert(batch.end(), files.begin(), files.end());
    const runs r = run_both(batch, dir);
    EXPECT_EQ(r.parallel_load.status, 0);
    EXPECT_EQ(r.parallel_load.status, r.one_by_one.status);
    EXPECT_EQ(r.parallel_load.out, r.one_by_one.out);
    EXPECT_EQ(r.parallel_load.err, r.one_by_one.err);
    // Two silent runs would also compare equal, so these two checks make sure that the reference
    // run did report both bad files.
    EXPECT_NE(r.one_by_one.err.find("Could not open file 'missing.cmp'"), std::string::npos);
    EXPECT_NE(r.one_by_one.out.find("File is not COMPACT format"), std::string::npos);

    // Both streams into one: the order between them holds too.
    std::string line = "exec '";
    // With exec the shell is replaced by the program, and the quotes keep a path with spaces in
    // one piece.
    line += svplot_bin();
    line += "' -QUIT";
    for (const std::string &f : files) {
        line += ' ';
        line += f;
    }
    const runs both = run_both({"/bin/sh", "-c", line + " 2>&1"}, dir);
    EXPECT_EQ(both.parallel_load.out, both.one_by_one.out);

    std::vector<std::string> inspect = {inspect_bin()};
    inspect.insert(inspect.end(), files.begin(), files.end());
    const runs data = run_both(inspect, dir);
    EXPECT_EQ(data.parallel_load.status, data.one_by_one.status);
    // Guards the comparison below against passing on two empty or nearly empty outputs.
    EXPECT_GT(data.one_by_one.out.size(), 1000u);
    EXPECT_EQ(data.parallel_load.out, data.one_by_one.out);
}

// With every file refused or missing the status is 255, while the test above ends with 0 because
// some of its files load.
TEST(LoadInParallel, NoFileLoadedEndsAsOneByOne)
{
    const std::string dir = make_temp_dir();
    const std::string refused = std::string("compact\n").append(long_file(4, false));
    write_file(dir + "/x.cmp", refused);
    write_file(dir + "/y.cmp", refused);
    const runs r = run_both({svplot_bin(), "-QUIT", "x.cmp", "y.cmp", "none.cmp"}, dir);
    EXPECT_EQ(r.one_by_one.status, 255);
    EXPECT_EQ(r.parallel_load.status, r.one_by_one.status);
    EXPECT_EQ(r.parallel_load.out, r.one_by_one.out);
    EXPECT_EQ(r.parallel_load.err, r.one_by_one.err);
}

} // namespace
