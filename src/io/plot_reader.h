// Reading a data file of any of the three formats: the first line tells
// which, COMPACT files go to their reader (compact_reader.h), COMPACT2 and
// COMPACT3 files to theirs (gnss_reader.h).
#pragma once

#include "io/plot_data.h"
#include "io/read_options.h"

#include <cstdio>

// Reads the open stream (at its start, seekable) into the zero-filled file
// record; 1 on success, -1 after saying why the file was rejected.
int io_read_plot(const char *path, FILE *stream, plot_file *file, const read_options &options);
// The same with the reference readings of each format.
int io_read_plot_reference(const char *path, FILE *stream, plot_file *file,
                           const read_options &options);

// Keeps only the SVs of the named systems (letters such as "GRE"); SVs
// without a system (a COMPACT file's numbers) stay. False, after saying so,
// when none is left.
bool io_keep_systems(const char *path, plot_file *file, const char *systems);
// True when io_keep_systems keeps the trace (always with no systems named).
bool io_system_kept(const sv_trace &trace, const char *systems);
