// The COMPACT reader's working state, shared by its files: compact_reader.cpp
// reads the header and runs the steps of a load, reader_passes.cpp holds the
// counting and the storing pass, reader_pieces.cpp runs the storing pass in
// pieces on the worker threads, reader_count_pieces.cpp the counting pass.
//
// Sections: working arrays; line and token helpers; the next line; the
// state of both passes; the passes; the pieces.
#pragma once

#include "io/decimal.h"
#include "io/line_io.h"
#include "io/plot_data.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace compact
{

// ---- working arrays --------------------------------------------------------

// The reader's per-SV working arrays, each of sv_count entries.
struct work_arrays {
    int *rec_index;    // 0-based trace of each SV the current record lists; -1: none
    int *used_count;   // values used
    int *alloc_count;  // points counted
    int *mark_count;   // mark characters counted
    int *mark_stored;  // marks the storing pass takes (at most mark_count)
    int *star_warn;    // 1 while the '*' warning is still due
    int *group_fill;   // values in the open group; 0: no group open
    float *last_epoch; // epoch of the previous used value
    // Read with gaps (null otherwise):
    int *missing;    // per entry of the current list: 1 when its value is missing
    int *star_marks; // marks of missing values counted
    int every;       // the decimation count, by which the segments are told apart
    // Counting in pieces (null otherwise): the SVs whose '*' warning is due,
    // in the order found, said once the pieces are joined.
    int *warned;
    int n_warned;
};

void alloc_work(work_arrays *w, int n);
// The working arrays of a reading with gaps.
void alloc_gap_work(work_arrays *w, int n);
void free_work(work_arrays *w);

// ---- line and token helpers ------------------------------------------------

inline bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A character of a value's number part.
inline bool is_number_char(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '*';
}

inline bool is_end_line(const char *line, int n)
{
    return n == 3 && std::memcmp(line, "END", 3) == 0;
}

// The next value token from pos: its start in *start and its length, cut to
// what a token buffer holds; returns the position after the whole token.
inline const char *next_value_token(const char *pos, const char **start, int *length)
{
    pos = io_skip_blanks(pos);
    *start = pos;
    while (*pos != '\0' && *pos != ' ')
        ++pos;
    const int n = static_cast<int>(pos - *start);
    *length = n < IO_TOKEN_MAX - 1 ? n : IO_TOKEN_MAX - 1;
    return pos;
}

inline void bump(int *count)
{
    if (*count < INT_MAX - 1)
        ++*count;
}

// ---- the next line ---------------------------------------------------------

// The next line. The fast reading takes a common line at once and leaves
// the others to the block reader; the reference reading copies every line.
// With WantDigits, *digits tells whether the line holds only blanks, digits,
// '-' and '.' (a digits-only line); the reference reading never says so, so
// that it takes every token apart the general way.
template <bool Fast, bool WantDigits>
[[gnu::always_inline]] inline const char *next_line(io_stream *in, char *buf, int *length,
                                                    bool *digits)
{
    if constexpr (Fast) {
        if (const char *line = io_read_line_fast<WantDigits>(in, length, digits))
            return line;
        const char *line = io_read_line(in, buf, IO_LINE_MAX, length);
        if constexpr (WantDigits)
            *digits = io_digits_only(line, *length);
        return line;
    } else {
        *length = io_get_line(in, buf, IO_LINE_MAX);
        if constexpr (WantDigits)
            *digits = false;
        return buf;
    }
}

// The next record line: "-1" at once when it stands so in the block.
template <bool Fast>
[[gnu::always_inline]] inline const char *next_record_line(io_stream *in, char *buf, int *length)
{
    if constexpr (Fast) {
        if (io_read_repeat_line(in)) {
            *length = 2;
            return "-1";
        }
    }
    return next_line<Fast, false>(in, buf, length, nullptr);
}

// A record line that begins with '-' and a digit other than 0 has a negative
// count: it keeps the list of the record before.
inline bool keeps_list(const char *record)
{
    return record[0] == '-' && record[1] >= '1' && record[1] <= '9';
}

// ---- the state of both passes ----------------------------------------------

// Where a piece of the storing pass begins: the state the counting pass had
// on reaching that record line, and what the storing pass will have stored
// before it.
struct piece_start {
    long long offset;  // the record line's place in the file
    long long records; // record lines before it
    float epoch;
    int decim_count;
    int rec_count;  // the list in force before the line, in rec_index
    int *rec_index; // each of these four has sv_count entries
    int *points;    // points stored before it, per SV
    int *marks;     // marks stored before it, per SV
    int *loose;     // with gaps: marks of missing values logged before it, per SV
};

constexpr int PIECES_MAX = 64;
// Below this much data per piece, a thread costs more than it saves.
constexpr long long PIECE_MIN_BYTES = 256 * 1024;

// What both passes work on.
struct read_state {
    io_stream in;
    char *buf; // line buffer, IO_READ_PAD_BEFORE and IO_READ_PAD bytes wider
    plot_file *file;
    work_arrays w;
    int smooth; // N
    int every;  // D
    // The storing pass in pieces: the counting pass notes a piece at the
    // first record line at or after each cut.
    int pieces_wanted; // below 2: one piece, nothing noted
    int piece_count;   // noted so far
    long long cut_bytes;
    long long next_cut;
    piece_start *pieces;
    long long records; // record lines the counting pass read
    // Two records fell on one epoch: single-precision epochs stop advancing
    // past 2^24.
    bool epochs_stall;
};

// Both buffers reach IO_READ_PAD bytes past any text they hold and
// IO_READ_PAD_BEFORE bytes before it.
constexpr int BLOCK_SPACE = IO_READ_PAD_BEFORE + IO_BLOCK_SIZE + 1 + IO_READ_PAD;
constexpr int BUF_SPACE = IO_READ_PAD_BEFORE + IO_LINE_MAX + IO_READ_PAD;

// ---- the passes (reader_passes.cpp) ----------------------------------------

// Counting pass, from the first record line (line, of length characters).
template <bool Fast>
void counting_pass(read_state *r, const char *line, int length, float first_epoch);
// Storing pass over one piece: from its first record line, which the stream
// is at, in the state of from, over at most records record lines or to the
// end of the data. *done gets the record lines stored. Returns 1, or -1 at an
// empty value line.
template <bool Fast>
int storing_pass(read_state *r, const piece_start &from, long long records, long long *done);

// Counting pass over a value line: marks and '*' per listed SV.
void count_value_line(const char *line, int rec_count, work_arrays *w);
// Counting for N = 1: every used value is a point of its own, so a run of
// used records that list the same SVs adds its length to their counts at
// once, when the list changes and at the end of the pass.
void add_run(int *run, int rec_count, work_arrays *w);
// The epochs of records `records` to `to` as the pass in one piece steps
// them (one more each, from epoch): the epoch after them, the last of them
// in *last, and whether two records fell on one epoch in *stall.
float step_epochs(float epoch, long long records, long long to, float *last, bool *stall);

// ---- the pieces (reader_pieces.cpp, reader_count_pieces.cpp) ---------------

// The storing pass in the pieces the counting pass noted, in parallel on the
// worker threads and this one. Returns 1, or -1 when a piece met an empty
// value line after pieces that all fit; 0 when the pieces did not fit
// together (the file changed under the reader), the traces then being empty
// again for the storing pass in one piece.
int store_in_pieces(read_state *r, int fd);
// How many pieces the storing pass of a file with data_bytes bytes of
// records is cut into; pieces (from 1) sets it whatever the size.
int pieces_for(long long data_bytes, int pieces);
// The descriptor the pieces read by position, and the bytes from offset to
// the end of the file; -1 for a stream without one or not a regular file.
// With a feed, the bytes are those its header gives (-1 when it gives none),
// and a text in memory takes no descriptor (0).
int piece_fd(FILE *stream, long long offset, text_feed *feed, long long *data_bytes);
// The counting pass in the pieces of the storing pass, in parallel, for a
// reading without smoothing, decimation or gaps: each piece counts from a
// record line that begins a list, and the pieces are joined when each ended
// where the next began. Notes the pieces of the storing pass as the counting
// pass in one piece would. False, with nothing changed, when the counting
// pass in one piece is to be run instead.
bool count_in_pieces(read_state *r, int fd, long long first_offset, float first_epoch);
// Whether the counting pass of the reading planned is to run in pieces.
bool count_in_pieces_wanted(const read_state *r);

} // namespace compact
