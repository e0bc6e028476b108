// Line reading in text mode over the block reader, and the token routines.
#include "io/line_io.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace
{

struct line_read {
    std::string text;
    bool at_end;
    long long began; // offset where the line began
    bool operator==(const line_read &o) const
    {
        return text == o.text && at_end == o.at_end && began == o.began;
    }
};

// GoogleTest finds this operator when a comparison of two lists fails. PrintToString writes the
// text quoted and escaped, so a stray carriage return or Ctrl-Z shows in the message.
std::ostream &operator<<(std::ostream &os, const line_read &l)
{
    return os << "{" << testing::PrintToString(l.text) << (l.at_end ? " end" : "") << " @"
              << l.began << "}";
}

// Byte-by-byte reading as a DOS text stream gives it: carriage returns
// dropped, Ctrl-Z the end; a line feed right after a full line still ends it.
std::vector<line_read> reference_lines(const std::string &data, int size)
{
    std::vector<line_read> lines;
    size_t i = 0;
    bool ctrl_z = false, at_end = false;
    // The end is noticed only by trying to read past the last byte, so "a\n" gives "a" and then an
    // empty line with at_end set, and an empty file gives one empty line. The cap, the same in
    // block_lines, stops a reading that no longer advances.
    while (!at_end && lines.size() < 100000) {
        line_read l{"", false, static_cast<long long>(i)};
        for (;;) {
            // size counts the closing NUL, so a full line holds size - 1 characters. This test
            // comes before the one for the end of the data: with size 5, "abcd" gives "abcd" not
            // at the end, then an empty line at the end.
            if (static_cast<int>(l.text.size()) == size - 1) {
                // Carriage returns behind a full line are used up even when no line feed follows,
                // which moves the start of the next line: "abcd\r\re" with size 5 has its second
                // line begin at offset 6.
                while (!ctrl_z && i < data.size() && data[i] == '\r')
                    ++i;
                // Without taking the line feed here, a line of exactly size - 1 characters would
                // be followed by an empty line that the file does not have.
                if (!ctrl_z && i < data.size() && data[i] == '\n')
                    ++i;
                break;
            }
            if (ctrl_z || i >= data.size()) {
                at_end = true;
                break;
            }
            const char c = data[i++];
            if (c == '\n')
                break;
            if (c == '\r')
                continue;
            // The text before the Ctrl-Z still counts as a line, and the bytes behind it are not
            // looked at: "tw\x1ao" ends the list with "tw".
            if (c == '\x1a') {
                ctrl_z = at_end = true;
                break;
            }
            l.text += c;
        }
        l.at_end = at_end;
        lines.push_back(l);
    }
    return lines;
}

// tmpfile opens in binary update mode, so carriage returns and Ctrl-Z reach the reader unaltered.
// The rewind is also what allows reading after writing on the same stream. The caller closes the
// file, which deletes it.
FILE *file_with(const std::string &data)
{
    FILE *f = std::tmpfile();
    std::fwrite(data.data(), 1, data.size(), f);
    std::rewind(f);
    return f;
}

// The values differ in where the text is looked for: in_place follows the pointer from
// io_read_line, copying looks in the caller's buffer after io_get_line, and fast tries the
// shortcuts first. Failure messages print them as 0, 1 and 2.
enum class reading { in_place, copying, fast };

// The lines of f through a block reader of the given capacity. The fast
// reading (only for lines of up to IO_LINE_MAX - 1 characters) takes what
// io_read_repeat_line and io_read_line_fast take and leaves the rest to
// io_read_line.
std::vector<line_read> block_lines(FILE *f, int capacity, int size, reading how)
{
    std::vector<char> block(static_cast<size_t>(capacity) + 1 +
                            32); // 32: the fast reading looks ahead
    io_stream s;
    io_stream_init(&s, f, block.data(), capacity);
    std::vector<line_read> lines;
    std::vector<char> buf(static_cast<size_t>(size));
    // Counts the lines that io_read_repeat_line did not take. Even turns try the fast reading that
    // also reports digits, and fall through to the one that does not when it gives null; odd turns
    // go straight to the latter.
    int turn = 0;
    while (!s.at_end && lines.size() < 100000) {
        int n = 0;
        const char *text = nullptr;
        bool digits = false;
        if (how == reading::copying) {
            n = io_get_line(&s, buf.data(), size);
            text = buf.data();
        } else if (how == reading::fast && io_read_repeat_line(&s)) {
            // The repeat reading tells only that it took a line, so its text and length are filled
            // in by hand for the comparison.
            text = "-1";
            n = 2;
        } else if (how == reading::fast && ++turn % 2 == 0 &&
                   (text = io_read_line_fast<true>(&s, &n, &digits)) != nullptr) {
            // The flag found while reading the line must agree with a separate look at the same n
            // characters.
            EXPECT_EQ(digits, io_digits_only(text, n)) << text;
        } else if (how == reading::fast &&
                   (text = io_read_line_fast<false>(&s, &n, nullptr)) != nullptr) {
        } else {
            // Gets each line the shortcuts refused. A refusal must therefore leave the stream
            // where the line begins, or the text or its offset would differ from the reference.
            text = io_read_line(&s, buf.data(), size, &n);
        }
        EXPECT_EQ(text[n], '\0');
        // The text is copied at once because the next read may overwrite buf. The end flag and the
        // offset are taken after the read, so they belong to this line.
        lines.push_back({std::string(text, static_cast<size_t>(n)), s.at_end, s.line_at});
    }
    return lines;
}

TEST(LineIo, BlockReaderReadsLikeTextStream)
{
    // A fixed seed gives the same files on every run, so the trial number in a failure message is
    // enough to find the case again.
    std::mt19937 rng(12345);
    // Three of the eleven entries are line feeds, which keeps the random lines short and makes
    // empty ones common.
    const char alphabet[] = {'a', '1', ' ', '\n', '\n', '\r', 'z', '-', '.', '1', '\n'};
    // Tiny blocks force lines to cross block ends again and again; 999 to 1002 put the block end
    // right around the longest line of 999 characters.
    const int capacities[] = {1, 2, 3, 7, 64, 999, 1000, 1001, 1002, 4096};
    for (int trial = 0; trial < 200; ++trial) {
        std::string data;
        const int pieces = 1 + static_cast<int>(rng() % 12);
        for (int k = 0; k < pieces; ++k) {
            const unsigned kind = rng() % 10;
            if (kind < 2) {
                // A long run around the line limit, maybe with CRs.
                const int run = 995 + static_cast<int>(rng() % 10) + (kind == 1 ? 500 : 0);
                // Runs are 995 to 1004 characters long, or 500 more, so they fall on both sides of
                // the limit: 1004 characters must come back as 999 and 5.
                data += std::string(static_cast<size_t>(run), 'x');
                data += rng() % 2 ? "\r\n" : "\n";
            } else if (kind < 4) {
                // These are the lines io_read_repeat_line is meant to take. A random piece before
                // them need not end in a line feed, so "-1" also turns up at the end of a longer
                // line, where it must not count as a repeat.
                data += rng() % 2 ? "-1\n" : "-1\r\n";
            } else {
                const int n = static_cast<int>(rng() % 40);
                for (int i = 0; i < n; ++i) {
                    // Ctrl-Z rare, so most files are read far.
                    const unsigned pick = rng() % 100;
                    data += pick < 2 ? '\x1a' : alphabet[pick % sizeof alphabet];
                }
            }
        }
        // Sizes 5 and 2 cut lines after four characters and after one, so full lines occur in
        // short texts too.
        const int sizes[] = {IO_LINE_MAX, 5, 2};
        for (int size : sizes) {
            // Computed once per size, since neither the block capacity nor the way of reading may
            // change the result.
            const std::vector<line_read> want = reference_lines(data, size);
            for (int capacity : capacities) {
                for (reading how : {reading::in_place, reading::copying, reading::fast}) {
                    // The fast routines are given no size, so they cannot cut a line at 4
                    // characters or at 1.
                    if (how == reading::fast && size != IO_LINE_MAX)
                        continue;
                    FILE *f = file_with(data);
                    const std::vector<line_read> got = block_lines(f, capacity, size, how);
                    std::fclose(f);
                    ASSERT_EQ(got, want) << "trial " << trial << " size " << size << " block "
                                         << capacity << " reading " << static_cast<int>(how);
                }
            }
        }
    }
}

TEST(LineIo, LongLinesAndLineEnds)
{
    // 999 characters is the longest text that fits a buffer of IO_LINE_MAX with its closing NUL.
    const std::string a999(999, 'a'), b501(501, 'b');
    const struct {
        const char *name;
        std::string data;
        std::vector<std::string> lines; // up to the end of the file
    } cases[] = {
        {"999 + 501 is two lines", a999 + b501 + "\nnext\n", {a999, b501, "next", ""}},
        {"999 is one line", a999 + "\nnext\n", {a999, "next", ""}},
        {"999 then CR LF is one line", a999 + "\r\nnext\r\n", {a999, "next", ""}},
        {"1000 is 999 + 1", a999 + "b\n", {a999, "b", ""}},
        {"CR dropped anywhere", "a\rb\r\r\nc", {"ab", "c"}},
        {"Ctrl-Z ends the file", "one\ntw\x1ao\nthree\n", {"one", "tw"}},
        {"Ctrl-Z after the last line feed", "one\n\x1a", {"one", ""}},
        {"empty file", "", {""}},
        {"empty lines", "\n\n", {"", "", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (reading how : {reading::copying, reading::fast}) {
            FILE *f = file_with(c.data);
            const std::vector<line_read> got = block_lines(f, IO_BLOCK_SIZE, IO_LINE_MAX, how);
            std::fclose(f);
            // Only the texts are compared here, against lists written by hand and not computed by
            // reference_lines. The offsets and end flags are checked by the random test.
            std::vector<std::string> texts;
            for (const auto &l : got)
                texts.push_back(l.text);
            EXPECT_EQ(texts, c.lines);
        }
    }
}

TEST(LineIo, NothingIsReadAfterCtrlZ)
{
    // The reader goes on asking for lines after the end: a Ctrl-Z inside a
    // line ends the file for every way of reading.
    FILE *f = file_with("zero\none\ntw\x1ao\n-1\nthree\n-1\n");
    std::vector<char> block(IO_BLOCK_SIZE + 1 + 32);
    io_stream s;
    io_stream_init(&s, f, block.data(), IO_BLOCK_SIZE);
    char buf[IO_LINE_MAX];
    int n = 0;
    bool digits = false;
    EXPECT_STREQ(io_read_line(&s, buf, IO_LINE_MAX, &n), "zero"); // fills the block
    EXPECT_STREQ(io_read_line_fast<true>(&s, &n, &digits), "one");
    EXPECT_EQ(io_read_line_fast<true>(&s, &n, &digits), nullptr); // the Ctrl-Z is in this line
    // The refused fast reading must have used up nothing, so the ordinary reading still finds the
    // line from its start and cuts it at the Ctrl-Z.
    EXPECT_STREQ(io_read_line(&s, buf, IO_LINE_MAX, &n), "tw");
    EXPECT_TRUE(s.at_end);
    // Asking again must change nothing: the "-1" lines behind the Ctrl-Z may not be taken as
    // repeats, and the end flag stays set.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(io_read_repeat_line(&s));
        EXPECT_EQ(io_read_line_fast<false>(&s, &n, nullptr), nullptr);
        EXPECT_STREQ(io_read_line(&s, buf, IO_LINE_MAX, &n), "");
        EXPECT_TRUE(s.at_end);
    }
    std::fclose(f);
}

TEST(LineIo, SeekReturnsToALine)
{
    FILE *f = file_with("COMPACT\nSVS 1:\n1 1\n5\n-1\n6\n");
    // One byte more than the capacity of 16. The text has 26 bytes, so it does not fit one block,
    // and the line "1 1" begins at offset 15, the last byte of the first 16.
    char block[17];
    io_stream s;
    io_stream_init(&s, f, block, 16);
    char buf[IO_LINE_MAX];
    io_get_line(&s, buf, IO_LINE_MAX);
    io_get_line(&s, buf, IO_LINE_MAX);
    io_get_line(&s, buf, IO_LINE_MAX);
    // Must be saved now, because line_at moves on with each line read. Its value here is 15.
    const long long at = s.line_at;
    EXPECT_STREQ(buf, "1 1");
    // Reading to the end first means that the seek has to clear at_end as well as bring back bytes
    // from an earlier block.
    while (!s.at_end)
        io_get_line(&s, buf, IO_LINE_MAX);
    ASSERT_TRUE(io_stream_seek(&s, at));
    EXPECT_FALSE(s.at_end);
    std::string rest;
    // An empty line has length 0 and ends the loop. The text has none inside, so it stops at the
    // one after the last line feed.
    while (io_get_line(&s, buf, IO_LINE_MAX) > 0)
        rest += std::string(buf) + "|";
    EXPECT_EQ(rest, "1 1|5|-1|6|");
    std::fclose(f);
}

TEST(LineIo, TextRoutines)
{
    char text[64];
    const struct {
        const char *in, *stripped, *dropped;
    } edits[] = {
        {"  SVS 5: 12:", "SVS 5: 12:", "SVS 5: 12:"}, // an empty first word
        {"SVS   5: 12:", "SVS   5: 12:", "5: 12:"},
        {"SVS", "SVS", ""},
        {"", "", ""},
        {"A\nB", "A\nB", "\nB"}, // a line feed ends the word but is no blank
        {"\tx y", "\tx y", "y"},
    };
    for (const auto &e : edits) {
        std::strcpy(text, e.in);
        io_strip_blanks(text);
        EXPECT_STREQ(text, e.stripped);
        // Both routines edit the text in place, so the second starts from a new copy and not from
        // the stripped text.
        std::strcpy(text, e.in);
        io_drop_word(text);
        EXPECT_STREQ(text, e.dropped);
    }

    // The expected numbers are the colons after the first word: in "SVS:1: 2:" the first word
    // takes two of the three with it, leaving 1.
    const struct {
        const char *line;
        int svs;
    } counts[] = {
        {"SVS 5: 12:", 2}, {"SVS", 0}, {"SVS:1: 2:", 1}, {"  EPOCH a:b:c", 2}, {"SVS 5 :", 1}};
    for (const auto &c : counts)
        EXPECT_EQ(io_count_svs(c.line), c.svs) << c.line;

    // The results equal the low four bits of the ASCII code, so a blank counts as 0 and the colon,
    // which follows '9', gives 10. No character is rejected.
    EXPECT_EQ(io_digit(' '), 0);
    EXPECT_EQ(io_digit('7'), 7);
    EXPECT_EQ(io_digit(':'), 10);

    // length is how far the end pointer moves. A number too large for int gives the nearest limit,
    // yet all its digits are passed over; a lone sign is passed over with value 0; a leading blank
    // is not skipped, so " 5" gives 0 and length 0.
    const struct {
        const char *text;
        int value;
        int length;
    } fields[] = {{"12x", 12, 2},
                  {"-3 4", -3, 2},
                  {"+4", 4, 2},
                  {"", 0, 0},
                  {"x", 0, 0},
                  {"-", 0, 1},
                  {"99999999999", INT_MAX, 11},
                  {"-99999999999", INT_MIN, 12},
                  {"2147483648", INT_MAX, 10},
                  {"-2147483648", INT_MIN, 11},
                  {" 5", 0, 0}};
    for (const auto &f : fields) {
        const char *end = nullptr;
        EXPECT_EQ(io_field_int(f.text, &end), f.value) << f.text;
        EXPECT_EQ(end - f.text, f.length) << f.text;
    }
}

TEST(LineIo, DigitsOnlyMatchesItsCharacterSet)
{
    char text[48];
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool digits = c == ' ' || c == '-' || c == '.' || (c >= '0' && c <= '9');
        // Lengths run from 1 to 40 in steps of 3 and positions in steps of 5, so the odd byte
        // lands in many places within short and long texts.
        for (int length = 1; length <= 40; length += 3) {
            for (int at = 0; at < length; at += 5) {
                // Refilled each time so that the byte at the tested position is the only one that
                // can make the answer false.
                std::memset(text, '5', sizeof text);
                text[at] = c;
                EXPECT_EQ(io_digits_only(text, length), digits)
                    << "byte " << b << " at " << at << " of " << length;
            }
        }
    }
    // With no characters, none is outside the set, so the answer is true.
    EXPECT_TRUE(io_digits_only("", 0));
}

} // namespace
