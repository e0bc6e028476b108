// The reader of COMPACT2 and COMPACT3 files: records with names (G05, R07,
// E11) and their own GPS time. The whole text is in memory (a file mapped,
// a stream read whole); a first pass walks the lines, reads the record
// lines and notes where each value line is, a second stores the values,
// cut into pieces on the worker threads when the file is long.
//
// What a loaded file holds (plot_data.h): format compact2 or compact3;
// gps_start_s the first record's GPS time; record_interval_s T_SAMP or the
// smallest step between two records; per trace its identity (id, with
// sv_number the satellite number), x in seconds since the first record
// (float), y the values, marks, breaks (the points that begin a segment:
// after a record without the SV's value, or a step of more than 1.5 times
// the interval), loose the marks of missing values. Traces are in the order
// of their identities (G, R, E, C, J, I, S, other letters; then number).
#pragma once

#include "io/format_header.h"
#include "io/plot_data.h"
#include "io/read_options.h"

#include <cstddef>

// Reads the text (size bytes, its first line "COMPACT2" or "COMPACT3") into
// the zero-filled file record. Returns 1, or -1 after one line on standard
// error naming the file, the line and what is wrong.
int io_read_gnss(const char *path, const char *text, size_t size, plot_file *file,
                 const read_options &options);
// The same in one piece, every token converted by io_decimal_value: the
// reading the fast one is compared with, to the bit.
int io_read_gnss_reference(const char *path, const char *text, size_t size, plot_file *file,
                           const read_options &options);
// For the tests: io_read_gnss with the values stored in `pieces` pieces
// (when the file has that many records and is read without smoothing).
int io_read_gnss_pieces(const char *path, const char *text, size_t size, plot_file *file,
                        const read_options &options, int pieces);
