// The record pass of the COMPACT2 and COMPACT3 reader (gnss_records.cpp)
// and what it leaves for the storing of the values (gnss_reader.cpp): every
// record with its time, its SV list and where its value line stands.
#pragma once

#include "io/format_header.h"
#include "io/sv_id.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace gnss
{

inline bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

struct record {
    double t;           // seconds since the file's first record
    int32_t list;       // its SV list (an index of record_pass::lists); -1: no values
    int32_t line;       // the line number of its value line (from 1)
    const char *values; // its value line, without the line feed
    const char *values_end;
    bool used; // taken by the decimation
};

struct record_pass {
    std::vector<record> records;
    // Each list holds trace indices (once the names are sorted) in the
    // order of the record line.
    std::vector<std::vector<int32_t>> lists;
    // The traces' identities, in trace order (by system, then number).
    std::vector<sv_id> ids;
    // GPS time of the first record, and the file's interval (T_SAMP, or the
    // smallest step of a COMPACT3 file; 0 with a single record).
    double gps_start_s = 0.0;
    double interval_s = 0.0;
};

// Reads every record line of the text after the header, notes each value
// line, the records that the decimation takes (every `every`-th record), and
// sorts the names into the traces' order. Faults of one record are said (one
// line on standard error naming the file and the line) and the record is
// left without values; false, after saying why, when the file cannot be read
// on. With pieces above 1 the lines are walked in that many pieces on the
// worker threads, each from a record line that lists SVs; a walk in pieces
// that meets a fault, or whose pieces do not meet, is done again in one.
bool read_records(const char *path, const char *text, size_t size, const io_header &header,
                  int every, int pieces, record_pass *out);

// The records cut into at most `wanted` runs [first, end) of about the same
// bytes of value lines, for the storing pieces; at least one run.
std::vector<std::pair<size_t, size_t>> cut_records(const record_pass &pass, int wanted);

// The pieces worth their threads for a text of size bytes: for the record
// walk about a megabyte each, one a thread at most; for the storing a few
// a thread (pieces_for and store_pieces_for).
int pieces_for(size_t size);
int store_pieces_for(size_t size);

} // namespace gnss
