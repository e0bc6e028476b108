// The COMPACT reader: messages, header failures, records, value tokens.
#include "reader_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// Feeds short COMPACT texts to the reader through read_text and checks the return value, the
// captured output and error text, and the traces left in memory. A successful reading returns 1, a
// failed one -1. The reader goes over the data twice, first counting points and flags and then
// storing them, so printed counts and stored marks are checked apart. Tests must assert a result
// of 1 before calling expect_traces, which uses the plot file without checking it.
const char *const small_file = "COMPACT\n"
                               "SOME HEADER TEXT\n"
                               "SVS 5: 12:\n"
                               "2 1 2\n"
                               " 1.25 a-0.50\n"
                               "-1\n"
                               "1.30 *\n"
                               "0\n"
                               "END\n";

// Two records with values for two SVs make the 4 points. The one flag is the a before -0.50; a
// star is not counted as a flag.
const char *const small_file_out = "2 SV's found\n"
                                   "Will now count data points in file\n"
                                   "2 points (2 allocated) and 0 flags for SV5\n"
                                   "2 points (2 allocated) and 1 flags for SV12\n"
                                   "\n"
                                   "4 points (4 allocated) and 1 flags\n"
                                   "Will now read data points into memory\n"
                                   "Finished reading data\n";

// x holds the epochs and y the values, in record order. marks lists point index, colon and
// character, parted by blanks, so "0:a" is an a on the first point.
struct trace_expect {
    int sv_number;
    std::vector<float> x;
    std::vector<float> y;
    std::string marks;
};

// A failed ASSERT leaves only this helper, not the calling test; it keeps the loop from indexing
// traces that do not exist. Floats are compared without tolerance, though 0 and -0 count as equal.
void expect_traces(const read_outcome &r, const std::vector<trace_expect> &want)
{
    ASSERT_EQ(r.file->sv_count, static_cast<int>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("trace " + std::to_string(i));
        EXPECT_EQ(r.trace(i).sv_number, want[i].sv_number);
        EXPECT_EQ(r.xs(i), want[i].x);
        EXPECT_EQ(r.ys(i), want[i].y);
        EXPECT_EQ(r.marks(i), want[i].marks);
    }
}

TEST(CompactReader, SmallFileGivesItsTracesAndMessages)
{
    const std::string variants[] = {small_file, with_crlf(small_file),
                                    std::string(small_file) + "\x1a",
                                    with_crlf(small_file) + "\x1a"};
    for (const std::string &text : variants) {
        read_outcome r;
        read_text(&r, text);
        ASSERT_EQ(r.result, 1);
        EXPECT_EQ(r.out, small_file_out);
        // The warning gives the position in the SV line, counted from 0, not the SV number:
        // position 1 is SV12.
        EXPECT_EQ(r.err, "*'s in data! sv 1\n");
        // The first record's count of 2 is also its epoch, and the repeat record -1 follows at
        // epoch 3. The record 0 adds no point.
        expect_traces(r, {{5, {2, 3}, {1.25f, 1.30f}, ""}, {12, {2, 3}, {-0.5f, 0}, "0:a"}});
        EXPECT_EQ(r.file->smooth_count, 1);
        EXPECT_STREQ(r.file->file_name, "test.cmp");
        EXPECT_EQ(r.file->path, nullptr);
    }
}

TEST(CompactReader, HeaderFailures)
{
    const std::string sv_found = "1 SV's found\n";
    // The first line must be exactly COMPACT, apart from its line end. Header lines need their
    // line feed: "SVS 5:" at the very end of the text is not taken as an SV line, nor is "1 1"
    // there taken as a first record.
    const struct {
        const char *text;
        std::string out;
    } cases[] = {
        {"", "First line of data file is empty!\nFile: test.cmp\n"},
        {"\nCOMPACT\n", "First line of data file is empty!\nFile: test.cmp\n"},
        {"\r\nSVS 1:\n", "First line of data file is empty!\nFile: test.cmp\n"},
        {"\x1a"
         "COMPACT\n",
         "First line of data file is empty!\nFile: test.cmp\n"},
        {"COMPACT", "No EPOCH or SVS line\nFile: test.cmp\n"},
        {"COMPACT\n", "No EPOCH or SVS line\nFile: test.cmp\n"},
        {"COMPACT\nheader\nSVS 5:", "No EPOCH or SVS line\nFile: test.cmp\n"},
        {"COMPACT\nEPOC 1:\nSV 1:\n1 1\n1\n", "No EPOCH or SVS line\nFile: test.cmp\n"},
        {"COMPACT \nSVS 1:\n", "File is not COMPACT format, can not read\nFile: test.cmp\n"},
        {"compact\nSVS 1:\n", "File is not COMPACT format, can not read\nFile: test.cmp\n"},
        {" COMPACT\nSVS 1:\n", "File is not COMPACT format, can not read\nFile: test.cmp\n"},
        {"COMPACTX\nSVS 1:\n", "File is not COMPACT format, can not read\nFile: test.cmp\n"},
        {"COMPACT\nSVS\n1 1\n1\n", "No SVS poairs in the header line!\nFile test.cmp\n"},
        {"COMPACT\nSVS:1 2\n1 1\n1\n", "No SVS poairs in the header line!\nFile test.cmp\n"},
        {"COMPACT\nSVS 5:\nEND\n", sv_found + "No data lines found\nFile: test.cmp\n"},
        {"COMPACT\nSVS 5:\n1 1", sv_found + "No data lines found\nFile: test.cmp\n"},
        {"COMPACT\nSVS 5:\nheader", sv_found + "No data lines found\nFile: test.cmp\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        read_outcome r;
        read_text(&r, c.text);
        EXPECT_EQ(r.result, -1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
    // A NUL after the keyword is no COMPACT line either.
    read_outcome r;
    // The length 22 keeps the text after the NUL. Without it the string would end at "COMPACT" and
    // fail with the message about the SV line instead.
    read_text(&r, std::string("COMPACT\0\nSVS 1:\n1 1\n1\n", 22));
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.out, "File is not COMPACT format, can not read\nFile: test.cmp\n");
}

TEST(CompactReader, SvLineGivesNumbersInOrder)
{
    // The keyword is matched by its beginning, so SVSX and EPOCHS pass. An empty list of numbers
    // means the line must be rejected.
    const struct {
        const char *sv_line;
        std::vector<int> numbers;
    } cases[] = {
        {"SVS 5: 12:", {5, 12}},
        {"EPOCH 05:x 31:y", {5, 31}},
        {"SVS 5 :", {50}},
        {"SVSX 7:", {7}},
        {"EPOCHS   1:a   2:b  ", {1, 2}},
        {"SVS 1:2:", {1, 0}}, // two ':' but one entry: the missing one is 0
        {"SVS 9", {}},        // no ':' at all: rejected
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sv_line);
        read_outcome r;
        // The added empty line is needed: as an empty first record line it ends the data with
        // success, while a file without a record line fails.
        read_text(&r, std::string("COMPACT\n") + c.sv_line + "\n\n");
        if (c.numbers.empty()) {
            EXPECT_EQ(r.result, -1);
            continue;
        }
        ASSERT_EQ(r.result, 1);
        ASSERT_EQ(r.file->sv_count, static_cast<int>(c.numbers.size()));
        for (size_t i = 0; i < c.numbers.size(); ++i)
            EXPECT_EQ(r.trace(i).sv_number, c.numbers[i]);
    }
}

// The line of letters is skipped as header text. The empty line then ends the data before "1 1" is
// reached, and the reading still succeeds.
TEST(CompactReader, EmptyFirstRecordLineGivesNoPoints)
{
    read_outcome r;
    read_text(&r, "COMPACT\nSVS 3: 4:\nA LETTER LINE\n\n1 1\n7\n");
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.out, "2 SV's found\n"
                     "Will now count data points in file\n"
                     "0 points (0 allocated) and 0 flags for SV3\n"
                     "0 points (0 allocated) and 0 flags for SV4\n"
                     "\n"
                     "0 points (0 allocated) and 0 flags\n"
                     "Will now read data points into memory\n"
                     "Finished reading data\n");
    expect_traces(r, {{3, {}, {}, ""}, {4, {}, {}, ""}});
}

TEST(CompactReader, RecordsAndEpochs)
{
    // The first record's count sets the epoch, and each later record adds 1, even one that lists
    // no SV and so takes no value line. In the blank line case the blank record uses up epoch 2,
    // so the points lie at 1 and 3. A first count of -1 puts the next record at 0. Later negative
    // counts, -1 and -7 alike, repeat the previous list.
    const struct {
        const char *name;
        const char *records; // after "COMPACT\nSVS 1: 2: 3:\n"
        std::vector<trace_expect> want;
    } cases[] = {
        {"first epoch from the first count",
         "3 1 2 3\n1 2 3\n-1\n4 5 6\n",
         {{1, {3, 4}, {1, 4}, ""}, {2, {3, 4}, {2, 5}, ""}, {3, {3, 4}, {3, 6}, ""}}},
        {"repeat keeps the list",
         "2 1 3\n1 3\n-1\n4 6\n-7\n7 9 99\n",
         {{1, {2, 3, 4}, {1, 4, 7}, ""}, {2, {}, {}, ""}, {3, {2, 3, 4}, {3, 6, 9}, ""}}},
        {"blank record line lists no SV",
         "1 2\n5\n   \n1 2\n6\n",
         {{1, {}, {}, ""}, {2, {1, 3}, {5, 6}, ""}, {3, {}, {}, ""}}},
        {"END with a leading blank is a record",
         "1 1\n5\n END\n1 1\n6\nEND\n1 1\n9\n",
         {{1, {1, 3}, {5, 6}, ""}, {2, {}, {}, ""}, {3, {}, {}, ""}}},
        {"empty line ends the data",
         "1 1\n5\n\n1 1\n6\n",
         {{1, {1}, {5}, ""}, {2, {}, {}, ""}, {3, {}, {}, ""}}},
        {"leading blanks and extra tokens",
         "  2   3 1\n   7    8  9 10\n",
         {{1, {2}, {8}, ""}, {2, {}, {}, ""}, {3, {2}, {7}, ""}}},
        {"same SV twice in a record",
         "2 1 1\n1 2\n",
         {{1, {2, 2}, {1, 2}, ""}, {2, {}, {}, ""}, {3, {}, {}, ""}}},
        {"first record repeats nothing",
         "-1\n1 1\n4\n",
         {{1, {0}, {4}, ""}, {2, {}, {}, ""}, {3, {}, {}, ""}}},
        {"missing last line feed",
         "1 1\n4\n-1\n5",
         {{1, {1, 2}, {4, 5}, ""}, {2, {}, {}, ""}, {3, {}, {}, ""}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        read_outcome r;
        // Values follow the order of the list, not of the SV line: "2   3 1" sends 7 to SV 3 and 8
        // to SV 1. Values beyond the list are ignored.
        read_text(&r, std::string("COMPACT\nSVS 1: 2: 3:\n") + c.records);
        ASSERT_EQ(r.result, 1);
        expect_traces(r, c.want);
    }
}

// The first record's count sets the first epoch, so a short file reaches
// 2^24, where single-precision epochs stop advancing: one warning, the
// values still stored.
TEST(CompactReader, EpochsThatStopAdvancingAreWarnedOnce)
{
    const std::string warning = "Epochs past 16777216 lose their spacing\nFile: test.cmp\n";
    const struct {
        int first_epoch;
        int records;
        bool warned;
    } cases[] = {
        {16777200, 17, false}, // the last record at 16777216
        {16777200, 18, true},  // two records at 16777216
        {1, 40, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.first_epoch) + ", " + std::to_string(c.records));
        // The large count serves as the epoch; one SV is listed, so the record adds one point.
        std::string text = "COMPACT\nSVS 1:\n" + std::to_string(c.first_epoch) + " 1\n5\n";
        for (int k = 1; k < c.records; ++k)
            text += "1 1\n5\n";
        read_outcome r;
        read_text(&r, text);
        ASSERT_EQ(r.result, 1);
        EXPECT_EQ(r.err, c.warned ? warning : "");
        ASSERT_EQ(r.trace(0).n_points, c.records);
        const std::vector<float> xs = r.xs(0);
        EXPECT_EQ(xs[0], static_cast<float>(c.first_epoch));
        // In single precision 16777216 + 1 rounds back to 16777216, so the last two epochs are
        // equal exactly when the warning is due.
        EXPECT_EQ(xs[xs.size() - 1] == xs[xs.size() - 2], c.warned);
    }
}

TEST(CompactReader, ValueTokens)
{
    // counted comes from the counting pass, marks from the storing pass, and they can differ: in
    // 1e3 the e is counted as a flag but then read as an exponent, so 1 is counted and none
    // stored. Marks before the number are stored first, then those after it from the end
    // backwards, so ab12.5cd gives a, b, d, c.
    const struct {
        const char *token;
        float value;
        std::string marks;
        int counted; // flags counted for the SV
    } cases[] = {
        {"12.5", 12.5f, "", 0},
        {"ab12.5cd", 12.5f, "0:a 0:b 0:d 0:c", 4},
        {"+5", 5, "0:+", 1},
        {"1e3", 1000, "", 1},
        {"-2.5E-1", -0.25f, "", 1},
        {"*", 0, "", 0},
        {"x*7", 0, "0:x", 1},
        {"5*", 5, "", 0},
        {"1.2.3", 1.2f, "", 0},
        {"--5", 0, "", 0},
        {"-", 0, "", 0},
        {".5", 0.5f, "", 0},
        {"7.", 7, "", 0},
        {"0x10", 0, "", 1},  // no hexadecimal numbers
        {"-inf1", 0, "", 3}, // no infinities by name: '-' alone reads 0
        {"1e", 1, "0:e", 1},
        {"1e+", 1, "0:+ 0:e", 2},
        {"abc", 0, "0:a 0:b 0:c", 3}, // no number part: every mark once
        {"Q", 0, "0:Q", 1},
        {"3\t4", 3, "", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.token);
        read_outcome r;
        read_text(&r, std::string("COMPACT\nSVS 1:\n1 1\n") + c.token + "\n");
        ASSERT_EQ(r.result, 1);
        ASSERT_EQ(r.trace(0).n_points, 1);
        // Bits are compared because == takes -0 for 0, and tokens such as - and --5 must give +0.
        EXPECT_EQ(float_bits(r.trace(0).y[0]), float_bits(c.value)) << r.trace(0).y[0];
        EXPECT_EQ(r.marks(0), c.marks);
        EXPECT_NE(r.out.find("1 points (1 allocated) and " + std::to_string(c.counted) +
                             " flags for SV1\n"),
                  std::string::npos)
            << r.out;
    }
}

TEST(CompactReader, StarWarningOncePerSvOfUsedRecords)
{
    read_outcome r;
    // With -D 2 only the 2nd and 4th records are used; the '*' of the others
    // warn of nothing.
    read_text(&r,
              "COMPACT\nSVS 7: 8: 9:\n"
              "3 1 2 3\n* 1 2\n"
              "-1\n1 * *\n"
              "-1\n*1 2 3*\n"
              "-1\n* 1 *\n",
              1, 2);
    ASSERT_EQ(r.result, 1);
    // Record 2 warns for positions 1 and 2, record 4 for position 0. The star of record 4 at
    // position 2 is silent, as that SV has warned already.
    EXPECT_EQ(r.err, "*'s in data! sv 1\n*'s in data! sv 2\n*'s in data! sv 0\n");
    // Skipped records still advance the epoch: the four run from 3 to 6, and the used ones are 4
    // and 6. A star stores a point of value 0.
    EXPECT_EQ(r.xs(0), (std::vector<float>{4, 6}));
    EXPECT_EQ(r.ys(0), (std::vector<float>{1, 0}));
    EXPECT_EQ(r.ys(1), (std::vector<float>{0, 1}));
    EXPECT_EQ(r.ys(2), (std::vector<float>{0, 0}));
}

TEST(CompactReader, LargeAndTinyValues)
{
    read_outcome r;
    // 1e39 exceeds the largest float, about 3.4e38, and becomes infinite; 1e-50 lies below the
    // smallest, about 1.4e-45, and becomes 0.
    read_text(&r, "COMPACT\nSVS 1: 2: 3: 4:\n4 1 2 3 4\n1e39 -1e39 1e-50 -0\n");
    ASSERT_EQ(r.result, 1);
    EXPECT_TRUE(std::isinf(r.trace(0).y[0]) && r.trace(0).y[0] > 0);
    EXPECT_TRUE(std::isinf(r.trace(1).y[0]) && r.trace(1).y[0] < 0);
    EXPECT_EQ(float_bits(r.trace(2).y[0]), 0u);
    EXPECT_EQ(float_bits(r.trace(3).y[0]), 0u); // a new point's sum starts at +0
}

TEST(CompactReader, EmptyValueLineOfUsedRecordFailsStoring)
{
    read_outcome r;
    // The counting pass accepts the empty value line and reports 2 points; the failure comes only
    // when the values are stored.
    read_text(&r, "COMPACT\nSVS 1:\n1 1\n4\n1 1\n\n");
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.out, "1 SV's found\n"
                     "Will now count data points in file\n"
                     "2 points (2 allocated) and 0 flags for SV1\n"
                     "\n"
                     "2 points (2 allocated) and 0 flags\n"
                     "Will now read data points into memory\n"
                     "Empty data line found!\n");
    // A missing value line at the end of the file is the same failure.
    read_outcome end;
    read_text(&end, "COMPACT\nSVS 1:\n1 1\n");
    EXPECT_EQ(end.result, -1);
    EXPECT_NE(end.out.find("Will now read data points into memory\nEmpty data line found!\n"),
              std::string::npos);
}

TEST(CompactReader, LongPathKeepsWholePathBeside)
{
    const std::string path(300, 'p');
    read_outcome r;
    read_text(&r, "COMPACT\nSVS 1:\n\n", 1, 1, path);
    ASSERT_EQ(r.result, 1);
    // file_name keeps the first 243 characters, and path holds all 300, which plot_file_path
    // returns.
    EXPECT_EQ(std::string(r.file->file_name), path.substr(0, 243));
    ASSERT_NE(r.file->path, nullptr);
    EXPECT_EQ(std::string(r.file->path), path);
    EXPECT_EQ(std::string(plot_file_path(r.file)), path);

    read_outcome fail;
    read_text(&fail, "COMPACT\n", 1, 1, path);
    // The failure message also names the file in full, not by the shortened name.
    EXPECT_EQ(fail.out, "No EPOCH or SVS line\nFile: " + path + "\n");
}

} // namespace
