// The counting pass's scan of the commonest records ("-1" and a value line
// of digits only), against a model of the bytes it may take: it must take
// exactly the records of that form that lie whole in the block before the
// stop, and leave the reader where reading them line by line leaves it.
#include "io/repeat_records.h"

#include <climits>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace
{

long long taken = 0; // records taken by the scan over a test's cases

bool digits_byte(char c)
{
    return c == ' ' || c == '-' || c == '.' || (c >= '0' && c <= '9');
}

// The model: from position at, the records "-1\n" + 1 to 999 digits bytes +
// "\n" that lie whole in the first `held` bytes, each beginning before stop.
// Returns how many, and where the last value line began.
long long model_records(const std::string &text, size_t at, size_t held, size_t stop,
                        long long *last_value)
{
    long long records = 0;
    while (at < stop && at + 3 <= held && text.compare(at, 3, "-1\n") == 0) {
        const size_t v = at + 3;
        size_t e = v;
        while (e < held && digits_byte(text[e]))
            ++e;
        if (e >= held || text[e] != '\n' || e == v || e - v > 999)
            break;
        *last_value = static_cast<long long>(v);
        at = e + 1;
        ++records;
    }
    return records;
}

struct scan_case {
    std::string text; // the first two lines (a record) are read line by line first
    int stop;         // block position before which record lines must begin
};

void expect_scan(const scan_case &c, const std::string &what)
{
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(c.text.data(), 1, c.text.size(), f);
    std::rewind(f);
    // Past the bytes read the block holds digits and line feeds, which the
    // scan must not take for data.
    std::vector<char> block(IO_BLOCK_SIZE + 1 + 32);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = i % 2 != 0 ? '\n' : '7';
    io_stream s{};
    io_stream_init(&s, f, block.data(), IO_BLOCK_SIZE);
    char buf[IO_LINE_MAX + 1];
    int length = 0;
    io_read_line(&s, buf, IO_LINE_MAX, &length);
    io_read_line(&s, buf, IO_LINE_MAX, &length);
    const size_t first = static_cast<size_t>(s.pos);
    const long long line_at = s.line_at;
    long long last_value = -1;
    const long long want = model_records(c.text, first, static_cast<size_t>(s.len),
                                         static_cast<size_t>(c.stop), &last_value);
    const long long got = io_take_repeat_records(&s, c.stop);
    EXPECT_EQ(got, want) << what;
    taken += got;
    if (got == want && want > 0) {
        EXPECT_EQ(s.line_at, last_value) << what;
    } else if (got == 0) {
        EXPECT_EQ(s.line_at, line_at) << what;
        EXPECT_EQ(s.pos, static_cast<int>(first)) << what;
    }
    // The line after them reads as it would have, line by line.
    if (got == want) {
        size_t at = first;
        for (long long k = 0; k < 2 * want; ++k)
            at = c.text.find('\n', at) + 1;
        io_read_line(&s, buf, IO_LINE_MAX, &length);
        EXPECT_EQ(s.line_at, static_cast<long long>(at)) << what;
    }
    std::fclose(f);
}

TEST(RepeatRecords, TakesTheCommonRecordsAndStopsAtAnyOther)
{
    const std::string head = "12 1 2 3\n1.5 2.5 3.5\n";
    const std::string rec = "-1\n-10.443 2.969 17.501\n";
    const std::string long_values(999, '7');
    const scan_case cases[] = {
        {head + rec + rec + rec, INT_MAX},
        {head + rec + rec + "-1\n1.0 2.0A\n" + rec, INT_MAX},        // a mark
        {head + rec + "-1\n1.0 *\n" + rec, INT_MAX},                 // a missing value
        {head + rec + "-1\r\n1.0 2.0\n" + rec, INT_MAX},             // a carriage return
        {head + rec + "-1\n1.0 2.0\r\n" + rec, INT_MAX},             // before the line feed too
        {head + rec + "-1\n1.0\x1a 2.0\n" + rec, INT_MAX},           // a Ctrl-Z
        {head + rec + "-1\n\n" + rec, INT_MAX},                      // an empty value line
        {head + rec + " -1\n1 2\n" + rec, INT_MAX},                  // a blank first
        {head + rec + "-2\n1 2\n" + rec, INT_MAX},                   // keeps the list, not "-1"
        {head + rec + "-1 \n1 2\n" + rec, INT_MAX},                  // a blank after it
        {head + rec + "3 1 2 3\n1 2 3\n" + rec, INT_MAX},            // a list of its own
        {head + "-1\n" + long_values + "\n" + rec, INT_MAX},         // 999 characters
        {head + "-1\n" + long_values + "7\n" + rec, INT_MAX},        // 1000: two lines
        {head + rec + rec + "-1\n1 2 3", INT_MAX},                   // no line feed at the end
        {head + rec + rec + "-1", INT_MAX},                          // the end within the record
        {head + rec + rec + rec, static_cast<int>(head.size())},     // stop at the first
        {head + rec + rec + rec, static_cast<int>(head.size() + 1)}, // within the first
        {head + rec + rec + rec, static_cast<int>(head.size() + rec.size())},
        {head + rec + rec + rec, static_cast<int>(head.size() + 2 * rec.size() + 1)},
    };
    taken = 0;
    for (size_t i = 0; i < sizeof cases / sizeof *cases; ++i)
        expect_scan(cases[i], "case " + std::to_string(i));
    EXPECT_GT(taken, 20); // the cases reach the scan
}

// Random runs of records of every length and position against the block's
// vector steps, with a foreign byte now and then.
TEST(RepeatRecords, RandomRunsMatchTheModel)
{
    std::mt19937 rng(2027);
    taken = 0;
    const char alphabet[] = "0123456789 -.";
    for (int trial = 0; trial < 400; ++trial) {
        std::string text = "2 1 2\n1 2\n";
        const int records = 1 + static_cast<int>(rng() % 300);
        for (int r = 0; r < records; ++r) {
            text += "-1\n";
            const int n = 1 + static_cast<int>(rng() % (rng() % 20 == 0 ? 1100 : 90));
            for (int k = 0; k < n; ++k)
                text += alphabet[rng() % (sizeof alphabet - 1)];
            if (rng() % 200 == 0)
                text[text.size() - 1 - rng() % n] = "A*\r\x1a\t"[rng() % 5];
            text += '\n';
        }
        const int stop = rng() % 4 == 0 ? static_cast<int>(rng() % text.size()) : INT_MAX;
        expect_scan({text, stop}, "trial " + std::to_string(trial));
        if (HasFailure())
            return;
    }
    EXPECT_GT(taken, 10000);
}

} // namespace
