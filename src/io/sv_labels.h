// The labels of an SV line: in an entry such as "05:G05" the text after the
// ':' names the satellite ("G05"), so that files with several constellations
// can tell G05 from R05. An entry without text after its ':' has no label.
#pragma once

#include "io/plot_data.h" // SV_LABEL_MAX

// The label of one SV-line entry (its text up to the first blank, line feed
// or end): what follows the entry's first ':' up to that blank, cut to
// SV_LABEL_MAX - 1 characters, each byte outside the printable ASCII range
// (a tab, a control byte, a byte of 128 and above) replaced by '?'. Writes an
// empty text when the entry has no ':' or nothing after it.
void io_entry_label(const char *entry, char label[SV_LABEL_MAX]);

// The labels of the sv_count entries of an SV line, in order, taken where the
// reader takes the SV numbers: after the keyword, entry by entry, an entry
// whose second character is a blank running on to the next blank (as the
// reader reads "5 :" as 50). An entry the line lacks gets an empty label.
// The line is not changed.
void io_sv_labels(const char *line, int sv_count, char (*labels)[SV_LABEL_MAX]);
