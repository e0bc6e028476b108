// The format front end: the first line of a data file names its format, and
// the header that follows gives what the record passes need, as a value: a
// COMPACT header (read by io_read_compact_header, compact_reader.h) for the
// COMPACT passes, a COMPACT2 or COMPACT3 header (read here) for
// gnss_reader.cpp.
#pragma once

#include "io/line_io.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class io_format : int32_t {
    compact = 0,  // first line "COMPACT" (and anything that is no other format)
    compact2 = 2, // "COMPACT2": T_SAMP, START_TIME_MJD, records "count NAME ..."
    compact3 = 3, // "COMPACT3": GPS_START_TIME, records "seconds count NAME ..."
};

// "COMPACT", "COMPACT2" or "COMPACT3".
const char *io_format_name(io_format format);

// The format a first line names (without its line feed; a carriage return
// before it is dropped). A line that names neither COMPACT2 nor COMPACT3 is
// left to the COMPACT reader, which says what is wrong with it.
io_format io_format_of_line(const char *line, size_t length);

// What the header of a COMPACT2 or COMPACT3 file says.
struct io_header {
    io_format format = io_format::compact;
    // COMPACT2: T_SAMP, the seconds between records; COMPACT3: 0 (the
    // records carry their own times).
    double interval_s = 0.0;
    // The first record's time: GPS seconds since 1980-01-06 00:00:00.
    double gps_start_s = 0.0;
    // Where the first record line begins in the text, and its line number
    // (counted from 1), for messages.
    size_t data_offset = 0;
    int32_t data_line = 0;
};

// Reads the header of a COMPACT2 or COMPACT3 text (size bytes) into *out.
// On a fault, false after one line on standard error that names the file,
// the line number and what is wrong.
bool io_read_gnss_header(const char *path, const char *text, size_t size, io_header *out);

// What tells one version of a file from another (compact_reader.cpp takes
// and compares them): its identity, size, times and checksums of its start
// and its end. Unknown for anything but a regular file.
struct io_file_version {
    bool known = false;
    struct stat info {
    };
    uint64_t head_sum = 0;
    uint64_t tail_sum = 0;
};

// What the header of a COMPACT file gives its record passes: the version of
// the file before the header was read, the SV line, and the line reader over
// the stream just after the SV line, from which the passes go on (so that
// they read on exactly as from the header's own reading). The reader reads
// into `block`, which the value owns: a value is moved, never copied.
struct io_compact_header {
    io_file_version version;
    long start = 0;      // where the header began in the stream
    bool ok = false;     // read; else the file was rejected (and said so)
    std::string sv_line; // as read, without its line feed
    int sv_count = 0;
    std::vector<char> block;
    io_stream in{};

    io_compact_header() = default;
    io_compact_header(io_compact_header &&) = default;
    io_compact_header &operator=(io_compact_header &&) = default;
    io_compact_header(const io_compact_header &) = delete;
    io_compact_header &operator=(const io_compact_header &) = delete;
};
