// A geometry file read for its values alone: its points (times and values)
// are those of the full reading to the bit, its messages the same, in any
// number of pieces; and matching a data file's points with it gives what
// matching with the full reading gives.
#include "dump_pages.h"
#include "io/geometry.h"
#include "io/geometry_table.h"
#include "io/gnss_reader.h"
#include "io/plot_reader.h"
#include "reader_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{

// A made-up day of angles: SVs coming and going, records without values,
// long steps, values with marks, missing values, non-numbers, exponents and
// (with short_lines) value lines one token short; with holes, more missing
// values chosen by that seed, the records and their lists unchanged.
std::string made_up_angles(unsigned seed, int format, int records, double start_s = 0.0,
                           bool short_lines = true, unsigned holes = 0)
{
    std::mt19937 rng(seed), hole(holes);
    const char systems[] = "GRECJ";
    std::string text = format == 3 ? "COMPACT3\nGPS_START_TIME 2019 12 31 23 50 0.0\n"
                                   : "COMPACT2\nT_SAMP 1\nSTART_TIME_MJD 58848.5\n";
    std::vector<std::string> in_view;
    double t = start_s;
    bool after_outage = true;
    for (int r = 0; r < records; ++r) {
        t += rng() % 50 == 0 ? 7.0 : 1.0;
        const bool change = after_outage || rng() % 25 == 0;
        after_outage = false;
        if (change) {
            in_view.clear();
            for (int k = 0; k < 30; ++k)
                if (rng() % 3 != 0)
                    in_view.push_back(std::string(1, systems[k % 5]) + std::to_string(k + 1));
        }
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%11.4f ", t);
        if (format == 3)
            text += stamp;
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
        const bool short_line = rng() % 61 == 0 && short_lines;
        for (size_t k = 0; k + short_line < in_view.size(); ++k) {
            const unsigned u = rng();
            char value[32];
            std::snprintf(value, sizeof value, "%.3f", (u % 90001) * 1e-3);
            std::string token = value;
            if (holes != 0 && hole() % 17 == 0)
                token = "*";
            else if (u % 53 == 0)
                token = "*";
            else if (u % 41 == 0)
                token += "S";
            else if (u % 43 == 0)
                token = "L" + token;
            else if (u % 47 == 0)
                token = "1.5e1";
            else if (u % 59 == 0)
                token = "nan";
            text += (k > 0 ? " " : "") + token;
        }
        text += "\n";
    }
    return text;
}

// The points of a table's trace, as (time, value) bit pairs.
std::vector<std::pair<unsigned, unsigned>> table_points(const geometry_table &table,
                                                        const geometry_trace &trace)
{
    std::vector<std::pair<unsigned, unsigned>> out;
    geometry_cursor c = io_cursor_of(table, trace);
    for (c.advance(); !c.done(); c.advance())
        out.push_back({float_bits(c.time()), float_bits(c.value())});
    return out;
}

std::vector<std::pair<unsigned, unsigned>> trace_points(const sv_trace &t)
{
    std::vector<std::pair<unsigned, unsigned>> out;
    for (int32_t i = 0; i < t.n_points; ++i)
        out.push_back({float_bits(t.x[i]), float_bits(t.y[i])});
    return out;
}

// The table holds what the full reading of the file holds: its times, the
// traces in their order with their identities, every point, and the range
// of each trace's values where it took one.
void expect_same_points(const geometry_table &table, const plot_file &full, const std::string &what)
{
    EXPECT_EQ(table.format, full.format) << what;
    EXPECT_EQ(table.gps_start_s, full.gps_start_s) << what;
    EXPECT_EQ(table.record_interval_s, full.record_interval_s) << what;
    ASSERT_EQ(table.traces.size(), static_cast<size_t>(full.sv_count)) << what;
    for (int32_t s = 0; s < full.sv_count; ++s) {
        const sv_trace &t = full.traces[s];
        const geometry_trace &g = table.traces[static_cast<size_t>(s)];
        ASSERT_EQ(g.id, io_trace_id(t)) << what;
        ASSERT_EQ(table_points(table, g), trace_points(t)) << what << " trace " << s;
        if (g.has_range && t.n_points > 0) {
            float low = t.y[0], high = t.y[0];
            for (int32_t i = 1; i < t.n_points; ++i) {
                low = std::min(low, t.y[i]);
                high = std::max(high, t.y[i]);
            }
            EXPECT_EQ(float_bits(g.low), float_bits(low)) << what << " trace " << s;
            EXPECT_EQ(float_bits(g.high), float_bits(high)) << what << " trace " << s;
        }
    }
}

TEST(GeometryTable, ValuesOnlyReadingIsTheFullReadingToTheBit)
{
    for (int format : {2, 3}) {
        for (unsigned seed : {1u, 2u, 3u}) {
            // Without short lines the reading takes the traces' ranges.
            const bool short_lines = seed != 3;
            const std::string text = made_up_angles(seed, format, 3000, 0.0, short_lines);
            read_outcome full;
            read_captured(&full, text, [&](FILE *f, plot_file *file) {
                return io_read_plot_reference("day.ele", f, file, read_options{});
            });
            ASSERT_EQ(full.result, 1) << full.err;
            // The day holds every kind of token the reading leaves out.
            EXPECT_EQ(full.err.find("fewer than its record names") != std::string::npos,
                      short_lines);
            EXPECT_NE(full.err.find("no finite number"), std::string::npos);
            for (int pieces : {1, 2, 7, 16}) {
                const std::string what = "format " + std::to_string(format) + " seed " +
                                         std::to_string(seed) + " pieces " + std::to_string(pieces);
                geometry_table table;
                read_options options;
                options.values = &table;
                read_outcome light;
                read_captured(&light, text, [&](FILE *, plot_file *file) {
                    return io_read_gnss_values_pieces("day.ele", text.data(), text.size(), file,
                                                      options, pieces);
                });
                ASSERT_EQ(light.result, 1) << what;
                EXPECT_EQ(light.out, full.out) << what;
                EXPECT_EQ(light.err, full.err) << what;
                EXPECT_TRUE(table.read) << what;
                EXPECT_EQ(light.file->sv_count, 0) << what; // no traces: the table holds them
                expect_same_points(table, *full.file, what);
                for (const geometry_trace &t : table.traces)
                    ASSERT_EQ(t.has_range, !short_lines) << what;
            }
        }
    }
}

// Small files of the faults one at a time, each read in one piece and in
// three: the messages, points and ranges of the full reading.
TEST(GeometryTable, EachFaultIsReadAsTheFullReadingReadsIt)
{
    const std::string head = "COMPACT3\nGPS_START_TIME 2013 5 16 0 0 0\n";
    const std::vector<std::string> cases = {
        // A short line's non-number is not the one the message names.
        "     0.0000  3 G01 G02 G03\nnan 1.0\n     1.0000 -1\n1.0 inf 2.0\n"
        "     2.0000 -1\n1.0 2.0 3.0S\n",
        // Marks before and after, a missing value with marks, no SVs.
        "     0.0000  2 G01 R02\nS1.5 2.5LL\n     1.0000 -1\nA*B 3.5\n     2.0000  0\n"
        "     3.0000  2 R02 G01\n4.5 -1\n",
        // A record of no values, then the same list again, and a long step.
        "     0.0000  1 E05\n10.0\n     1.0000  0\n     2.0000 -1\n     9.0000  1 E05\n"
        "11.0\n    10.0000 -1\n12.0\n",
    };
    for (const std::string &body : cases) {
        const std::string text = head + body;
        SCOPED_TRACE(text);
        read_outcome full;
        read_captured(&full, text, [&](FILE *f, plot_file *file) {
            return io_read_plot_reference("day.ele", f, file, read_options{});
        });
        ASSERT_EQ(full.result, 1) << full.err;
        for (int pieces : {1, 3}) {
            geometry_table table;
            read_options options;
            options.values = &table;
            read_outcome light;
            read_captured(&light, text, [&](FILE *, plot_file *file) {
                return io_read_gnss_values_pieces("day.ele", text.data(), text.size(), file,
                                                  options, pieces);
            });
            ASSERT_EQ(light.result, 1);
            EXPECT_EQ(light.out, full.out);
            EXPECT_EQ(light.err, full.err);
            expect_same_points(table, *full.file, "pieces " + std::to_string(pieces));
        }
    }
}

// Through the format front end: COMPACT2 and COMPACT3 files give the table,
// a COMPACT file (and a reading with smoothing) is read in full, into its
// traces, and its table is made from those.
TEST(GeometryTable, EachFormatGivesTheFullReadingsPoints)
{
    struct format_case {
        const char *name;
        std::string text;
        read_options options;
        bool values_only;
    };
    const std::string compact = compact_file(
        {4, 7, 12}, 30, [](int sv, int r) { return 10.0 * sv + 0.25 * r; }, "ANGLES",
        [](int sv, int r) { return (sv + r) % 7 == 0 ? 'S' : '\0'; });
    read_options smoothed{2, 1};
    std::vector<format_case> cases = {
        {"COMPACT2", made_up_angles(4, 2, 400), {}, true},
        {"COMPACT3", made_up_angles(5, 3, 400), {}, true},
        {"COMPACT", compact, {}, false},
        {"COMPACT3 smoothed", made_up_angles(6, 3, 400), smoothed, false},
    };
    for (const format_case &c : cases) {
        SCOPED_TRACE(c.name);
        read_outcome full;
        read_captured(&full, c.text, [&](FILE *f, plot_file *file) {
            return io_read_plot("day.ele", f, file, c.options);
        });
        ASSERT_EQ(full.result, 1) << full.err;
        ASSERT_GT(full.file->sv_count, 0);
        geometry_table table;
        read_options options = c.options;
        options.values = &table;
        read_outcome light;
        read_captured(&light, c.text, [&](FILE *f, plot_file *file) {
            return io_read_plot("day.ele", f, file, options);
        });
        ASSERT_EQ(light.result, 1) << light.err;
        EXPECT_EQ(light.out, full.out);
        EXPECT_EQ(light.err, full.err);
        EXPECT_EQ(table.read, c.values_only);
        if (!table.read)
            io_geometry_table_of(*light.file, &table);
        expect_same_points(table, *full.file, c.name);
    }
}

// Matching with the table gives, for every point of a data file whose
// records are shifted against the geometry's, what matching with the full
// reading gives: the values, the tolerance and the range check.
TEST(GeometryTable, MatchingWithTheTableIsMatchingWithTheFullReading)
{
    struct match_case {
        int format;
        double shift_s; // the data's records after the geometry's (COMPACT3)
    };
    for (const match_case c : {match_case{2, 0.0}, match_case{3, 0.4}, match_case{3, 0.5}}) {
        const int format = c.format;
        SCOPED_TRACE(c.shift_s);
        const std::string geometry_text = made_up_angles(7, format, 2000, 0.0, format == 3);
        // The other file: the same records with other values missing.
        const std::string other_text = made_up_angles(7, format, 2000, 0.0, format == 3, 5);
        read_outcome full, other, data;
        read_captured(&full, geometry_text, [&](FILE *f, plot_file *file) {
            return io_read_plot("day.ele", f, file, read_options{});
        });
        read_captured(&other, other_text, [&](FILE *f, plot_file *file) {
            return io_read_plot("day.azi", f, file, read_options{});
        });
        // The data: another day's records, later than the geometry's (by half
        // a record a point lies as near to two records).
        read_captured(&data, made_up_angles(8, format, 2000, c.shift_s),
                      [&](FILE *f, plot_file *file) {
                          return io_read_plot("day.m12", f, file, read_options{});
                      });
        ASSERT_EQ(full.result, 1);
        ASSERT_EQ(other.result, 1);
        ASSERT_EQ(data.result, 1);
        geometry_table table, other_table;
        for (auto [text, t] : {std::pair{&geometry_text, &table}, {&other_text, &other_table}}) {
            read_options options;
            options.values = t;
            read_outcome light;
            read_captured(&light, *text, [&](FILE *, plot_file *file) {
                return io_read_gnss_values_pieces("day", text->data(), text->size(), file, options,
                                                  3);
            });
            ASSERT_EQ(light.result, 1);
        }
        EXPECT_EQ(io_time_interval(table), io_time_interval(*full.file));
        const double tolerance = io_time_interval(table) * 0.5;
        // The same file twice (one walk for both) and two files whose
        // points differ in a few slots (each matched in turn).
        int64_t matched = 0;
        for (const geometry_table *second : {&table, &other_table}) {
            const plot_file &second_full = second == &table ? *full.file : *other.file;
            for (int32_t t = 0; t < data.file->sv_count; ++t) {
                const size_t n = static_cast<size_t>(data.trace(t).n_points);
                std::vector<float> want(n), got(n), want2(n), got2(n), ref(n), ref2(n);
                const int64_t m = io_match_trace(*data.file, t, *full.file, tolerance, want.data());
                EXPECT_EQ(m, io_match_trace(*data.file, t, table, tolerance, got.data()));
                matched += m;
                io_match_pair(*data.file, t, geometry_file{full.file, tolerance},
                              geometry_file{&second_full, tolerance}, want.data(), want2.data());
                io_match_pair(*data.file, t, geometry_source{&table, tolerance},
                              geometry_source{second, tolerance}, got.data(), got2.data());
                io_match_pair_reference(*data.file, t, geometry_source{&table, tolerance},
                                        geometry_source{second, tolerance}, ref.data(),
                                        ref2.data());
                for (size_t i = 0; i < n; ++i) {
                    ASSERT_EQ(float_bits(got[i]), float_bits(want[i])) << t << " " << i;
                    ASSERT_EQ(float_bits(got2[i]), float_bits(want2[i])) << t << " " << i;
                    ASSERT_EQ(float_bits(ref[i]), float_bits(want[i])) << t << " " << i;
                    ASSERT_EQ(float_bits(ref2[i]), float_bits(want2[i])) << t << " " << i;
                }
            }
        }
        EXPECT_GT(matched, 20000); // most points have a geometry
        // The range check: every value within, and a range that leaves some out
        // (the first one outside, in the order of the traces, then points);
        // with the ranges the reading took (COMPACT2, no short line) and
        // without (COMPACT3).
        for (const geometry_trace &t : table.traces)
            ASSERT_EQ(t.has_range, format == 2);
        struct range_case {
            float low, high;
            bool within;
        };
        for (const range_case c : {range_case{0.0f, 90.0f, true}, range_case{0.0f, 89.9f, false},
                                   range_case{0.5f, 90.0f, false}}) {
            float want = 0.0f, got = -1.0f;
            ASSERT_EQ(io_values_within_reference(*full.file, c.low, c.high, &want), c.within);
            EXPECT_EQ(io_values_within(table, c.low, c.high, &got), c.within);
            if (!c.within) {
                EXPECT_EQ(float_bits(got), float_bits(want));
            }
        }
    }
}

} // namespace
