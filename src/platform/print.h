// The system's print spooler.
#pragma once

#include <cstddef>

// Sends the bytes to the spooler by running lpr from the PATH (no shell).
// Returns 1 on success; otherwise prints one line on standard error and
// returns -1. The spooler gets 5 seconds to take each part of the page and 5
// seconds to end once it has it all; past that "lpr did not finish" is
// reported (a spooler that stalled before it had the whole page is ended,
// one that has the page is left running).
int print_spool(const char *data, size_t size);
