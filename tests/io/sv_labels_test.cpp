#include "io/sv_labels.h"

#include "io/line_io.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace
{

struct label_case {
    const char *name;
    const char *line;
    std::vector<std::string> labels; // one per ':' after the keyword
};

const label_case label_cases[] = {
    {"two constellations", "SVS 05:G05 05:R05", {"G05", "R05"}},
    {"EPOCH keyword", "EPOCH 05:x 31:y", {"x", "y"}},
    {"no labels", "SVS 5: 12:", {"", ""}},
    {"blanks around", "   SVS   07:E07    12:J01   ", {"E07", "J01"}},
    // The reader reads "5 :" as SV 50, the entry running on to the next blank.
    {"blank second character", "SVS 5 :G01 7:G07", {"G01", "G07"}},
    {"cut to 8 characters",
     "SVS 01:GALILEO-E01 02:ABCDEFGH 03:ABCDEFGHI",
     {"GALILEO-", "ABCDEFGH", "ABCDEFGH"}},
    // A tab is no blank: it stays in the entry, shown as '?' like other odd bytes.
    {"odd bytes", "SVS 01:G\t1 02:\x80\x01x 03:\"\\", {"G?1", "??x", "\"\\"}},
    // "xx" holds no ':' but is the second entry all the same.
    {"entry without colon", "SVS 01:A xx 03:C", {"A", ""}},
    {"second colon kept", "SVS 05:G05:x", {"G05:x", ""}},
    {"line feed ends the entry", "SVS 01:G01\n", {"G01"}},
};

TEST(SvLabels, TakenEntryByEntry)
{
    for (const label_case &c : label_cases) {
        SCOPED_TRACE(c.name);
        const int n = io_count_svs(c.line);
        ASSERT_EQ(n, static_cast<int>(c.labels.size()));
        std::vector<std::array<char, SV_LABEL_MAX>> got(static_cast<size_t>(n));
        for (auto &label : got)
            label.fill('#'); // every label must be written, terminator included
        io_sv_labels(c.line, n, reinterpret_cast<char(*)[SV_LABEL_MAX]>(got.data()));
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(std::string(got[i].data()), c.labels[i]) << "entry " << i;
    }
}

TEST(SvLabels, FewerEntriesThanAskedForGiveEmptyLabels)
{
    char labels[3][SV_LABEL_MAX];
    std::memset(labels, '#', sizeof labels);
    io_sv_labels("SVS 01:G01", 3, labels);
    EXPECT_STREQ(labels[0], "G01");
    EXPECT_STREQ(labels[1], "");
    EXPECT_STREQ(labels[2], "");
}

TEST(SvLabels, ALineOfTheLongestKindIsReadWithinItself)
{
    // 999 characters, the longest line the reader keeps, ending in a label.
    std::string line = "SVS ";
    line += std::string(999 - line.size() - 8, ' ');
    line += "01:ABCDE";
    ASSERT_EQ(line.size(), 999u);
    char labels[1][SV_LABEL_MAX];
    io_sv_labels(line.c_str(), 1, labels);
    EXPECT_STREQ(labels[0], "ABCDE");
}

} // namespace
