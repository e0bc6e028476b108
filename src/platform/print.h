// The system's print spooler.
#pragma once

#include <cstddef>

// How long a run waits for the spooler at each step.
constexpr int PRINT_SPOOLER_WAIT_MS = 5000;

// Sends the bytes to the spooler by running lpr from the PATH (no shell).
// Returns 1 on success; otherwise prints one line on standard error and
// returns -1. The spooler gets wait_ms to take each part of the page and
// wait_ms to end once it has it all; past that "lpr did not finish" is
// reported (a spooler that stalled before it had the whole page is ended,
// one that has the page is left running).
int print_spool(const char *data, size_t size, int wait_ms = PRINT_SPOOLER_WAIT_MS);
