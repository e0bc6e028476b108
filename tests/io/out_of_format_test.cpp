// Input outside the COMPACT format: the reader stays inside its arrays and
// both passes agree on what they read.
#include "reader_fixture.h"

#include "io/compact_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/types.h>
#include <vector>

namespace
{

// Counted points and flags per SV, from the reader's counts lines.
struct counted {
    int points, flags;
};

// The place in the result is the order of the counts lines, which expect_sound uses as the trace
// index; the SV number is read only to recognise the line.
std::vector<counted> counts_of(const std::string &out)
{
    std::vector<counted> all;
    size_t at = 0;
    for (;;) {
        const size_t end = out.find('\n', at);
        if (end == std::string::npos)
            break;
        const std::string line = out.substr(at, end - at);
        int used = 0, alloc = 0, flags = 0, sv = 0;
        // All four numbers must be found for the line to count. The allocated number is kept as
        // points, since that is the bound on what may be stored.
        if (line.find("for SV") != std::string::npos &&
            std::sscanf(line.c_str(), "%d points (%d allocated) and %d flags for SV%d", &used,
                        &alloc, &flags, &sv) == 4)
            all.push_back({alloc, flags});
        at = end + 1;
    }
    return all;
}

// What every loaded file must hold, whatever its input.
void expect_sound(const read_outcome &r)
{
    // A reading that left no traces has nothing to check, and r.trace would follow a null pointer.
    if (r.file->traces == nullptr)
        return;
    const std::vector<counted> c = counts_of(r.out);
    for (int i = 0; i < r.file->sv_count; ++i) {
        const sv_trace &t = r.trace(i);
        ASSERT_GE(t.n_points, 0);
        // The bounds are compared only when there is one counts line for each SV. Otherwise c[i]
        // could belong to another trace or lie past the end of the list.
        if (static_cast<int>(c.size()) == r.file->sv_count) {
            ASSERT_LE(t.n_points, c[i].points) << "trace " << i;
            ASSERT_LE(t.n_marks, c[i].flags) << "trace " << i;
        }
        // A mark must belong to a stored point, so a trace without points can have no marks.
        for (int k = 0; k < t.n_marks; ++k) {
            ASSERT_GE(t.marks[k].point_index, 0);
            ASSERT_LT(t.marks[k].point_index, t.n_points);
        }
    }
}

TEST(OutOfFormat, RecordsNamingMissingSvs)
{
    // Record lists name positions in the SVS line, counted from 1. A position that does not exist
    // still uses up its value: "3 0 2 9" with "1 2 3" gives only the 2, to the second SV. A repeat
    // keeps the bad position too, so "2 5 1" with "1 2" and then "3 4" gives the first SV 2 and 4.
    const struct {
        const char *name;
        const char *records; // after "COMPACT\nSVS 1: 2:\n"
        std::vector<float> y0, y1;
    } cases[] = {
        {"more SVs listed than the file has", "3 1 2 1\n1 2 3\n", {1}, {2}},
        {"huge count", "99999999999 2 1\n5 6\n-1\n7 8\n", {6, 8}, {5, 7}},
        {"position 0 and beyond the last", "3 0 2 9\n1 2 3\n", {}, {2}},
        {"negative position", "2 -1 1\n4 5\n", {5}, {}},
        {"repeat of a list with a bad position", "2 5 1\n1 2\n-1\n3 4\n", {2, 4}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        read_outcome r;
        read_text(&r, std::string("COMPACT\nSVS 1: 2:\n") + c.records);
        // Bad positions and counts do not make the reading fail; only their values are left out.
        ASSERT_EQ(r.result, 1);
        EXPECT_EQ(r.ys(0), c.y0);
        EXPECT_EQ(r.ys(1), c.y1);
        expect_sound(r);
    }
}

TEST(OutOfFormat, HeaderLineThatIsNoLetterLine)
{
    // Lines before the SV line that do not begin with a letter: both passes
    // start at the first record line after the SV line.
    const char *headers[] = {"\n", "123 not a letter\n", " indented\n\n"};
    for (const char *h : headers) {
        SCOPED_TRACE(h);
        read_outcome r;
        read_text(&r,
                  std::string("COMPACT\n") + h + "SVS 1: 2:\nMore header\n2 1 2\n5 6\n-1\n7 8\n");
        ASSERT_EQ(r.result, 1);
        // The two records give x values 2 and 3. The second comes from the "-1" line, which
        // repeats the list one step further on.
        EXPECT_EQ(r.xs(0), (std::vector<float>{2, 3}));
        EXPECT_EQ(r.ys(0), (std::vector<float>{5, 7}));
        EXPECT_EQ(r.ys(1), (std::vector<float>{6, 8}));
        expect_sound(r);
    }
}

TEST(OutOfFormat, TokensWithoutNumbersAndLongTokens)
{
    const std::string q150(150, 'q');
    // A token of marks alone has value 0, and so has a missing token. Tokens are cut to 119
    // characters before they are taken apart: 150 letters followed by a 1 lose the digit and give
    // 0 with 119 marks, while a leading 5 is kept and leaves room for 118.
    const struct {
        const char *name;
        std::string values;
        std::vector<float> y;
        int marks0; // marks stored, and flags counted, for the first SV
    } cases[] = {
        {"marks only", "abc 4", {0, 4}, 3},
        {"too few tokens", "4", {4, 0}, 0},
        {"empty tokens after blanks", "4     ", {4, 0}, 0},
        {"long token cut to 119 characters", q150 + "1 2", {0, 2}, 119},
        {"long token's trailing marks cut", "5" + q150 + " 2", {5, 2}, 118},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        read_outcome r;
        read_text(&r, "COMPACT\nSVS 1: 2:\n2 1 2\n" + c.values + "\n");
        ASSERT_EQ(r.result, 1);
        EXPECT_EQ((std::vector<float>{r.ys(0)[0], r.ys(1)[0]}), c.y);
        EXPECT_EQ(r.trace(0).n_marks, c.marks0);
        // The flags come from the counting pass and the marks from the storing pass, so equal
        // numbers show that both cut the long tokens alike.
        EXPECT_EQ(counts_of(r.out).at(0).flags, c.marks0);
        expect_sound(r);
    }
    // Several marks in one token all belong to the same point, here point 0, and keep their order
    // in the text.
    read_outcome r;
    read_text(&r, "COMPACT\nSVS 1:\n1 1\nabc\n");
    EXPECT_EQ(r.marks(0), "0:a 0:b 0:c");
}

TEST(OutOfFormat, FileChangedBetweenPassesStoresNoMoreThanCounted)
{
    const std::string head = "COMPACT\nSVS 1: 2:\n";
    std::string more;
    for (int i = 0; i < 50; ++i)
        more += "2 1 2\nab1 cd2\n";
    // The first text counts one point and no flags per SV; the second offers 50 records with marks
    // on each value. The null pointer and the 0 are only placeholders, as open_changing sets both
    // fields.
    changing c{head + "2 1 2\n1 2\n", head + more, nullptr, 0};
    // Opened here and not through read_changing, which works on its own copy of c: the test must
    // look at c.now afterwards.
    FILE *f = open_changing(&c);
    ASSERT_NE(f, nullptr);
    read_outcome r;
    r.file = static_cast<plot_file *>(std::calloc(1, sizeof(plot_file)));
    testing::internal::CaptureStdout();
    const int result = io_rdfl("changing", f, r.file, read_options{});
    r.out = testing::internal::GetCapturedStdout();
    std::fclose(f);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(c.now, &c.second); // the storing pass did read the changed text
    EXPECT_EQ(r.trace(0).n_points, 1);
    EXPECT_EQ(r.trace(0).n_marks, 0);
    expect_sound(r);
}

TEST(OutOfFormat, MoreDigitsOnlyValuesThanCountedAreDropped)
{
    // The storing pass meets more records of reference numbers than were counted,
    // for one SV more than for the other: each trace keeps what was counted
    // for it, the first values, as the reference reading keeps them.
    const std::string head = "COMPACT\nSVS 1: 2:\n";
    std::string more = "2 1 2\n";
    for (int i = 0; i < 40; ++i) {
        more += std::to_string(i) + ".5 -" + std::to_string(i) + ".25\n";
        // The record for SV 1 alone gives it one value more than SV 2, so the two traces run over
        // their counts by different amounts.
        if (i == 20)
            more += "1 1\n7\n2 1 2\n"; // SV 1 alone, then both again
        else if (i < 39)
            more += "-1\n";
    }
    // In the counted text, "1 2" is a record listing only the second SV, which gets 5 from it.
    // That is why SV 2 has one point more than SV 1.
    changing c{head + "2 1 2\n1 2\n-1\n3 4\n1 2\n5\n2 1 2\n6 7\n", head + more, nullptr, 0};
    read_outcome fast, reference;
    // c is passed by value, so both readers start from the first text and see the change at their
    // own second pass.
    read_changing(&fast, c, io_rdfl);
    read_changing(&reference, c, io_rdfl_reference);
    ASSERT_EQ(fast.result, 1);
    ASSERT_EQ(fast.out, reference.out);
    // Counted: 3 points for SV 1, 4 for SV 2.
    EXPECT_EQ(fast.xs(0), (std::vector<float>{2, 3, 4}));
    // Halves and quarters of this size are exact in single precision, so the values can be
    // compared without a tolerance.
    EXPECT_EQ(fast.ys(0), (std::vector<float>{0.5f, 1.5f, 2.5f}));
    EXPECT_EQ(fast.xs(1), (std::vector<float>{2, 3, 4, 5}));
    EXPECT_EQ(fast.ys(1), (std::vector<float>{-0.25f, -1.25f, -2.25f, -3.25f}));
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(fast.xs(t), reference.xs(t));
        EXPECT_EQ(fast.ys(t), reference.ys(t));
    }
    expect_sound(fast);
}

TEST(OutOfFormat, RandomTextStaysInsideArrays)
{
    std::mt19937 rng(77);
    // Single pieces and their joins make signs without digits, counts too large for int, tabs,
    // carriage returns and marks. Blanks appear three times so that lines fall into several
    // tokens.
    const char *pieces[] = {"1", "2", "3", "-1", "0",  " ", " ",           "  ", "*",  "a",  "Z",
                            "-", ".", "e", "+",  "\r", "9", "99999999999", "-5", "\t", "END"};
    for (int trial = 0; trial < 400; ++trial) {
        std::string text = "COMPACT\nSVS 1: 2: 3:\n";
        const int lines = static_cast<int>(rng() % 60);
        for (int l = 0; l < lines; ++l) {
            // From 0 to 11 pieces, so empty lines occur as well.
            const int n = static_cast<int>(rng() % 12);
            for (int k = 0; k < n; ++k)
                text += pieces[rng() % (sizeof pieces / sizeof *pieces)];
            // About one line in 200 gets 1200 digits, more than the 999 characters a line holds,
            // so the reader receives it in parts.
            if (rng() % 200 == 0)
                text += std::string(1200, '7');
            text += '\n';
        }
        // Each text is read with and without smoothing and decimation, since both change how many
        // points are kept from the same records.
        for (int smooth : {1, 3}) {
            for (int every : {1, 2}) {
                read_outcome r;
                read_text(&r, text, smooth, every);
                SCOPED_TRACE("trial " + std::to_string(trial));
                expect_sound(r);
                // Random text may also be refused, so the closing message is expected only after a
                // successful reading.
                if (r.result == 1) {
                    EXPECT_NE(r.out.find("Finished reading data\n"), std::string::npos);
                }
            }
        }
    }
}

} // namespace
