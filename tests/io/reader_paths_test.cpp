// The fast reading (lines taken straight from the block, reference value lines
// converted without loops, SV lists counted per run) against the reference
// reading of io_rdfl_reference (every line copied, every token taken apart
// character by character): the same messages and the same loaded data, to
// the bit, on generated files.
#include "reader_fixture.h"

#include "io/compact_reader.h"
#include "io/plot_reader.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// The first difference between two reads, or "" when they agree; with
// messages false only the results and the data are compared.
std::string difference(const read_outcome &a, const read_outcome &b, bool messages = true)
{
    if (a.result != b.result)
        return "result " + std::to_string(a.result) + " vs " + std::to_string(b.result);
    if (messages && a.out != b.out)
        return "standard output:\n" + a.out + "\nvs\n" + b.out;
    if (messages && a.err != b.err)
        return "standard error:\n" + a.err + "\nvs\n" + b.err;
    const plot_file &f = *a.file, &g = *b.file;
    if (std::strcmp(f.file_name, g.file_name) != 0 || f.sv_count != g.sv_count ||
        f.smooth_count != g.smooth_count || (f.traces == nullptr) != (g.traces == nullptr))
        return "file record";
    if (f.traces == nullptr)
        return "";
    for (int i = 0; i < f.sv_count; ++i) {
        const sv_trace &s = f.traces[i], &t = g.traces[i];
        const std::string at = "trace " + std::to_string(i) + ": ";
        if (s.n_points != t.n_points || s.sv_number != t.sv_number || s.n_marks != t.n_marks)
            return at + "counts " + std::to_string(s.n_points) + "/" + std::to_string(t.n_points) +
                   " points, " + std::to_string(s.n_marks) + "/" + std::to_string(t.n_marks) +
                   " marks";
        for (int p = 0; p < s.n_points; ++p) {
            if (float_bits(s.x[p]) != float_bits(t.x[p]) ||
                float_bits(s.y[p]) != float_bits(t.y[p]))
                return at + "point " + std::to_string(p) + " (" + std::to_string(s.x[p]) + ", " +
                       std::to_string(s.y[p]) + ") vs (" + std::to_string(t.x[p]) + ", " +
                       std::to_string(t.y[p]) + ")";
        }
        for (int k = 0; k < s.n_marks; ++k)
            if (s.marks[k].point_index != t.marks[k].point_index ||
                s.marks[k].mark_char != t.marks[k].mark_char)
                return at + "mark " + std::to_string(k);
    }
    return "";
}

struct text_maker {
    std::mt19937 rng;
    int svs;

    int pick(int n)
    {
        return static_cast<int>(rng() % static_cast<unsigned>(n));
    }

    std::string digits(int n)
    {
        std::string d;
        for (int i = 0; i < n; ++i)
            d += static_cast<char>('0' + pick(10));
        return d;
    }

    // Mostly numbers as data files hold them, now and then anything a token
    // may be.
    std::string token()
    {
        const int kind = pick(100);
        std::string t;
        if (pick(3) == 0)
            t += '-';
        if (kind < 70) {
            t += digits(1 + pick(3));
            t += '.';
            t += digits(3);
        } else if (kind < 80) {
            t += digits(pick(9));
            if (pick(4) != 0)
                t += '.';
            t += digits(pick(9));
        } else if (kind < 84) {
            t += digits(1 + pick(12));
            t += '.';
            t += digits(pick(12));
        } else if (kind < 87) {
            t += digits(1 + pick(3));
            t += pick(2) ? 'e' : 'E';
            if (pick(2))
                t += '-';
            t += digits(1 + pick(2));
        } else if (kind < 90) {
            t.assign(1, "SCL+ab"[pick(6)]);
            t += digits(2);
            t += '.';
            t += digits(3);
        } else if (kind < 92) {
            t += digits(1);
            t += '.';
            t += digits(3);
            t += "MRXz"[pick(4)];
        } else if (kind < 94) {
            t = "*";
            if (pick(2))
                t += digits(2);
        } else if (kind < 96) {
            const char *odd[] = {"-",     ".",        "-.",       "--1",       "1-2",
                                 "1.2.3", "..5",      "-0",       "-0.000",    "0.",
                                 ".0",    "00012.50", "99999999", "123456789", "1234567.8"};
            t = odd[pick(sizeof odd / sizeof *odd)];
        } else if (kind < 97) {
            t = digits(120 + pick(20)); // longer than a token buffer
        } else {
            t = digits(1);
            t += '\t';
            t += digits(1);
        }
        return t;
    }

    std::string file(int records)
    {
        std::string text = "COMPACT\nGenerated text\nSVS";
        for (int s = 1; s <= svs; ++s) {
            text += ' ';
            text += std::to_string(s + pick(3) * 10);
            text += ':';
        }
        text += "\nA further header line\n";
        int listed = 0;
        for (int r = 0; r < records; ++r) {
            const int kind = pick(100);
            if (kind < 3) {
                text.append(static_cast<size_t>(pick(3)), ' ');
                text += "0\n";
                continue;
            }
            if (kind < 5 && r > 0) {
                text += "   \n"; // lists no SV
                continue;
            }
            if (r == 0 || kind < 12) {
                listed = 1 + pick(svs + (pick(10) == 0 ? 3 : 0));
                if (pick(5) == 0)
                    text += ' ';
                text += std::to_string(listed);
                for (int j = 0; j < listed; ++j) {
                    text += ' ';
                    text += std::to_string(pick(20) == 0 ? pick(svs + 3) : 1 + pick(svs));
                }
                text += '\n';
            } else {
                text += pick(30) == 0 ? "-7\n" : "-1\n";
            }
            if (pick(6) == 0)
                text += ' ';
            const int tokens = listed + (pick(20) == 0 ? pick(3) - 1 : 0);
            for (int j = 0; j < tokens; ++j) {
                if (j > 0)
                    text.append(static_cast<size_t>(pick(8) == 0 ? 1 + pick(4) : 1), ' ');
                text += token();
            }
            if (pick(10) == 0)
                text += ' ';
            if (pick(500) == 0) {
                text += ' ';
                text += digits(1100); // longer than a line buffer
            }
            text += '\n';
        }
        if (pick(4) != 0)
            text += "END\n";
        return text;
    }
};

// The storing pass cut into pieces stored in parallel on threads, against
// the reference reading: the same messages and data, however the file is cut.
int pieces_wanted = 2;
int pieces_used = 0;

int read_in_pieces(const char *path, FILE *stream, plot_file *file, const read_options &options)
{
    io_pieces_probe probe{pieces_wanted, nullptr, nullptr, 0};
    const int result = io_rdfl_pieces(path, stream, file, options, &probe);
    pieces_used = probe.stored_in;
    return result;
}

// A whole reading stored in pieces carries each trace's ranges, and they are
// those of its points taken one by one (not numbers, infinities and zeros of
// either sign among them); any other reading carries none.
void expect_ranges_of_points(const read_outcome &r, const std::string &what)
{
    if (r.file == nullptr || r.file->traces == nullptr)
        return;
    for (int i = 0; i < r.file->sv_count; ++i) {
        const sv_trace &t = r.trace(i);
        if (pieces_used < 2 || r.result != 1) {
            EXPECT_EQ(t.range_points, 0) << what << " trace " << i;
            continue;
        }
        ASSERT_EQ(t.range_points, t.n_points) << what << " trace " << i;
        value_range x, y;
        for (int p = 0; p < t.n_points; ++p) {
            x.take(t.x[p]);
            y.take(t.y[p]);
        }
        for (const auto &[got, want] : {std::pair{t.x_range, x}, std::pair{t.y_range, y}}) {
            EXPECT_EQ(got.seen, want.seen) << what << " trace " << i;
            EXPECT_EQ(float_bits(got.high), float_bits(want.high)) << what << " trace " << i;
            EXPECT_EQ(float_bits(got.low), float_bits(want.low)) << what << " trace " << i;
        }
    }
}

void expect_same_reads(const std::string &text, const std::string &what)
{
    const int settings[][2] = {{1, 1}, {1, 3}, {3, 1}, {2, 2}};
    for (const auto &sd : settings) {
        read_outcome fast, reference;
        read_text(&fast, text, sd[0], sd[1], "gen.cmp", io_rdfl);
        read_text(&reference, text, sd[0], sd[1], "gen.cmp", io_rdfl_reference);
        const std::string diff = difference(fast, reference);
        ASSERT_EQ(diff, "") << what << " with -S " << sd[0] << " -D " << sd[1];
        pieces_wanted = 3;
        read_outcome split;
        read_text(&split, text, sd[0], sd[1], "gen.cmp", read_in_pieces);
        ASSERT_EQ(difference(split, reference), "")
            << what << " in pieces, -S " << sd[0] << " -D " << sd[1];
        expect_ranges_of_points(split, what);
        // In two pieces the pass in one piece counts and notes where the
        // second begins.
        pieces_wanted = 2;
        read_outcome halves;
        read_text(&halves, text, sd[0], sd[1], "gen.cmp", read_in_pieces);
        ASSERT_EQ(difference(halves, reference), "")
            << what << " in two pieces, -S " << sd[0] << " -D " << sd[1];
    }
}

TEST(ReaderPaths, FastReadingMatchesReferenceReading)
{
    text_maker m{std::mt19937(4711), 0};
    for (int trial = 0; trial < 100; ++trial) {
        m.svs = 1 + m.pick(14);
        // Some files span several blocks of the reader, so that lines cross
        // block ends.
        const int records = trial % 6 == 0 ? 3000 + m.pick(3000) : 1 + m.pick(80);
        std::string text = m.file(records);
        const int ending = m.pick(4);
        if (ending == 1)
            text = with_crlf(text);
        else if (ending == 2)
            text += "\x1a";
        else if (ending == 3 && !text.empty())
            text.pop_back(); // no line feed after the last line
        if (trial % 5 == 4) {
            // Stray carriage returns, which the reading drops wherever they stand.
            for (int k = 0; k < 3; ++k)
                text.insert(static_cast<size_t>(m.pick(static_cast<int>(text.size()))), 1, '\r');
        }
        if (trial % 7 == 3) {
            // Any bytes at all, a NUL and a Ctrl-Z among them.
            for (int k = 0; k < 6; ++k)
                text[static_cast<size_t>(m.pick(static_cast<int>(text.size())))] =
                    static_cast<char>(m.pick(256));
        }
        expect_same_reads(text, "trial " + std::to_string(trial));
        if (HasFatalFailure())
            return;
    }
}

// Counted in pieces, the records' epochs are stepped piece by piece: from
// any first epoch, within single precision's whole numbers or across their
// end at 2^24 (where epochs stop growing and the warning is said), every
// piece's epochs are those of the reading in one piece.
TEST(ReaderPaths, EpochsCountedInPiecesStepAsInOnePiece)
{
    for (const long first : {-5000L, -3L, 0L, 7L, 16777216L - 1500, 16777216L - 2, 16777216L + 9}) {
        std::string text = "COMPACT\nSVS 1: 2:\n";
        for (int r = 0; r < 4000; ++r)
            text += (r == 0 ? std::to_string(first) : std::string("2")) + " 1 2\n1.5 -2.25\n";
        read_outcome reference, split;
        read_text(&reference, text, 1, 1, "gen.cmp", io_rdfl_reference);
        pieces_wanted = 4;
        read_text(&split, text, 1, 1, "gen.cmp", read_in_pieces);
        EXPECT_EQ(pieces_used, 4) << "first epoch " << first;
        EXPECT_EQ(difference(split, reference), "") << "first epoch " << first;
    }
}

TEST(ReaderPaths, CtrlZInsideAValueLineEndsTheData)
{
    for (const char *rest : {"-1\n3 4\n-1\n5 6\n", "2 1 2\n7 8\n", "\n-1\n9 9\n"}) {
        const std::string text =
            std::string("COMPACT\nSVS 1: 2:\n2 1 2\n1 2\n-1\n1.5 2\x1a.5\n") + rest;
        expect_same_reads(text, "Ctrl-Z then " + std::string(rest));
        read_outcome r;
        read_text(&r, text);
        EXPECT_EQ(r.ys(1), (std::vector<float>{2.0f, 2.0f})) << rest;
    }
}

TEST(ReaderPaths, DigitsOnlyLinesOfEveryShape)
{
    // Only reference value lines: every token a number of up to 16 digits, with
    // and without a point and a sign, separated by one or more blanks.
    std::mt19937 rng(99);
    std::string text = "COMPACT\nSVS 1: 2: 3: 4: 5: 6: 7: 8:\n";
    for (int r = 0; r < 20000; ++r) {
        text += r == 0 ? "8 1 2 3 4 5 6 7 8\n" : "-1\n";
        for (int j = 0; j < 8; ++j) {
            if (j > 0 || rng() % 4 == 0)
                text += std::string(1 + rng() % (rng() % 8 == 0 ? 5 : 1), ' ');
            if (rng() % 2)
                text += '-';
            const int whole = static_cast<int>(rng() % 9), decimals = static_cast<int>(rng() % 9);
            for (int k = 0; k < whole; ++k)
                text += static_cast<char>('0' + rng() % 10);
            if (rng() % 5 != 0 || whole == 0)
                text += '.';
            for (int k = 0; k < decimals; ++k)
                text += static_cast<char>('0' + rng() % 10);
        }
        text += '\n';
    }
    expect_same_reads(text, "reference numbers");
}

TEST(ReaderPaths, DigitsOnlyTokensInEitherPlaceOfAPair)
{
    // Digits-only tokens are converted two at a time: every token form, in
    // the first and the second place of a pair and alone at the end of an
    // odd list, on lines that end early (right after the token or a pair
    // before the list does), with runs of blanks longer than a vector
    // between tokens and before the first.
    const char *forms[] = {"1.5",
                           "-0.000",
                           "-0",
                           "12345678",
                           "-1234.5678",
                           "12345678.12345678", // wider than the two-at-a-time form
                           "123456789",
                           "0.123456789",
                           "-",
                           ".",
                           "-.",
                           "--1",
                           "1-2",
                           "1.2.3",
                           "5.",
                           ".5",
                           "1234567890123456", // ends just past sixteen bytes
                           "123456789012345",  // ends on the sixteenth byte
                           "1234567890123456789012345"};
    const char *gaps[] = {" ", "  ", "                 "}; // one, two, seventeen
    std::string text = "COMPACT\nSVS 1: 2: 3: 4: 5:\n";
    int record = 0;
    for (const char *form : forms) {
        for (int listed = 1; listed <= 5; ++listed) {
            for (int at = 0; at < listed; ++at) {
                for (int present = at + 1; present <= listed; present += listed - at) {
                    const char *gap = gaps[record % 3];
                    text += std::to_string(listed);
                    for (int j = 0; j < listed; ++j) {
                        text += ' ';
                        text += std::to_string(j + 1);
                    }
                    text += '\n';
                    if (record % 4 == 1)
                        text += gap; // blanks before the first token
                    for (int j = 0; j < present; ++j) {
                        if (j > 0)
                            text += gap;
                        if (j == at) {
                            text += form;
                        } else {
                            text += std::to_string(j + 2);
                            text += ".25";
                        }
                    }
                    text += '\n';
                    ++record;
                }
            }
        }
    }
    expect_same_reads(text, "token forms in pairs");
    // One case checked to the value: a pair whose second token has no fast
    // conversion, the first keeping its own.
    read_outcome r;
    read_text(&r, "COMPACT\nSVS 1: 2: 3:\n3 1 2 3\n-2.5 1.2.3 0.125\n");
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(float_bits(r.ys(0).at(0)), float_bits(-2.5f));
    EXPECT_EQ(float_bits(r.ys(1).at(0)), float_bits(1.2f));
    EXPECT_EQ(float_bits(r.ys(2).at(0)), float_bits(0.125f));
}

} // namespace

namespace
{

TEST(ReaderPaths, ManyLinesWithMarksAmongDigitsOnlyOnes)
{
    // More lines with marks or '*' than the storing pass is told about by the
    // counting pass, mixed with reference ones, under list changes: every line
    // must still be taken the right way.
    std::mt19937 rng(123);
    std::string text = "COMPACT\nSVS 1: 2: 3: 4:\n";
    const char *marked[] = {"1.5A", "*", "B-2.25", "3.0*", "x"};
    for (int r = 0; r < 15000; ++r) {
        if (r % 997 == 0)
            text += r % 2 == 0 ? "3 1 3 4\n" : "4 4 3 2 1\n";
        else
            text += "-1\n";
        const int count = r % 2 == 0 || (r / 997) % 2 == 0 ? 3 : 4;
        const bool with_mark = rng() % 3 != 0;
        for (int j = 0; j < count; ++j) {
            if (j > 0)
                text += ' ';
            if (with_mark && j == count - 1)
                text += marked[rng() % 5];
            else
                text += std::to_string(static_cast<int>(rng() % 2000) - 1000) + "." +
                        std::to_string(rng() % 100);
        }
        text += '\n';
    }
    expect_same_reads(text, "marks among reference lines");
    read_outcome r;
    read_text(&r, text);
    ASSERT_EQ(r.result, 1);
    long long marks = 0;
    for (int i = 0; i < 4; ++i)
        marks += r.trace(i).n_marks;
    EXPECT_GT(marks, 5000);
}

} // namespace

namespace
{

TEST(ReaderPaths, PiecesMatchReferenceReading)
{
    text_maker m{std::mt19937(2024), 0};
    int cut = 0; // reads that were stored in more than one piece
    for (int trial = 0; trial < 60; ++trial) {
        m.svs = 1 + m.pick(14);
        std::string text = m.file(trial % 4 == 0 ? 2000 + m.pick(2000) : 5 + m.pick(200));
        if (trial % 5 == 1)
            text = with_crlf(text);
        if (trial % 7 == 2)
            text += "\x1a";
        if (trial % 9 == 5) {
            for (int k = 0; k < 4; ++k)
                text[static_cast<size_t>(m.pick(static_cast<int>(text.size())))] =
                    static_cast<char>(m.pick(256));
        }
        for (const int pieces : {2, 5, 16}) {
            pieces_wanted = pieces;
            for (const int every : {1, 3}) {
                read_outcome split, reference;
                read_text(&split, text, 1, every, "gen.cmp", read_in_pieces);
                read_text(&reference, text, 1, every, "gen.cmp", io_rdfl_reference);
                ASSERT_EQ(difference(split, reference), "")
                    << "trial " << trial << ", " << pieces << " pieces, -D " << every;
                cut += pieces_used > 1;
            }
        }
    }
    // Nearly every read was cut; a file can be too short for its pieces.
    EXPECT_GT(cut, 300);
}

TEST(ReaderPaths, PiecesAreNotCutForSmoothing)
{
    text_maker m{std::mt19937(5), 6};
    const std::string text = m.file(500);
    pieces_wanted = 4;
    read_outcome split, reference;
    read_text(&split, text, 3, 1, "gen.cmp", read_in_pieces);
    read_text(&reference, text, 3, 1, "gen.cmp", io_rdfl_reference);
    EXPECT_EQ(difference(split, reference), "");
    EXPECT_EQ(pieces_used, 1);
}

} // namespace

namespace
{

// A file rewritten between the passes, the way an editor or a logger might
// rewrite it. The first `times` calls of the hook write the texts in turn;
// each write gets a modification time of its own, or, with keep_time, the
// file keeps the time it had (a write within one tick of a coarse clock).
struct rewrite {
    FILE *file;
    const std::string *texts[2];
    int times;
    bool keep_time;
    int calls;
};

void rewrite_file(void *arg)
{
    auto *w = static_cast<rewrite *>(arg);
    if (w->calls >= w->times)
        return;
    const std::string &text = *w->texts[w->calls % 2];
    ++w->calls;
    const int fd = fileno(w->file);
    struct stat was {
    };
    ASSERT_EQ(fstat(fd, &was), 0);
    ASSERT_EQ(ftruncate(fd, 0), 0);
    ASSERT_EQ(pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    timespec times[2] = {was.st_atim, was.st_mtim};
    if (!w->keep_time)
        times[1].tv_sec += 1000 * w->calls;
    ASSERT_EQ(futimens(fd, times), 0);
}

// Reads first from a regular file in 4 pieces, the hook of w rewriting it
// between the passes.
void read_rewritten(read_outcome *r, const std::string &first, rewrite w, int *stored_in)
{
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(first.data(), 1, first.size(), f), first.size());
    std::fflush(f);
    const timespec long_ago[2] = {{946684800, 0}, {946684800, 0}};
    ASSERT_EQ(futimens(fileno(f), long_ago), 0);
    std::rewind(f);
    w.file = f;
    io_pieces_probe probe{4, rewrite_file, &w, 0};
    r->file = static_cast<plot_file *>(std::calloc(1, sizeof(plot_file)));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r->result = io_rdfl_pieces("changing", f, r->file, read_options{}, &probe);
    r->out = testing::internal::GetCapturedStdout();
    r->err = testing::internal::GetCapturedStderr();
    std::fclose(f);
    *stored_in = probe.stored_in;
}

// A regular file of 400 records of five SVs, a list change every 50, values
// from value(record, sv).
template <typename F> std::string regular_file(F value)
{
    std::string text = "COMPACT\nSVS 1: 2: 3: 4: 5:\n";
    for (int r = 0; r < 400; ++r) {
        text += r % 50 == 0 ? (r % 100 == 0 ? "5 1 2 3 4 5\n" : "3 5 3 1\n") : "-1\n";
        const int listed = r % 100 < 50 ? 5 : 3;
        for (int j = 0; j < listed; ++j) {
            if (j > 0)
                text += ' ';
            text += value(r, j);
        }
        text += '\n';
    }
    return text + "END\n";
}

// Without smoothing, decimation or gaps the counting pass runs in pieces too,
// each from a record line that sets its own list. Files where that goes
// right and where it must not be trusted, against the reference reading.
TEST(ReaderPaths, CountingInPiecesMatchesReferenceReading)
{
    // A day of four SVs whose list changes every few records; value(r, j)
    // makes the j-th value of record r, rest(r) what follows record r.
    auto day = [](const auto &value, const auto &rest) {
        std::string text = "COMPACT\nSVS 1: 2: 3: 4:\n";
        for (int r = 0; r < 400; ++r) {
            const int n = 1 + r / 7 % 4;
            if (r % 7 == 0) {
                text += std::to_string(n);
                for (int j = 0; j < n; ++j)
                    text.append(" ").append(std::to_string(1 + (j + r / 7) % 4));
                text += "\n";
            } else {
                text += "-1\n";
            }
            for (int j = 0; j < n; ++j)
                text.append(j > 0 ? " " : "").append(value(r, j));
            text.append("\n").append(rest(r));
        }
        return text;
    };
    auto decimal = [](int r, int j) { return std::to_string(r % 13 + j) + ".25"; };
    auto nothing = [](int) { return std::string(); };
    const struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"lists that change", day(decimal, nothing)},
        // Value lines of whole numbers look like record lines that set a
        // list: a piece that starts on one is not to be trusted.
        {"whole-number values",
         day([](int r, int j) { return std::to_string(1 + (r + j) % 4); }, nothing)},
        // Warnings are said once per SV, in the file's order, from any piece.
        {"'*' and marks in every piece",
         day(
             [&](int r, int j) {
                 return decimal(r, j) + (r % 37 == j ? "*" : r % 11 == 0 ? "x" : "");
             },
             nothing)},
        {"END half way", day(decimal, [](int r) { return std::string(r == 230 ? "END\n" : ""); })},
        {"an empty value line half way",
         day([&](int r, int j) { return r == 260 ? std::string() : decimal(r, j); }, nothing)},
        {"records with no SV",
         day(decimal, [](int r) { return std::string(r % 50 == 3 ? "0\n" : ""); })},
    };
    for (const auto &c : cases) {
        for (const std::string &text : {c.text, with_crlf(c.text)}) {
            read_outcome reference;
            read_text(&reference, text, 1, 1, "gen.cmp", io_rdfl_reference);
            for (const int pieces : {2, 5, 16}) {
                pieces_wanted = pieces;
                read_outcome split;
                read_text(&split, text, 1, 1, "gen.cmp", read_in_pieces);
                EXPECT_EQ(difference(split, reference), "")
                    << c.what << ", " << pieces << " pieces";
            }
        }
    }
}

TEST(ReaderPaths, PiecesOfAFileChangedBetweenPasses)
{
    auto value = [](int r, int j) {
        return std::to_string(r % 17 + j) + "." + std::to_string(100 + r % 900) +
               (r % 31 == j ? "x" : "");
    };
    const std::string first = regular_file(value);
    // Only values changed, every line as long as before.
    const std::string values_changed = regular_file([&](int r, int j) {
        std::string v = value(r, j);
        v[v.size() - (v.back() == 'x' ? 2 : 1)] = '7';
        return v;
    });
    std::string longer = first, shorter = first.substr(0, first.size() / 2), emptied = first;
    longer.insert(longer.find("\n-1\n", first.size() / 3) + 1, "-1\n1 2 3 4 5\n");
    const size_t at = emptied.find("\n-1\n", first.size() * 3 / 4) + 4;
    emptied.replace(at, emptied.find('\n', at) - at, "");
    const struct {
        const char *what;
        const std::string &second;
    } cases[] = {
        {"values changed", values_changed},
        {"records added", longer},
        {"cut short", shorter},
        {"a value line emptied", emptied},
    };
    for (const auto &c : cases) {
        read_outcome split, whole;
        int stored_in = 0;
        // The worst case: the file keeps its modification time (and, in the
        // first and last case, its size). Its change time tells all the
        // same: the file is read again, and the data are those of the new
        // text, read from its first line.
        read_rewritten(&split, first, rewrite{nullptr, {&c.second, &first}, 1, true, 0},
                       &stored_in);
        read_text(&whole, c.second, 1, 1, "changing");
        EXPECT_EQ(difference(split, whole, false), "") << c.what;
        EXPECT_EQ(split.err, "File 'changing' changed while it was read, reading it again\n")
            << c.what;
        EXPECT_TRUE(split.out.ends_with(whole.out)) << c.what;
        EXPECT_EQ(stored_in, 4) << c.what;
    }
}

// A load is the reading of one version of the file, or the file is skipped.
TEST(ReaderPaths, FileChangedUnderTheReaderIsReadAgainOrSkipped)
{
    const std::string head = "COMPACT\nSVS 1: 2:\n";
    std::string digits_only = head, letters = head;
    for (int r = 0; r < 200; ++r) {
        digits_only += "2 1 2\n18.624 " + std::to_string(r) + "\n";
        letters += "2 1 2\n" + std::string(r == 150 ? "abcdef" : "18.624") + " " +
                   std::to_string(r) + "\n";
    }
    read_outcome of_letters;
    read_text(&of_letters, letters, 1, 1, "changing");
    ASSERT_EQ(of_letters.trace(0).n_marks, 6);

    // Six bytes rewritten in place, with a new modification time: read again.
    read_outcome again;
    int stored_in = 0;
    read_rewritten(&again, digits_only, rewrite{nullptr, {&letters, &digits_only}, 1, false, 0},
                   &stored_in);
    EXPECT_EQ(difference(again, of_letters, false), "");

    // Rewritten on every reading: skipped, with one line naming it.
    read_outcome skipped;
    read_rewritten(&skipped, digits_only, rewrite{nullptr, {&letters, &digits_only}, 9, false, 0},
                   &stored_in);
    EXPECT_EQ(skipped.result, -1);
    EXPECT_EQ(skipped.file->traces, nullptr);
    EXPECT_TRUE(skipped.err.ends_with("File 'changing' changed while it was read, skipped\n"))
        << skipped.err;

    // The same rewrite with the size and modification time kept: the change
    // time tells, and the file is read again.
    read_outcome unseen;
    read_rewritten(&unseen, digits_only, rewrite{nullptr, {&letters, &digits_only}, 1, true, 0},
                   &stored_in);
    ASSERT_EQ(unseen.result, 1);
    EXPECT_EQ(unseen.err, "File 'changing' changed while it was read, reading it again\n");
    EXPECT_EQ(difference(unseen, of_letters, false), "");
}

} // namespace

// A look at the first line fills the stream's buffer with the start of the
// file; a rewrite in place after it (the same size) must not leave that
// start, with the old SV line, in front of the new data: the load is the
// load of the new version.
TEST(ReaderPaths, StartBufferedBeforeARewriteIsNotMixedWithTheNewData)
{
    std::string old_text = "COMPACT\nSVS 1: 2: 3:\n", new_text = "COMPACT\nSVS 7: 8: 9:\n";
    for (int r = 0; r < 4000; ++r) {
        old_text += "3 1 2 3\n1.25 2.50 " + std::to_string(r % 10) + "\n";
        new_text += "3 1 2 3\n6.25 7.50 " + std::to_string(r % 10) + "\n";
    }
    ASSERT_EQ(old_text.size(), new_text.size());
    ASSERT_GT(old_text.size(), size_t(64 * 1024)) << "longer than any stream buffer";
    read_outcome whole;
    read_text(&whole, new_text, 1, 1, "changing", io_read_plot);
    ASSERT_EQ(whole.result, 1);

    read_outcome rewritten;
    read_captured(&rewritten, old_text, [&](FILE *f, plot_file *file) {
        char line[16];
        if (std::fgets(line, sizeof line, f) == nullptr || std::fseek(f, 0, SEEK_SET) != 0)
            return -2;
        if (pwrite(fileno(f), new_text.data(), new_text.size(), 0) !=
            static_cast<ssize_t>(new_text.size()))
            return -3;
        return io_read_plot("changing", f, file, read_options{1, 1});
    });
    ASSERT_EQ(rewritten.result, 1) << rewritten.err;
    EXPECT_EQ(difference(rewritten, whole), "");
}
