// The system's print spooler.
#pragma once

#include <cstddef>

// Sends the bytes to the spooler by running lpr from the PATH (no shell).
// Returns 1 on success; otherwise prints one line on standard error and
// returns -1.
int print_spool(const char *data, size_t size);
