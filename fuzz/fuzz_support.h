// What every fuzz target shares: a quiet, isolated process (messages to
// /dev/null, its own empty working folder so morlen.ps and -RMPS touch nothing
// of the user's), the settings table put back before each input, and a
// stream over the input bytes.
#pragma once

#include "io/plot_data.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Once per process: silence the program's messages (standard error stays
// when SVPLOT_FUZZ_VERBOSE is set) and make a temporary folder.
void fuzz_init();

// While an input runs, the working folder is that temporary folder, so that
// morlen.ps and -RMPS touch nothing of the user's; libFuzzer's own corpus and
// artifact paths stay relative to the folder it was started in.
struct fuzz_in_temp_dir {
    fuzz_in_temp_dir();
    ~fuzz_in_temp_dir();
};

// A read-only stream over the bytes that allows rewinding; the caller closes it.
FILE *fuzz_stream(const uint8_t *data, size_t size);

// Releases a plot_file and every array it holds.
void fuzz_free_file(plot_file *file);

// The reading settings (-S, -D) that the fuzz targets try, chosen by a byte.
struct fuzz_read_settings {
    int smooth;
    int decimate;
};
fuzz_read_settings fuzz_pick_read_settings(uint8_t byte);

// Aborts (a finding) when the loaded file breaks the data model's rules:
// points and marks within their arrays, marks on existing points.
void fuzz_check_file(const plot_file *file);

// Standard output into a buffer, for the reader's counts lines.
void fuzz_capture_stdout();
std::string fuzz_captured_stdout();

// Aborts unless every trace of the file holds exactly the points that its
// counts line in text ("U points (A allocated) and F flags for SVn")
// announced, with no more marks than counted. A COMPACT2 or COMPACT3 file
// announces no counts and passes.
void fuzz_check_counts(const plot_file *file, const std::string &text);
