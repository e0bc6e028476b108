// Reading with gaps: missing values ('*'), segments and the marks of missing
// values, checked against a second, plain reading (gaps_model) and, on a
// small file, against what was worked out by hand.
#include "gaps_model.h"

#include "io/compact_reader.h"
#include "reader_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace
{

// The ways of reading: fast, reference, and fast with the storing pass cut
// into 3 pieces (only cut without smoothing).
enum class reading { fast, reference, pieces };

void read_with(read_outcome *r, const std::string &text, const read_options &opts, reading how,
               int *stored_in = nullptr)
{
    io_pieces_probe probe{3, nullptr, nullptr, 0};
    read_captured(r, text, [&](FILE *f, plot_file *file) {
        if (how == reading::pieces)
            return io_rdfl_pieces("gaps.cmp", f, file, opts, &probe);
        return (how == reading::reference ? io_rdfl_reference : io_rdfl)("gaps.cmp", f, file, opts);
    });
    if (stored_in != nullptr)
        *stored_in = probe.stored_in;
}

read_options gap_options(int n, int d)
{
    read_options o;
    o.smooth_n = n;
    o.decimate_n = d;
    o.gaps = true;
    return o;
}

// Epochs 2 to 9. SV 1 has '*' on 4 (mark b) and is not listed on 6;
// SV 2 has '*' on 3 (mark a), on 7 (marks x, y) and on 9 (mark z, after
// its last point).
const char *const SMALL = "COMPACT\n"
                          "SVS 01:G01 02:G02\n"
                          "2 1 2\n"
                          "1.0 10.0\n"
                          "-1\n"
                          "2.0 a*\n"
                          "-1\n"
                          "*b 30.0\n"
                          "1 1\n"
                          "4.0\n"
                          "0\n"
                          "2 1 2\n"
                          "5.0 x*y\n"
                          "-1\n"
                          "6.0 60.0\n"
                          "-1\n"
                          "7.0 *z\n"
                          "END\n";

// Four SVs rising and setting over 60 epochs, some values missing, some
// with marks, some missing values with marks.
std::string generated()
{
    std::mt19937 rng(15);
    std::string text = "COMPACT\nSVS 01: 02: 03: 04:\n";
    for (int e = 0; e < 60; ++e) {
        std::string list, values;
        int count = 0;
        for (int s = 1; s <= 4; ++s) {
            if (rng() % 5 == 0)
                continue; // not listed on this record
            ++count;
            list.push_back(' ');
            list.push_back(static_cast<char>('0' + s));
            const unsigned kind = rng() % 8;
            std::string token;
            if (kind == 0) {
                token = "*";
            } else if (kind == 1) {
                token = "m*";
            } else if (kind == 2) {
                token = "*";
                token.push_back(static_cast<char>('p' + rng() % 5));
            } else {
                if (kind == 3)
                    token = "c";
                token.append(std::to_string(static_cast<int>(rng() % 2000) - 1000));
                token.push_back('.');
                token.append(std::to_string(rng() % 100));
            }
            if (!values.empty())
                values.push_back(' ');
            values.append(token);
        }
        text += std::to_string(count) + list + "\n";
        if (count > 0)
            text += values + "\n";
    }
    return text;
}

void expect_as_model(const read_outcome &r, const std::vector<gaps_model_trace> &model)
{
    ASSERT_EQ(r.result, 1) << r.out;
    ASSERT_EQ(r.file->sv_count, static_cast<int>(model.size()));
    for (int i = 0; i < r.file->sv_count; ++i) {
        SCOPED_TRACE("trace " + std::to_string(i));
        const sv_trace &t = r.file->traces[i];
        const gaps_model_trace &m = model[static_cast<size_t>(i)];
        ASSERT_EQ(t.n_points, static_cast<int>(m.x.size()));
        for (int k = 0; k < t.n_points; ++k) {
            EXPECT_EQ(t.x[k], m.x[static_cast<size_t>(k)]) << k;
            EXPECT_FLOAT_EQ(t.y[k], m.y[static_cast<size_t>(k)]) << k;
        }
        ASSERT_NE(t.breaks, nullptr);
        EXPECT_EQ(std::vector<int>(t.breaks, t.breaks + t.n_breaks), m.breaks);
        std::vector<std::pair<int, char>> marks;
        for (int k = 0; k < t.n_marks; ++k)
            marks.push_back({t.marks[k].point_index, t.marks[k].mark_char});
        EXPECT_EQ(marks, m.marks);
        std::vector<std::pair<float, char>> loose;
        for (int k = 0; k < t.n_loose; ++k)
            loose.push_back({t.loose[k].epoch, t.loose[k].mark_char});
        EXPECT_EQ(loose, m.loose);
    }
}

TEST(Gaps, TheModelOnTheSmallFileAsWorkedOutByHand)
{
    const std::vector<gaps_model_trace> m = read_gaps_model(SMALL, 1, 1);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].x, (std::vector<float>{2, 3, 5, 7, 8, 9}));
    EXPECT_EQ(m[0].y, (std::vector<float>{1, 2, 4, 5, 6, 7}));
    EXPECT_EQ(m[0].breaks, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(m[0].marks, (std::vector<std::pair<int, char>>{{2, 'b'}}));
    EXPECT_TRUE(m[0].loose.empty());
    EXPECT_EQ(m[1].x, (std::vector<float>{2, 4, 8}));
    EXPECT_EQ(m[1].y, (std::vector<float>{10, 30, 60}));
    EXPECT_EQ(m[1].breaks, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(m[1].marks, (std::vector<std::pair<int, char>>{{1, 'a'}, {2, 'x'}, {2, 'y'}}));
    EXPECT_EQ(m[1].loose, (std::vector<std::pair<float, char>>{{9.0f, 'z'}}));

    // -S 3: SV 1's runs 2-3, 5 and 7-9 make the points 2 (mean of 1 and 2,
    // closed by the gap), 5 (4 alone: a gap ended the open group) and 7 (the
    // mean of 5, 6 and 7).
    const std::vector<gaps_model_trace> s3 = read_gaps_model(SMALL, 3, 1);
    EXPECT_EQ(s3[0].x, (std::vector<float>{2, 5, 7}));
    EXPECT_EQ(s3[0].y, (std::vector<float>{1.5f, 4, 6}));
    EXPECT_EQ(s3[0].breaks, (std::vector<int>{0, 1, 2}));
}

TEST(Gaps, ReaderAgreesWithTheModelUnderSmoothingAndDecimation)
{
    struct {
        int n, d;
    } counts[] = {{1, 1}, {3, 1}, {1, 2}, {3, 2}, {2, 3}};
    const std::string texts[] = {SMALL, generated()};
    for (const std::string &text : texts) {
        for (const auto &c : counts) {
            const std::vector<gaps_model_trace> model = read_gaps_model(text, c.n, c.d);
            for (const reading how : {reading::fast, reading::reference, reading::pieces}) {
                SCOPED_TRACE("-S " + std::to_string(c.n) + " -D " + std::to_string(c.d) +
                             (how == reading::reference ? " reference"
                              : how == reading::pieces  ? " in pieces"
                                                        : " fast") +
                             " on " + text.substr(0, 40));
                read_outcome r;
                int stored_in = 0;
                read_with(&r, text, gap_options(c.n, c.d), how, &stored_in);
                expect_as_model(r, model);
                // Without smoothing the pieces are stored in parallel, and
                // the marks of a missing value may wait across a cut.
                if (how == reading::pieces && c.n == 1) {
                    EXPECT_EQ(stored_in, 3);
                }
            }
        }
    }
}

TEST(Gaps, MissingValuesAreNotCountedAndStillWarnedAbout)
{
    read_outcome with, without;
    read_with(&with, SMALL, gap_options(1, 1), reading::fast);
    read_options plain_opts;
    read_with(&without, SMALL, plain_opts, reading::fast);
    EXPECT_EQ(with.err, without.err);
    EXPECT_EQ(with.err, "*'s in data! sv 1\n*'s in data! sv 0\n");
    EXPECT_NE(with.out.find("6 points (6 allocated) and 1 flags for SV1"), std::string::npos)
        << with.out;
    EXPECT_NE(with.out.find("3 points (3 allocated) and 4 flags for SV2"), std::string::npos)
        << with.out;
    // Without gaps a '*' is the value 0 and nothing else changes.
    EXPECT_EQ(without.file->traces[1].n_points, 6);
    EXPECT_EQ(without.file->traces[1].y[1], 0.0f);
    EXPECT_EQ(without.file->traces[1].breaks, nullptr);
    EXPECT_EQ(without.file->traces[1].loose, nullptr);
}

TEST(Gaps, LabelsOfTheSvLine)
{
    read_options o;
    o.labels = true;
    read_outcome r;
    read_with(&r, "COMPACT\nSVS 05:G05 05:R05 07:\n1 1\n1.0\n", o, reading::fast);
    ASSERT_EQ(r.result, 1);
    EXPECT_STREQ(r.file->traces[0].label, "G05");
    EXPECT_STREQ(r.file->traces[1].label, "R05");
    EXPECT_STREQ(r.file->traces[2].label, "");
    EXPECT_EQ(r.file->traces[1].sv_number, 5);
    read_outcome off;
    read_with(&off, "COMPACT\nSVS 05:G05\n1 1\n1.0\n", read_options{}, reading::fast);
    EXPECT_STREQ(off.file->traces[0].label, "");
}

} // namespace
