// Decimation and smoothing as the reader applies them.
#include "reader_fixture.h"

#include "io/smoothing.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace
{

// A one-SV file whose record lines run over the epochs 0 to last; the SV has
// a value on each epoch named in values, every other record lists no SV.
std::string one_sv_file(const std::map<int, std::string> &values, int last)
{
    std::string text = "COMPACT\nSVS 1:\n0\n"; // epoch 0, and first_epoch is 0
    for (int e = 1; e <= last; ++e) {
        auto it = values.find(e);
        text += it == values.end() ? "0\n" : "1 1\n" + it->second + "\n";
    }
    return text;
}

// count record lines that all list the SV, with the values 1, 2, ...
std::string every_record_file(int count)
{
    std::string text = "COMPACT\nSVS 1:\n";
    for (int k = 1; k <= count; ++k)
        text += "1 1\n" + std::to_string(k) + "\n";
    return text;
}

TEST(Smoothing, GroupsRunsOfConsecutiveEpochs)
{
    const struct {
        const char *name;
        std::map<int, std::string> values;
        int smooth;
        std::vector<float> x, y;
        int counted; // points counted (allocated)
    } cases[] = {
        {"no smoothing", {{3, "0.1"}, {4, "-2.5"}}, 1, {3, 4}, {0.1f, -2.5f}, 2},
        {"full group and one closed at the end",
         {{10, "3"}, {11, "6"}, {12, "9"}, {13, "12"}, {14, "15"}},
         3,
         {10, 13},
         {6, 13.5f},
         2},
        {"a gap closes the group; the value after it stands alone",
         {{10, "1"}, {11, "2"}, {13, "4"}, {14, "5"}, {15, "7"}},
         3,
         {10, 13, 14},
         {1.5f, 4, 6},
         3},
        {"an SV missing from one record in a group",
         {{1, "1"}, {2, "2"}, {4, "0.1"}, {5, "5"}, {6, "7"}},
         3,
         {1, 4, 5},
         {1.5f, 0.1f, 6},
         3},
        // The sum of values times 1/N is kept; no division for a full group.
        {"full group sums its weighted values",
         {{1, "0.1"}, {2, "0.2"}, {3, "0.7"}},
         3,
         {1},
         {0.3333333432674408f},
         1},
        // Closing divides in double precision and rounds once.
        {"closing rounds once",
         {{1, "0.1"}, {2, "0.1"}, {3, "0.3"}},
         5,
         {1},
         {0.1666666716337204f},
         1},
        {"star counts as zero", {{1, "*"}, {2, "4"}}, 2, {1}, {2}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        read_outcome r;
        read_text(&r, one_sv_file(c.values, 20), c.smooth);
        ASSERT_EQ(r.result, 1);
        EXPECT_EQ(r.xs(0), c.x);
        ASSERT_EQ(r.ys(0).size(), c.y.size());
        for (size_t i = 0; i < c.y.size(); ++i)
            EXPECT_EQ(float_bits(r.ys(0)[i]), float_bits(c.y[i])) << i << ": " << r.ys(0)[i];
        const std::string counts = std::to_string(c.values.size()) + " points (" +
                                   std::to_string(c.counted) + " allocated) and 0 flags for SV1\n";
        EXPECT_NE(r.out.find(counts), std::string::npos) << r.out;
        EXPECT_EQ(r.file->smooth_count, c.smooth);
    }
}

TEST(Smoothing, DecimationUsesEveryDthRecordLine)
{
    // Seven record lines; the first one's count makes first_epoch 1.
    read_outcome r;
    read_text(&r, every_record_file(7), 1, 3);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.xs(0), (std::vector<float>{3, 6})); // first_epoch + 2 and + 5
    EXPECT_EQ(r.ys(0), (std::vector<float>{3, 6}));

    // With -S 2 -D 2 the used values are two epochs apart: each stands alone.
    read_outcome s;
    read_text(&s, one_sv_file({{1, "1.1"}, {2, "2"}, {3, "3.3"}, {4, "4"}, {5, "5.7"}}, 5), 2, 2);
    ASSERT_EQ(s.result, 1);
    EXPECT_EQ(s.xs(0), (std::vector<float>{1, 3, 5}));
    EXPECT_EQ(s.ys(0), (std::vector<float>{1.1f, 3.3f, 5.7f}));
}

TEST(Smoothing, TurnOfRecordWithoutSvsIsLostInBothPasses)
{
    // -D 2: record lines 2, 4, 6, ... take the turns; line 4 (epoch 3) lists
    // no SV, so its turn is lost and line 5 is not used either.
    read_outcome r;
    read_text(&r, one_sv_file({{1, "1"}, {2, "2"}, {4, "4"}, {5, "5"}, {6, "6"}}, 6), 1, 2);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.xs(0), (std::vector<float>{1, 5}));
    EXPECT_NE(r.out.find("2 points (2 allocated) and 0 flags for SV1\n"), std::string::npos);

    int count = 1;
    const int lists[] = {1, 1, 0, 1, 1, 1, 0, 0, 1};
    const bool used[] = {false, true, false, true, false, true, false, false, false};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(io_record_used(&count, 2, lists[i]), used[i]) << "record line " << i + 1;
}

TEST(Smoothing, CountingAndStoringStepsAgree)
{
    // The same value sequence through both steps: a point begins exactly when
    // the storing step makes one.
    const float epochs[] = {1, 2, 3, 5, 6, 6, 7, 8, 9, 10, 20, 21};
    for (int n = 1; n <= 4; ++n) {
        int fill_a = 0, fill_b = 0;
        float last_a = 0, last_b = 0;
        float x[16] = {}, y[16] = {};
        sv_trace t{};
        t.x = x;
        t.y = y;
        for (float e : epochs) {
            const int before = t.n_points;
            float weight = 0;
            const bool begins = io_count_step(&fill_a, &last_a, n, e);
            const int p = io_store_step(&t, 16, &fill_b, &last_b, n, 1.0f / n, e, &weight);
            EXPECT_EQ(begins, t.n_points == before + 1) << "N " << n << " epoch " << e;
            EXPECT_EQ(p, t.n_points - 1);
            EXPECT_EQ(fill_a, fill_b);
        }
    }
}

} // namespace
