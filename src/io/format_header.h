// The format front end: the first line of a data file names its format, and
// the header that follows gives what the record passes need. COMPACT files
// keep their own header reading (compact_reader.cpp); COMPACT2 and COMPACT3
// files are read by gnss_reader.cpp from the header value read here.
#pragma once

#include <cstddef>
#include <cstdint>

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
