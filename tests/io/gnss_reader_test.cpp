// COMPACT2 and COMPACT3 files: what a small file gives point by point, the
// breaks, smoothing and decimation on records, one clear line for each
// fault, and the fast reading in pieces against the reference, to the bit.
#include "io/gnss_reader.h"
#include "io/gps_time.h"
#include "io/plot_reader.h"
#include "reader_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{

void read_with(read_outcome *r, const std::string &text, read_options options,
               const std::string &path = "day.m12")
{
    read_captured(r, text, [&](FILE *f, plot_file *file) {
        return io_read_plot(path.c_str(), f, file, options);
    });
}

// Joins the trace names with single blanks in the order the traces stand, so one string comparison
// checks which SVs were found, how each name is written and how they are sorted.
std::string names(const read_outcome &r)
{
    std::string out;
    for (int i = 0; i < r.file->sv_count; ++i) {
        char name[SV_NAME_MAX];
        io_trace_name(r.trace(i), name);
        out += (i > 0 ? " " : "") + std::string(name);
    }
    return out;
}

// Copies the break list into a vector for comparison. Each entry is the index of the point that
// starts an unbroken run, not a time, and the first run starts at 0: {0, 3} means points 0 to 2
// joined and a new run from point 3.
std::vector<int> breaks(const sv_trace &t)
{
    return std::vector<int>(t.breaks, t.breaks + t.n_breaks);
}

// Values belong to SVs by their place in the last list of names, and a count of -1 keeps that
// list. The first record therefore gives R01 0.2 with mark S, G05 0.1 and E11 0.3. The second
// reuses the three names with no value for R01, the third names only G05 and E11, and the fourth
// reuses those two. The name "R 1" has a blank in it and must still read as R01.
const char *const THREE = "COMPACT3\n"
                          "COMMENT anything\n"
                          "GPS_START_TIME 2013  5 16 16 01 40.0000\n"
                          "     0.0000  3 R 1 G05 E11\n"
                          " 0.200S 0.100 0.300\n"
                          "     5.0000 -1\n"
                          " * 0.110 0.310\n"
                          "    10.0000  2 G05 E11\n"
                          " 0.120 0.320\n"
                          "    30.0000 -1\n"
                          " 0.130 a0.330\n";

TEST(GnssReader, ACompact3FileGivesNamesTimesValuesMarksAndBreaks)
{
    read_outcome r;
    read_with(&r, THREE, read_options{});
    ASSERT_EQ(r.result, 1) << r.err;
    EXPECT_EQ(r.file->format, io_format::compact3);
    EXPECT_EQ(names(r), "G05 R01 E11"); // by system, then number
    double expected = 0.0;
    ASSERT_TRUE(gps_seconds_of_civil(2013, 5, 16, 16, 1, 40.0, &expected));
    EXPECT_EQ(r.file->gps_start_s, expected);
    // The steps between records are 5, 5 and 20 s. Taking the smallest keeps the long step from
    // hiding itself, since the break rule is measured against this interval.
    EXPECT_EQ(r.file->record_interval_s, 5.0); // the smallest step
    EXPECT_EQ(r.xs(0), (std::vector<float>{0, 5, 10, 30}));
    EXPECT_EQ(r.ys(0), (std::vector<float>{0.1f, 0.11f, 0.12f, 0.13f}));
    EXPECT_EQ(breaks(r.trace(0)), (std::vector<int>{0, 3})); // 20 s > 1.5 x 5 s
    EXPECT_EQ(r.xs(1), (std::vector<float>{0}));
    // A mark is written as the index of its point, a colon and the letter. R01 has the one point
    // at 0 s, so its S sits on point 0.
    EXPECT_EQ(r.marks(1), "0:S");
    ASSERT_EQ(r.trace(1).n_loose, 0); // '*' alone: no point, no mark
    // The letter stands before the number in a0.330 and after it in 0.200S; both forms give a mark
    // and leave the value readable. E11 has a value in each of the four records, so the mark is on
    // point 3.
    EXPECT_EQ(r.marks(2), "3:a");
    EXPECT_EQ(io_trace_id(r.trace(1)), (sv_id{'R', 1}));
    EXPECT_EQ(r.trace(1).sv_number, 1);
    EXPECT_EQ(r.err, "");
}

TEST(GnssReader, LineEndsAndAClosingCtrlZReadAlike)
{
    read_outcome plain, crlf, ctrl_z;
    read_with(&plain, THREE, read_options{});
    read_with(&crlf, with_crlf(THREE), read_options{});
    // The Ctrl-Z byte follows the last line feed, so it would look like the start of a further
    // record line if the reader did not take it as the end of the text.
    read_with(&ctrl_z, std::string(THREE) + "\x1a", read_options{});
    for (const read_outcome *r : {&crlf, &ctrl_z}) {
        ASSERT_EQ(r->result, 1) << r->err;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r->xs(i), plain.xs(i));
            EXPECT_EQ(r->ys(i), plain.ys(i));
            EXPECT_EQ(r->marks(i), plain.marks(i));
        }
    }
}

TEST(GnssReader, ACompact2FileCountsItsRecordsInTSamp)
{
    // COMPACT2 record lines carry no seconds, so a record's time is its index times T_SAMP. The
    // "0" record has no value line but still counts as index 2, at 60 s. The last two records thus
    // fall at 90 and 120 s, and the 60 s from 30 to 90 exceeds 1.5 x 30 s and breaks the trace.
    read_outcome r;
    read_with(&r,
              "COMPACT2\nT_SAMP 30.0\nSTART_TIME_MJD 54466.000347\n"
              "2 G06 R07\n1.0 3.0\n-1\n1.1 3.1\n0\n2 G06 R07\n1.2 3.2\n-1\n1.3 3.3\n",
              read_options{}, "site.ion");
    ASSERT_EQ(r.result, 1) << r.err;
    EXPECT_EQ(r.file->format, io_format::compact2);
    // The day's fraction has 6 decimals: 29.98 s reads as 00:00:30.0.
    EXPECT_EQ(r.file->gps_start_s, (54466.0 - GPS_EPOCH_MJD) * GPS_DAY_S + 30.0);
    EXPECT_EQ(r.file->record_interval_s, 30.0);
    EXPECT_EQ(r.xs(0), (std::vector<float>{0, 30, 90, 120}));
    EXPECT_EQ(breaks(r.trace(0)), (std::vector<int>{0, 2})); // the "0" record
    // Ten characters of year, month and day with their dashes, and the closing zero.
    char date[11];
    gps_date_text(r.file->gps_start_s, date);
    EXPECT_STREQ(date, "2008-01-01");
}

TEST(GnssReader, SmoothingGathersRunsAndAGapBeginsTheNextGroup)
{
    // G01 on records 0..4, missing on 5, then 6..7; -S 3.
    std::string text = "COMPACT3\nGPS_START_TIME 2020 1 1 0 0 0\n";
    // One value for each record, with G01 as the only SV. Groups of three give (1+2+3)/3 = 2 and
    // (7+8)/2 = 7.5; the missing record 5 closes the second group early at (4+5)/2 = 4.5. Each
    // group takes the time of its first point, hence 0, 3 and 6.
    const char *values[] = {"1", "2", "3", "4", "5", "*", "7", "8"};
    for (int k = 0; k < 8; ++k)
        text += std::to_string(k) + ".0 " + (k == 0 ? "1 G01" : "-1") + "\n" + values[k] + "\n";
    read_outcome r;
    // The first option is the number of points smoothed into one (-S), the second the decimation
    // (-D); 1 leaves either without effect.
    read_with(&r, text, read_options{3, 1});
    ASSERT_EQ(r.result, 1) << r.err;
    EXPECT_EQ(r.xs(0), (std::vector<float>{0, 3, 6}));
    EXPECT_EQ(r.ys(0), (std::vector<float>{2.0f, 4.5f, 7.5f}));
    EXPECT_EQ(breaks(r.trace(0)), (std::vector<int>{0, 2}));
}

TEST(GnssReader, DecimationTakesEveryNthRecordAndBreaksOnTheOnesBetween)
{
    std::string text = "COMPACT3\nGPS_START_TIME 2020 1 1 0 0 0\n";
    // G01's value is the record's own number, so the y values read back below tell directly which
    // records were used.
    for (int k = 0; k < 10; ++k) {
        // G02 has no value on record 5; record 7 is 10 s late.
        const int t = k < 7 ? k : k + 10;
        text += std::to_string(t) + ".0 2 G01 G02\n" + std::to_string(k) + " " +
                (k == 5 ? "*" : "1") + "\n";
    }
    read_outcome r;
    read_with(&r, text, read_options{1, 2});
    ASSERT_EQ(r.result, 1) << r.err;
    // Records 1, 3, 5, 7, 9 are used.
    EXPECT_EQ(r.ys(0), (std::vector<float>{1, 3, 5, 7, 9}));
    // The used records stand at 1, 3, 5, 17 and 19 s. Their usual step is 2 s, so the limit is 3 s
    // and only the 12 s step breaks the trace, at point 3.
    EXPECT_EQ(breaks(r.trace(0)), (std::vector<int>{0, 3})); // 7 is 12 s after 5
    // G02 has points at 1, 3, 17 and 19 s, one fewer than G01, so the same outage begins its new
    // run at index 2.
    EXPECT_EQ(breaks(r.trace(1)), (std::vector<int>{0, 2})); // no value on 5
}

TEST(GnssReader, SystemsKeepTheirSvsAndAFileLeftWithNoneIsSkipped)
{
    read_outcome r;
    read_options keep{};
    keep.systems = "RE";
    read_with(&r, THREE, keep);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(names(r), "R01 E11");
    // The messages count what is kept: R01's point and mark, E11's four and one.
    EXPECT_EQ(r.out, "2 SV's found\n5 points and 2 flags\nFinished reading data\n");
    read_outcome none;
    // None of the file's SVs is of system C. The message has no line number because the fault
    // belongs to the choice of systems and not to a line of the file.
    keep.systems = "C";
    read_with(&none, THREE, keep);
    EXPECT_EQ(none.result, -1);
    EXPECT_EQ(none.err, "day.m12: no SV of the systems C\n");
}

// Each fault is one line naming the file and the line; the file is skipped,
// or, where the rest can be read, the record.
TEST(GnssReader, BadInputGetsOneLineAndLosesNothingElse)
{
    const std::string head3 = "COMPACT3\nGPS_START_TIME 2013 5 16 0 0 0\n";
    const std::string good = "0.0 2 G01 G02\n1 2\n";
    // A result of -1 means the file was skipped, 1 that it was read without the faulty record. The
    // point counts show what follows a fault: after a bad list of names, a "-1" record has no list
    // to repeat and is dropped silently too, so in the 3 G01 G02 case only the records at 0.0 and
    // 3.0 count. A short value line leaves the list valid, and the "-1" record after it is read.
    struct {
        std::string text;
        int result;
        const char *err;
        int g01_points; // when read
    } cases[] = {
        {"COMPACT2\nSTART_TIME_MJD 54466\n1 G01\n1\n", -1,
         "day.m12:3: no T_SAMP line in the header\n", 0},
        {"COMPACT2\nT_SAMP x\nSTART_TIME_MJD 54466\n1 G01\n1\n", -1,
         "day.m12:2: T_SAMP does not read as a number of seconds above 0\n", 0},
        {"COMPACT2\nT_SAMP 30\nSTART_TIME_MJD 1.5\n1 G01\n1\n", -1,
         "day.m12:3: START_TIME_MJD does not read as a date from 1980 to 2200\n", 0},
        {"COMPACT3\nGPS_START_TIME 2013 2 30 0 0 0\n" + good, -1,
         "day.m12:2: GPS_START_TIME does not read as a possible date and time (year month "
         "day hour minute seconds)\n",
         0},
        {"COMPACT3\nCOMMENT no start\n" + good, -1,
         "day.m12:3: no GPS_START_TIME line in the header\n", 0},
        {"COMPACT3\nGPS_START_TIME 2013 5 16 0 0 0\n", -1,
         "day.m12:3: the file ends before its first record\n", 0},
        {"COMPACT3\n", -1, "day.m12:2: no GPS_START_TIME line in the header\n", 0},
        {"COMPACT3\nCOMMENT only\n", -1, "day.m12:3: no GPS_START_TIME line in the header\n", 0},
        {"COMPACT2\n", -1, "day.m12:2: no T_SAMP line in the header\n", 0},
        {"COMPACT2\nT_SAMP 30\n", -1, "day.m12:3: no START_TIME_MJD line in the header\n", 0},
        {head3 + good + "x.0 -1\n1 2\n", -1, "day.m12:5: the record line's seconds do not read\n",
         0},
        {head3 + good + "1.0 a\n1 2\n", -1, "day.m12:5: the record line's count does not read\n",
         0},
        {head3 + good + "1.0 3 G01 G02\n1 2\n2.0 -1\n3 4\n3.0 1 G01\n5\n", 1,
         "day.m12:5: the record line's count does not match its names\n", 2},
        {head3 + good + "1.0 2 G01 X\n1 2\n2.0 1 G01\n5\n", 1,
         "day.m12:5: a name of the record line is not a system letter and a number\n", 2},
        {head3 + good + "1.0 2 G01 G01\n1 2\n", 1, "day.m12:5: the record line names an SV twice\n",
         1},
        {head3 + good + "1.0 -1\n7\n2.0 -1\n1 2\n", 1,
         "day.m12:6: the value line has 1 values, fewer than its record names SVs; the record "
         "is left out\n",
         2},
        {head3 + good + "0.5 -1\n7 8\n0.2 -1\n1 2\n", 1,
         "day.m12:7: the record's seconds are not after those of the record before\n", 2},
        {head3 + good + "1.0 -1\n", 1, "day.m12:5: the file ends before the record's value line\n",
         1},
        {head3 + "0.0 0\n", -1, "day.m12:3: no record of the file names an SV\n", 0},
        {std::string("COMPACT3\0x\n", 11) + head3.substr(9) + good, -1,
         "day.m12:1: the first line is neither COMPACT2 nor COMPACT3\n", 0},
    };
    for (const auto &c : cases) {
        read_outcome r;
        read_with(&r, c.text, read_options{});
        EXPECT_EQ(r.result, c.result) << c.text;
        EXPECT_EQ(r.err, c.err) << c.text;
        if (r.result == 1) {
            // Traces are sorted by system and number, so G01 is trace 0 in all the cases that are
            // read.
            EXPECT_EQ(r.trace(0).n_points, c.g01_points) << c.text;
        }
    }
}

// A value that is no finite number (nan, inf, a number past single
// precision) is a bad token: no point and no marks, the first one of the file
// reported with its line, smoothed or not.
TEST(GnssReader, ValuesThatAreNoFiniteNumbersAreLeftOutAndReportedOnce)
{
    const std::string head = "COMPACT3\nGPS_START_TIME 2013 5 16 0 0 0\n0.0 2 G01 G02\n1 2\n";
    struct bad_case {
        std::string values; // the value lines of records 1.0 and 2.0
        const char *err;
        int g01_points;
    };
    // G01 has one point from the good record and gains one for each readable value in the first
    // column. In the first case both are bad, so 1 remains. In the third, -1e-50 is too small for
    // single precision but still finite, so it stays a point and the count is 3.
    const bad_case cases[] = {
        {"1e39 2\nnan 3\n",
         "day.m12:6: the value 1e39 is no finite number; such values are left out\n", 1},
        {"-INF 2\n4 Infinity\n",
         "day.m12:6: the value -INF is no finite number; such values are "
         "left out\n",
         2},
        {"2 nan\n-1e-50 3\n",
         "day.m12:6: the value nan is no finite number; such values are left "
         "out\n",
         3},
        {"2S n3\n3 4\n", "", 3}, // other letters stay marks
    };
    // Smoothing is tried as well because a single infinity or nan let into a group would spoil the
    // mean of its good values.
    for (const read_options &options : {read_options{}, read_options{2, 1}})
        for (const bad_case &c : cases) {
            SCOPED_TRACE(c.values + (options.smooth_n > 1 ? " -S 2" : ""));
            // Cuts after the first line feed, so that each value line keeps its own and the record
            // line of 2.0 can go between them.
            const std::string v1 = c.values.substr(0, c.values.find('\n') + 1);
            const std::string v2 = c.values.substr(v1.size());
            read_outcome r;
            read_with(&r, head + "1.0 -1\n" + v1 + "2.0 -1\n" + v2, options);
            ASSERT_EQ(r.result, 1) << r.err;
            EXPECT_EQ(r.err, c.err);
            // With -S 2 several values share one point, so the counts in the table hold only
            // without smoothing.
            if (options.smooth_n == 1) {
                EXPECT_EQ(r.trace(0).n_points, c.g01_points);
            }
            // Loose marks are counted too: the letters of a word such as nan could otherwise end
            // up as marks without a point and go unnoticed.
            int marks = 0;
            for (int i = 0; i < r.file->sv_count; ++i)
                marks += r.trace(i).n_marks + r.trace(i).n_loose;
            // An empty expected error is the case with real marks, the S of 2S and the n of n3. In
            // the other cases the bad token must leave none.
            EXPECT_EQ(marks, *c.err ? 0 : 2);
            for (int i = 0; i < r.file->sv_count; ++i)
                for (int k = 0; k < r.trace(i).n_points; ++k)
                    EXPECT_TRUE(std::isfinite(r.trace(i).y[k]));
        }
}

// A record line that is left out names no SV: its new names (E05 here) do
// not become traces without a point.
TEST(GnssReader, NamesOfARecordLeftOutAreNoSVs)
{
    const std::string head = "COMPACT3\nGPS_START_TIME 2013 5 16 0 0 0\n0.0 2 G01 G02\n1 2\n";
    // E05 comes first in each list, before the fault is met: a name that does not read, an SV
    // named twice, and a count of 3 with two names. A reader that made traces while still reading
    // the names would keep an E05 with no points.
    const char *const bad_lines[] = {"1.0 3 E05 G01 X\n1 2 3\n", "1.0 3 E05 G01 G01\n1 2 3\n",
                                     "1.0 3 E05 G01\n1 2 3\n"};
    for (const char *bad : bad_lines) {
        read_outcome r;
        // The next record names its SVs afresh, because "-1" after a record line that was left out
        // would be left out with it. G01 then has the points at 0.0 and 2.0.
        read_with(&r, head + bad + "2.0 2 G01 G02\n3 4\n", read_options{});
        ASSERT_EQ(r.result, 1) << bad;
        EXPECT_EQ(names(r), "G01 G02") << bad;
        EXPECT_EQ(r.trace(0).n_points, 2) << bad;
    }
}

// ---- the fast reading against the reference ------------------------------------

// A made-up day: SVs of several systems coming and going, values with
// marks, missing values, long steps, outages.
std::string made_up_day(unsigned seed, int format, int records)
{
    // The standard fixes the numbers this generator gives for a seed, and they are used through
    // plain remainders and not library distributions, so a failing seed makes the same text
    // wherever it is run.
    std::mt19937 rng(seed);
    const char systems[] = "GRECJ";
    std::string text = format == 3 ? "COMPACT3\nGPS_START_TIME 2019 12 31 23 50 0.0\n"
                                   : "COMPACT2\nT_SAMP 1\nSTART_TIME_MJD 58848.5\n";
    std::vector<std::string> in_view;
    double t = 0.0;
    bool after_outage = true; // "-1" then repeats the empty list
    for (int r = 0; r < records; ++r) {
        // About one step in 50 is 7 s, well over 1.5 x 1 s, and breaks the traces. COMPACT2 text
        // leaves the stamp out, so there only the "0" records make gaps in time.
        t += rng() % 50 == 0 ? 7.0 : 1.0;
        const bool change = after_outage || rng() % 25 == 0;
        after_outage = false;
        if (change) {
            // Each SV is in view two times out of three. Its number is k + 1, so no name can come
            // twice in a list. The first ten names have a blank after the letter, the others none,
            // which covers both ways of writing them.
            in_view.clear();
            for (int k = 0; k < 30; ++k)
                if (rng() % 3 != 0)
                    in_view.push_back(std::string(1, systems[k % 5]) + (k < 10 ? " " : "") +
                                      std::to_string(k + 1));
        }
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%11.4f ", t);
        if (format == 3)
            text += stamp;
        // An outage record is a bare "0" with no value line, so the loop moves on at once. The
        // flag makes the next record write its names in full.
        if (rng() % 97 == 0) {
            text += "0\n";
            after_outage = true;
            continue;
        }
        if (change) {
            text += std::to_string(in_view.size());
            for (const std::string &n : in_view)
                text += " " + n;
            text += "\n";
        } else {
            text += "-1\n";
        }
        // Now and then a value line one token short (a fault said with its
        // line number), or a blank line after it.
        const bool short_line = rng() % 61 == 0;
        const bool blank_after = rng() % 113 == 0;
        // short_line counts as 1 when true, which stops the loop one SV early and drops the last
        // token of the line.
        for (size_t k = 0; k + short_line < in_view.size(); ++k) {
            // One draw decides both the value and the form of the token. The value runs from
            // -100.000 to 100.000 in steps of 0.001: a remainder of 0 gives -100.000 and one of
            // 100000 gives 0.000.
            const unsigned u = rng();
            char value[32];
            std::snprintf(value, sizeof value, "%.3f",
                          (static_cast<int>(u % 200001) - 100000) * 1e-3);
            // The forms are tried in turn and the first that fits wins, so a draw divisible by
            // both 53 and 41 is a missing value and not a mark. The exponent form holds a letter
            // that belongs to the number and must not be read as a mark.
            std::string token = value;
            if (u % 53 == 0)
                token = "*";
            else if (u % 41 == 0)
                token += "S";
            else if (u % 43 == 0)
                token = "L" + token;
            else if (u % 47 == 0)
                token = "1.5e2";
            text += (k > 0 ? "   " : "  ") + token;
        }
        text += blank_after ? "\n\n" : "\n";
    }
    return text;
}

// Compares two readings trace by trace. Floats are compared by their bits, so 0.0 and -0.0 differ,
// as do results that are only nearly equal. Sizes are checked before the arrays are indexed, and a
// failed ASSERT leaves this function only: the calling test goes on with its next case.
void expect_same(const plot_file &a, const plot_file &b, const std::string &what)
{
    ASSERT_EQ(a.sv_count, b.sv_count) << what;
    for (int i = 0; i < a.sv_count; ++i) {
        const sv_trace &s = a.traces[i], &t = b.traces[i];
        ASSERT_EQ(s.id, t.id) << what;
        ASSERT_EQ(s.n_points, t.n_points) << what << " trace " << i;
        for (int p = 0; p < s.n_points; ++p) {
            ASSERT_EQ(float_bits(s.x[p]), float_bits(t.x[p])) << what << " trace " << i;
            ASSERT_EQ(float_bits(s.y[p]), float_bits(t.y[p])) << what << " trace " << i;
        }
        ASSERT_EQ(std::vector<int>(s.breaks, s.breaks + s.n_breaks),
                  std::vector<int>(t.breaks, t.breaks + t.n_breaks))
            << what << " trace " << i;
        ASSERT_EQ(s.n_marks, t.n_marks) << what;
        for (int m = 0; m < s.n_marks; ++m) {
            ASSERT_EQ(s.marks[m].point_index, t.marks[m].point_index) << what;
            ASSERT_EQ(s.marks[m].mark_char, t.marks[m].mark_char) << what;
        }
        ASSERT_EQ(s.n_loose, t.n_loose) << what;
        // The ranges taken while the traces were joined, for the autoscale.
        ASSERT_EQ(s.range_points, t.range_points) << what << " trace " << i;
        // Inside this loop a and b are one range from each file and hide the two files of the same
        // names.
        for (const auto &[a, b] :
             {std::pair{s.x_range, t.x_range}, std::pair{s.y_range, t.y_range}}) {
            ASSERT_EQ(a.seen, b.seen) << what << " trace " << i;
            ASSERT_EQ(float_bits(a.low), float_bits(b.low)) << what << " trace " << i;
            ASSERT_EQ(float_bits(a.high), float_bits(b.high)) << what << " trace " << i;
        }
    }
}

// A character below '0' inside a number (as in "-/.024") is a mark to the
// reference reading; the fast reading of plain numbers must not take it for
// a digit, wherever the token stands in a long value line.
TEST(GnssReader, MarkCharactersBelowTheDigitsAreNoDigitsOfTheFastReading)
{
    std::string text = "COMPACT3\nGPS_START_TIME 2013  5 16 00 00  0.0000\n";
    text += "     0.0000 12 G01 G02 G03 G04 G05 G06 G07 G08 G09 G10 G11 G12\n";
    // The character '/' comes just before '0', so subtracting '0' gives -1, which a careless digit
    // test lets through. The odd tokens stand in several places of this line, and the next value
    // line puts one at its very start.
    text += "-3.055 15.036 -/.024 14.193 6.255 1!.5 2,25 -1#.125 3+.5 4'.75 5/ 6.5\n";
    text += "    30.0000 -1\n";
    text += "-/.024 -3.055 15.036 14.193 6.255 1.5 2.25 -1.125 3.5 4.75 5.5 6.5\n";
    read_outcome reference;
    read_captured(&reference, text, [&](FILE *f, plot_file *file) {
        return io_read_plot_reference("marks.m12", f, file, read_options{});
    });
    ASSERT_EQ(reference.result, 1) << reference.err;
    read_outcome fast;
    // The fast reader takes the text from memory and ignores the FILE. read_captured is still used
    // so that its messages are caught in the same way as those of the reference.
    read_captured(&fast, text, [&](FILE *, plot_file *file) {
        return io_read_gnss("marks.m12", text.data(), text.size(), file, read_options{});
    });
    ASSERT_EQ(fast.result, 1) << fast.err;
    EXPECT_EQ(fast.out, reference.out);
    EXPECT_EQ(fast.err, reference.err);
    expect_same(*fast.file, *reference.file, "marks below the digits");
}

TEST(GnssReader, FastReadingInPiecesIsTheReferenceToTheBit)
{
    for (int format : {2, 3}) {
        for (unsigned seed : {1u, 2u, 3u}) {
            const std::string text = made_up_day(seed, format, 3000);
            // Smoothing, decimation and both together are tried, because a group of points or the
            // count to every nth record can run across the place where the text is cut.
            for (const read_options options :
                 {read_options{1, 1}, read_options{1, 3}, read_options{4, 1}, read_options{2, 2}}) {
                // The reference is read once for each set of options and serves all the piece
                // counts. Both readers get the same path, since it is part of the messages
                // compared.
                read_outcome reference;
                read_captured(&reference, text, [&](FILE *f, plot_file *file) {
                    return io_read_plot_reference("day", f, file, options);
                });
                ASSERT_EQ(reference.result, 1) << reference.err;
                // One piece needs no joining; the larger counts cut the text in more places, so
                // that lists of names repeated by "-1", line numbers and breaks must carry over
                // from one piece to the next.
                for (int pieces : {1, 2, 7, 16}) {
                    read_outcome fast;
                    read_captured(&fast, text, [&](FILE *, plot_file *file) {
                        return io_read_gnss_pieces("day", text.data(), text.size(), file, options,
                                                   pieces);
                    });
                    const std::string what =
                        "format " + std::to_string(format) + " seed " + std::to_string(seed) +
                        " -S " + std::to_string(options.smooth_n) + " -D " +
                        std::to_string(options.decimate_n) + " pieces " + std::to_string(pieces);
                    ASSERT_EQ(fast.result, 1) << what;
                    EXPECT_EQ(fast.out, reference.out) << what;
                    EXPECT_EQ(fast.err, reference.err) << what;
                    // Makes sure the made-up day does contain short value lines; without them the
                    // comparison of the error texts could pass on two empty strings.
                    EXPECT_NE(reference.err.find("fewer than its record names"), std::string::npos);
                    expect_same(*fast.file, *reference.file, what);
                }
            }
        }
    }
}

// Value lines of spaces, digits, '-' and '.' only are read a line at a time
// (their blanks stepped over in blocks, each token converted where it ends):
// every odd token of that kind, and lines of that kind that are short, long,
// end in blanks or a carriage return, or come within a few bytes of the
// text's end, must read as the reference reads them.
TEST(GnssReader, PlainValueLinesReadAsTheReferenceReadsThem)
{
    // The records name six SVs, so a line with fewer tokens is a short record to be reported, and
    // one with more has tokens to spare. The long digit strings test numbers with more digits than
    // an integer can hold, and the lines with a single S or '*' near their end leave the plain
    // kind only after many plain tokens.
    const char *const lines[] = {
        " 1.250 -2.500 0.000 -0.000 17.125 -11.293",
        "1.250 -2.500 0.000 -0.000 17.125 -11.293",
        "  1.250    -2.500      0.000   -0.000    17.125   -11.293   ",
        "1.250\t-2.500 0.000 -0.000 17.125 -11.293",
        "- . -. .5 5. -.5",
        "1.2.3 --5 1-2 5- 1..2 0.1-",
        "-/.024 1/ 2 3 4 5",
        "000000000001.5 -12345678.125 123456789012345 1234567890123456 12 -0",
        "1234567890123456789012345678901234567890123456 1 2 3 4 5",
        "-99999999999999999999999999999999999999999999.5 1 2 3 4 5",
        "1.250 -2.500 0.000 -0.000 17.125",
        "1.250 -2.500 0.000 -0.000 17.125 -11.293 8.5 9.5",
        "1.250 -2.500",
        "1.250 -2.500 0.000 -0.000 17.125 -11.293 8.5S",
        "1111111.5 2222222.5 333333.5 4.25S 5.5 6.5",
        "1111111.5 2222222.5 333333.5 4.25 5.5 6.5 7.5 8.5 9.5 1.5 2.5 3.5 4.5 5.5 6.5 *",
        "                                                 ",
        "1.250 -2.500 0.000 -0.000 17.125 -11.293\r",
        "1.5 2.5 3.5 4.5 5.5 6.5 7.5 8.5 9.5 10.5 11.5 12.5 13.5 14.5 15.5 16.5",
    };
    const std::string plain = "  1.000   2.000   3.000   4.000   5.000   6.000\n";
    for (const char *line : lines) {
        std::string text = "COMPACT3\nGPS_START_TIME 2013  5 16 00 00  0.0000\n";
        text += "     0.0000  6 G01 G02 G03 G04 G05 G06\n" + plain;
        // The line under test is used in records 1, 4 and 7 with plain ones between, so a fault in
        // it that upset the records after it would show in their values.
        for (int r = 1; r < 8; ++r) {
            text += "     " + std::to_string(r) + ".0000 -1\n";
            text += r % 3 == 1 ? std::string(line) + "\n" : plain;
        }
        // Last, the line again within a few bytes of the text's end, with
        // and without its line feed.
        for (const char *last : {"\n", ""}) {
            // The last record comes at 9 s, after the one at 7 s, so its time is in order. Without
            // the line feed the text stops right after the last token, where a reader working in
            // blocks must not count on more bytes.
            const std::string whole = text + "     9.0000 -1\n" + line + last;
            read_outcome reference;
            read_captured(&reference, whole, [&](FILE *f, plot_file *file) {
                return io_read_plot_reference("plain.m12", f, file, read_options{});
            });
            // The plain records can be read whatever becomes of the odd line, so the file as a
            // whole must succeed even where that line is reported as short.
            ASSERT_EQ(reference.result, 1) << line << "\n" << reference.err;
            for (int pieces : {1, 3}) {
                read_outcome fast;
                read_captured(&fast, whole, [&](FILE *, plot_file *file) {
                    return io_read_gnss_pieces("plain.m12", whole.data(), whole.size(), file,
                                               read_options{}, pieces);
                });
                ASSERT_EQ(fast.result, 1) << line;
                EXPECT_EQ(fast.out, reference.out) << line;
                EXPECT_EQ(fast.err, reference.err) << line;
                expect_same(*fast.file, *reference.file, line);
            }
        }
    }
}
} // namespace
