// The commonest records of a long file, taken many at once by the counting
// pass: a record line "-1" (the SVs of the record before) and a value line
// of digits only. Such a record changes no list and counts one value for
// each SV of the list, so counting it is counting it as one more of a run.
#pragma once

#include "io/line_io.h"

// Takes the records, from the read position on, that are a line "-1" and
// a value line that io_read_line_fast would read as a digits-only line (no
// carriage return, no Ctrl-Z, at most IO_LINE_MAX - 1 characters, some), both
// lying whole in the block, each record line beginning before the file
// position stop_at. The reader is left after the last one taken as reading
// them line by line leaves it (its position and line_at; nothing else
// changes). Returns the number of records taken: 0 at the first record of
// any other form, which the line-by-line reading then takes. The block must
// be readable 32 bytes past its length.
long long io_take_repeat_records(io_stream *s, long long stop_at);

// Whether a record line "-1" begins at block position pos, before stop, with
// room in the block's len bytes for a value line after it.
inline bool io_repeat_record_at(const char *block, int pos, int len, int stop)
{
    return pos < stop && len - pos >= 5 && block[pos] == '-' && block[pos + 1] == '1' &&
           block[pos + 2] == '\n';
}

// The same on processors with AVX2, stop being a block position (repeat_records_avx2.cpp, compiled
// for them): the bytes are sorted 64 at a time, and the lines found from the line feeds' bits.
long long io_take_repeat_records_avx2(io_stream *s, int stop);
