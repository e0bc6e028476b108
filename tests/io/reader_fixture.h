// Reading a COMPACT text through io_rdfl with given smoothing and decimation,
// capturing what the reader prints.
#pragma once

#include "io/plot_data.h"
#include "io/read_options.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct read_outcome {
    int result = 0;
    plot_file *file = nullptr; // owned; released by the destructor
    std::string out;
    std::string err;

    read_outcome() = default;
    read_outcome(const read_outcome &) = delete;
    read_outcome &operator=(const read_outcome &) = delete;
    ~read_outcome();

    const sv_trace &trace(int i) const
    {
        return file->traces[i];
    }
    std::vector<float> xs(int i) const;
    std::vector<float> ys(int i) const;
    // The marks of trace i as "point:char" items, in order.
    std::string marks(int i) const;
};

using reader_fn = int (*)(const char *path, FILE *stream, plot_file *file,
                          const read_options &options);

// Writes text to a temporary file and gives it to read, with r's new file to
// fill, capturing what it prints; r->result is what read returns.
void read_captured(read_outcome *r, const std::string &text,
                   const std::function<int(FILE *, plot_file *)> &read);

// Writes text to a temporary file, reads it with -S smooth and -D every
// through reader (io_rdfl unless given).
void read_text(read_outcome *r, const std::string &text, int smooth = 1, int every = 1,
               const std::string &path = "test.cmp", reader_fn reader = nullptr);

// The text with a carriage return before every line feed.
std::string with_crlf(const std::string &text);

// Bits of a float, for exact comparisons.
unsigned float_bits(float f);

// A stream that gives one text until it is positioned again after reading,
// and another after: a file changed between the two passes.
struct changing {
    std::string first, second;
    const std::string *now;
    size_t at;
};

// Opens c as a stream, from the start of its first text.
FILE *open_changing(changing *c);

// Reads the changing stream c with reader, capturing the standard output.
void read_changing(read_outcome *r, changing c, reader_fn reader);
