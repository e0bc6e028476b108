// The COMPACT file reader: a counting pass sizes every trace, a storing pass
// fills the traces, both under the same decimation and smoothing rules.
#pragma once

#include "io/format_header.h"
#include "io/plot_data.h"
#include "io/read_options.h"

#include <cstdio>

// Reads the header of a COMPACT file from the open stream (at its start,
// seekable): the COMPACT line and the header lines up to the SV line. False
// after saying why the file was rejected; else "N SV's found" is said and
// *out holds the header, with the line reader standing after the SV line.
// With a feed (a text still being decompressed), the stream may be null: the
// feed then holds the text in memory, and the line reader waits on it.
bool io_read_compact_header(const char *path, FILE *stream, io_compact_header *out,
                            text_feed *feed = nullptr);

// Reads the records of the open stream, whose header is read into header
// (which the reading takes over), into the zero-filled file record. Returns
// 1 on success, -1 after printing why the file was rejected. The stream
// stays open and the caller's. A file that changed while it was read is
// read again from its start, its header too.
int io_rdfl_records(const char *path, FILE *stream, io_compact_header &&header, plot_file *file,
                    const read_options &options);
// The same with the reference reading.
int io_rdfl_records_reference(const char *path, FILE *stream, io_compact_header &&header,
                              plot_file *file, const read_options &options);

// The header and the records of the open stream (positioned at its start,
// seekable): io_read_compact_header, then io_rdfl_records. The stream is
// null when the options' feed holds the text in memory.
int io_rdfl(const char *path, FILE *stream, plot_file *file, const read_options &options);
// The same read the straightforward way: every line copied out of the
// stream, every token taken apart character by character and converted by
// io_decimal_value. io_rdfl gives the same messages and the same file
// record; the tests compare the two.
int io_rdfl_reference(const char *path, FILE *stream, plot_file *file, const read_options &options);
// For the tests: io_rdfl with the storing pass cut into at most `pieces`
// pieces whatever the file's size and the machine (pieces are only cut for
// a regular file read without smoothing). `between`, when set, is called
// with `arg` after the counting pass; `stored_in` gets the number of pieces
// the stored data came from (1 when the pieces were not cut or did not fit
// together and the storing pass ran again in one piece).
struct io_pieces_probe {
    int pieces;
    void (*between)(void *arg);
    void *arg;
    int stored_in;
};
int io_rdfl_pieces(const char *path, FILE *stream, plot_file *file, const read_options &options,
                   io_pieces_probe *probe);

// Fills rec_count and rec_index (room for file->sv_count entries) from a record
// line whose leading blanks are removed. A negative count keeps the previous
// record's list. A count above sv_count lists only the first sv_count
// positions; a position outside 1 to sv_count is entered as -1, so that its
// value token is read and passed over. Returns true when the line set a new
// list.
bool io_read_epoch_svs(const plot_file *file, const char *line, int *rec_count, int *rec_index);

// Releases the traces of a file record and their arrays (not the record).
void io_free_traces(plot_file *file);
