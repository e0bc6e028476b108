// Satellite identities: names read and written, their order, and a COMPACT
// SV-line entry's identity; GPS days and dates.
#include "io/compact_reader.h"
#include "io/gps_time.h"
#include "io/plot_data.h"
#include "io/sv_id.h"
#include "reader_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Returns the name as a std::string, so that EXPECT_EQ compares the text and not the address of
// the local buffer.
std::string name_of(sv_id id)
{
    char out[SV_NAME_MAX];
    sv_id_name(id, out);
    return out;
}

TEST(SvId, NamesReadAndWrittenBack)
{
    // A name is read as a capital letter, then one to three digits that blanks may precede but not
    // split: "R 1" gives R01, while "G 0 1" and "G1234" are refused. Written back, the number is
    // padded to two digits, so "G5" becomes G05 and C111 keeps all three.
    struct {
        const char *text;
        bool ok;
        const char *name;
    } cases[] = {
        {"G05", true, "G05"}, {"G5", true, "G05"},  {"R 1", true, "R01"}, {"C111", true, "C111"},
        {"E11", true, "E11"}, {"X07", true, "X07"}, {"g05", false, ""},   {"G", false, ""},
        {"G0x", false, ""},   {"05", false, ""},    {"G 0 1", false, ""}, {"G1234", false, ""},
        {"G  ", false, ""},   {"S20", true, "S20"},
    };
    for (const auto &c : cases) {
        sv_id id{};
        EXPECT_EQ(sv_id_parse(c.text, static_cast<int>(std::strlen(c.text)), &id), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(name_of(id), c.name) << c.text;
        }
    }
    // System 0 stands for an SV known by its number alone; it is written with SV in place of the
    // letter.
    EXPECT_EQ(name_of(sv_id{0, 5}), "SV05");
    EXPECT_EQ(name_of(sv_id{0, 123}), "SV123");
}

TEST(SvId, TracesAreOrderedBySystemThenNumber)
{
    // Beyond the systems with a fixed place, other letters follow in alphabetical order (A09
    // before X01), and system 0 comes last although its value is the lowest.
    std::vector<sv_id> ids = {{'S', 20}, {'X', 1},  {0, 3},   {'J', 1}, {'C', 2}, {'E', 11},
                              {'R', 7},  {'G', 30}, {'G', 5}, {'I', 4}, {'A', 9}};
    std::sort(ids.begin(), ids.end(), sv_id_before);
    std::string order;
    for (const sv_id id : ids)
        order += name_of(id) + " ";
    EXPECT_EQ(order, "G05 G30 R07 E11 C02 J01 I04 S20 A09 X01 SV03 ");
}

TEST(SvId, ACompactEntryIsItsLabelWhenThatNamesASatellite)
{
    EXPECT_EQ(sv_id_of_entry(5, "G05"), (sv_id{'G', 5}));
    EXPECT_EQ(sv_id_of_entry(11, "C11"), (sv_id{'C', 11})); // "111:C11"
    EXPECT_EQ(sv_id_of_entry(5, ""), (sv_id{0, 5}));
    EXPECT_EQ(sv_id_of_entry(5, "pillar"), (sv_id{0, 5}));
    EXPECT_EQ(sv_id_of_entry(5, nullptr), (sv_id{0, 5}));
    // A trace built by hand is its number; the label, when read, names it.
    sv_trace t{};
    // The label is still empty from the zero initialisation, so the name has to come from the
    // number.
    t.sv_number = 7;
    char name[SV_NAME_MAX];
    io_trace_name(t, name);
    EXPECT_STREQ(name, "SV07");
    // "mast" names no satellite: it is shown as the name, but the identity stays the bare number.
    std::strcpy(t.label, "mast");
    io_trace_name(t, name);
    EXPECT_STREQ(name, "mast");
    EXPECT_EQ(io_trace_id(t), (sv_id{0, 7}));
}

TEST(GpsTime, DaysDatesAndTheirLimits)
{
    // Starts at -1 so that the expected 0 for the epoch itself can only come from the call.
    double s = -1.0;
    ASSERT_TRUE(gps_seconds_of_civil(1980, 1, 6, 0, 0, 0.0, &s));
    EXPECT_EQ(s, 0.0);
    ASSERT_TRUE(gps_seconds_of_civil(2013, 5, 16, 16, 1, 40.0, &s));
    EXPECT_EQ(s, 12184.0 * GPS_DAY_S + 16 * 3600.0 + 60.0 + 40.0); // 12184 days after the epoch
    char date[11];
    gps_date_text(s, date);
    EXPECT_STREQ(date, "2013-05-16");
    // Second 60.5 is accepted and runs into the next day: 23:59:60.5 less 0.5 is exactly midnight
    // of March 1.
    ASSERT_TRUE(gps_seconds_of_civil(2000, 2, 29, 23, 59, 60.5, &s)); // a leap day
    gps_date_text(s - 0.5, date);
    EXPECT_STREQ(date, "2000-03-01");
    // Each row breaks a limit: a day the month lacks, a date before the epoch, month 13, hour 24,
    // minute 60 or second 61.
    for (const auto &bad : {std::vector<double>{2013, 2, 29, 0, 0, 0},
                            {1980, 1, 5, 0, 0, 0},
                            {2013, 13, 1, 0, 0, 0},
                            {2013, 1, 1, 24, 0, 0},
                            {2013, 1, 1, 0, 60, 0},
                            {2013, 1, 1, 0, 0, 61},
                            {1900, 3, 1, 0, 0, 0}})
        EXPECT_FALSE(gps_seconds_of_civil(int(bad[0]), int(bad[1]), int(bad[2]), int(bad[3]),
                                          int(bad[4]), bad[5], &s))
            << bad[0] << "-" << bad[1] << "-" << bad[2];
    // MJD 44244 is the GPS epoch, so 56428.5 is 12184 days and 43200 s after it, and 44243.9 below
    // lies before it and is refused.
    ASSERT_TRUE(gps_seconds_of_mjd(56428.5, &s));
    gps_date_text(s, date);
    EXPECT_STREQ(date, "2013-05-16");
    EXPECT_EQ(s - gps_midnight(s), 43200.0);
    EXPECT_FALSE(gps_seconds_of_mjd(44243.9, &s));
}

// A COMPACT file read with labels: a label that names a satellite gives the
// SV its identity, whatever its number; without labels every SV is its number
// and its name SVnn, as before.
TEST(SvId, CompactEntriesWithLabelsGiveIdentities)
{
    // Two entries share the number 5 and differ only in their labels; the record lists the entries
    // by position, 1 to 5.
    const std::string text = "COMPACT\nSVS 05:G05 5:E05 111:C11 7: 08:pillar\n"
                             "5 1 2 3 4 5\n1 2 3 4 5\n";
    for (const bool labels : {true, false}) {
        read_outcome r;
        read_captured(&r, text, [&](FILE *f, plot_file *file) {
            read_options options{};
            options.labels = labels;
            return io_rdfl("l.cmp", f, file, options);
        });
        ASSERT_EQ(r.result, 1);
        const sv_id with[] = {{'G', 5}, {'E', 5}, {'C', 11}, {0, 7}, {0, 8}};
        // Without labels the first two traces have equal identities, so the traces are told apart
        // by their index, not by identity.
        const sv_id without[] = {{0, 5}, {0, 5}, {0, 11}, {0, 7}, {0, 8}};
        const char *names_with[] = {"G05", "E05", "C11", "SV07", "pillar"};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(io_trace_id(r.trace(i)), labels ? with[i] : without[i]) << i;
            char name[SV_NAME_MAX];
            io_trace_name(r.trace(i), name);
            EXPECT_EQ(std::string(name), labels ? names_with[i] : name_of(without[i])) << i;
        }
    }
}

} // namespace
