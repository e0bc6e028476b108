// The COMPACT header read by the format front end into a value: what it
// holds, and that the record passes given that value read the file as the
// reader that reads its own header does, messages and data alike.
#include "io/compact_reader.h"
#include "reader_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace
{

// Runs each sample text through two readings and compares them: one reads the header into a value
// with io_read_compact_header and hands it to io_rdfl_records, the other lets io_rdfl read the
// whole file. The value is also checked against the table, where sv_line matters just for good
// headers. Each text is read with labels off and on, and traces are compared once both readings
// have returned 1.
struct header_case {
    const char *name;
    std::string text;
    bool ok;
    int sv_count;
    std::string sv_line;
};

// Builds a line longer than the 999 characters kept. "SVS" and entries 1 to 99 take 3 + 27 + 360 =
// 390 characters, entries 100 to 220 take 605 more, and the last 4 hold " 221" without its colon,
// so 220 SVs are counted.
std::string long_sv_line()
{
    std::string s = "SVS";
    for (int i = 1; i <= 250; ++i) {
        s += ' ';
        s += std::to_string(i);
        s += ':';
    }
    return s;
}

TEST(CompactHeader, ValueHoldsTheSvLineAndThePassesReadOnFromIt)
{
    const std::string plain = "COMPACT\nSVS 5: 12:\n2 1 2\n1.25 a-0.50\n-1\n1.30 2\n";
    std::string long_file = "COMPACT\n";
    long_file += long_sv_line();
    long_file += "\n3 1 2 250\n1 2 3\n-1\n4 5 6\n";
    const header_case cases[] = {
        {"plain", plain, true, 2, "SVS 5: 12:"},
        {"header lines around the SV line",
         "COMPACT\nCOMMENT one\nEPOCH 1: 2:\nMORE\n2 1 2\n0.5 0.75\n", true, 2, "EPOCH 1: 2:"},
        {"carriage returns", with_crlf(plain), true, 2, "SVS 5: 12:"},
        {"labels", "COMPACT\nSVS 05:G05 7:R07\n2 1 2\n1 2\n", true, 2, "SVS 05:G05 7:R07"},
        {"Ctrl-Z right after the SV line",
         "COMPACT\nSVS 1:\n\x1a"
         "1 1\n0.5\n",
         true, 1, "SVS 1:"},
        {"an SV line past 999 characters (220 SVs in its first 999)", long_file, true, 220,
         long_sv_line().substr(0, 999)},
        {"no data lines", "COMPACT\nSVS 1: 2:\n", true, 2, "SVS 1: 2:"},
        {"not COMPACT", "COMPAC\nSVS 1:\n1 1\n0.5\n", false, 0, ""},
        {"an empty first line", "\nCOMPACT\nSVS 1:\n", false, 0, ""},
        {"no SV line", "COMPACT\nHEADER\n1 1\n", false, 0, ""},
        {"an SV line without SVs", "COMPACT\nSVS\n1 1\n0.5\n", false, 0, ""},
    };
    for (const header_case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool labels : {false, true}) {
            read_options options{1, 1};
            options.labels = labels;
            // Checked after the reading, whose output is captured.
            bool ok = false, value_ok = false;
            // Starts at a value no case expects, so a reading that never ran cannot pass for a
            // failed header with its count of 0.
            int sv_count = -1;
            std::string sv_line;
            read_outcome front;
            read_captured(&front, c.text, [&](FILE *f, plot_file *file) {
                io_compact_header header;
                ok = io_read_compact_header("h.cmp", f, &header);
                value_ok = header.ok;
                sv_count = header.sv_count;
                sv_line = header.sv_line;
                // Called even after a failed header, since result and messages must then match
                // those of io_rdfl too. The fields are copied out first because the header is
                // moved from here.
                return io_rdfl_records("h.cmp", f, std::move(header), file, options);
            });
            EXPECT_EQ(ok, c.ok);
            EXPECT_EQ(value_ok, c.ok);
            EXPECT_EQ(sv_count, c.sv_count);
            if (c.ok) {
                EXPECT_EQ(sv_line, c.sv_line);
            }
            read_outcome own;
            read_captured(&own, c.text, [&](FILE *f, plot_file *file) {
                return io_rdfl("h.cmp", f, file, options);
            });
            EXPECT_EQ(front.result, own.result);
            EXPECT_EQ(front.out, own.out);
            EXPECT_EQ(front.err, own.err);
            // A good header does not ensure a good reading, so the traces wait for both results.
            if (front.result != 1 || own.result != 1)
                continue;
            ASSERT_EQ(front.file->sv_count, own.file->sv_count);
            for (int s = 0; s < own.file->sv_count; ++s) {
                EXPECT_EQ(front.trace(s).sv_number, own.trace(s).sv_number);
                EXPECT_EQ(front.trace(s).id, own.trace(s).id);
                EXPECT_EQ(front.xs(s), own.xs(s));
                EXPECT_EQ(front.ys(s), own.ys(s));
                EXPECT_EQ(front.marks(s), own.marks(s));
            }
        }
    }
}

} // namespace
