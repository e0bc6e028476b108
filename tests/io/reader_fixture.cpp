/*
 * Runs a reader on a text held in memory and keeps its result, its data and its printed output for
 * the tests to compare. Plain texts go through a temporary file, which read_text hands to
 * read_captured. Texts that change between two passes go through a stream with its own read and
 * seek functions, whose switch is set off by seeking back to a position after bytes were read. In
 * both cases the plot_file is allocated zeroed here and released by the read_outcome that holds
 * it.
 */
#include "reader_fixture.h"

#include "io/compact_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/types.h>

// file is null when a helper stopped before allocating it. The traces go first, because they are
// reached through the record; free matches the calloc used by the helpers.
read_outcome::~read_outcome()
{
    if (file != nullptr) {
        io_free_traces(file);
        std::free(file);
    }
}

std::vector<float> read_outcome::xs(int i) const
{
    const sv_trace &t = trace(i);
    return std::vector<float>(t.x, t.x + t.n_points);
}

std::vector<float> read_outcome::ys(int i) const
{
    const sv_trace &t = trace(i);
    return std::vector<float>(t.y, t.y + t.n_points);
}

std::string read_outcome::marks(int i) const
{
    const sv_trace &t = trace(i);
    std::string s;
    for (int k = 0; k < t.n_marks; ++k) {
        if (!s.empty())
            s += ' ';
        s += std::to_string(t.marks[k].point_index) + ":" + t.marks[k].mark_char;
    }
    return s;
}

void read_captured(read_outcome *r, const std::string &text,
                   const std::function<int(FILE *, plot_file *)> &read)
{
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    // Needed between writing and reading on one stream, and it puts the reader at the first byte.
    std::rewind(f);
    r->file = static_cast<plot_file *>(std::calloc(1, sizeof(plot_file)));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r->result = read(f, r->file);
    r->out = testing::internal::GetCapturedStdout();
    r->err = testing::internal::GetCapturedStderr();
    std::fclose(f);
}

void read_text(read_outcome *r, const std::string &text, int smooth, int every,
               const std::string &path, reader_fn reader)
{
    read_captured(r, text, [&](FILE *f, plot_file *file) {
        return (reader != nullptr ? reader : io_rdfl)(path.c_str(), f, file,
                                                      read_options{smooth, every});
    });
}

std::string with_crlf(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Unlike ==, this tells 0 from -0 and finds a NaN equal to one with the same bits.
unsigned float_bits(float f)
{
    unsigned u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

namespace
{

ssize_t changing_read(void *cookie, char *buf, size_t size)
{
    auto *c = static_cast<changing *>(cookie);
    // The inner min keeps the subtraction from wrapping when the position lies beyond a shorter
    // second text; the count is then 0, which stdio takes as the end of the file.
    const size_t n = std::min(size, c->now->size() - std::min(c->at, c->now->size()));
    std::memcpy(buf, c->now->data() + c->at, n);
    c->at += n;
    return static_cast<ssize_t>(n);
}

int changing_seek(void *cookie, off64_t *offset, int whence)
{
    auto *c = static_cast<changing *>(cookie);
    if (whence == SEEK_SET) {
        // Positioning before the first read keeps the first text. Once bytes were fetched, the
        // switch to the second text is lasting.
        if (c->at > 0)
            c->now = &c->second;
        c->at = static_cast<size_t>(*offset);
    } else if (whence == SEEK_CUR) {
        *offset = static_cast<off64_t>(c->at);
    } else {
        // Seeking from the end is refused, so the length of the text cannot be found this way.
        return -1;
    }
    return 0;
}

} // namespace

FILE *open_changing(changing *c)
{
    c->now = &c->first;
    c->at = 0;
    // The stream works directly on c, which must outlive it. With no close function, c can still
    // be examined after fclose.
    cookie_io_functions_t io{changing_read, nullptr, changing_seek, nullptr};
    return fopencookie(c, "r", io);
}

void read_changing(read_outcome *r, changing c, reader_fn reader)
{
    FILE *f = open_changing(&c);
    ASSERT_NE(f, nullptr);
    r->file = static_cast<plot_file *>(std::calloc(1, sizeof(plot_file)));
    testing::internal::CaptureStdout();
    r->result = reader("changing", f, r->file, read_options{});
    r->out = testing::internal::GetCapturedStdout();
    std::fclose(f);
}
