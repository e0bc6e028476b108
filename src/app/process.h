// What every program of svplot does with its process: the standard streams
// guarded at the start, the standard output closed at the end.
#pragma once

// What svplot and svplot-inspect set up first. A standard stream that is
// closed gets /dev/null, opened for reading only, in its place: no file
// opened later (morlen.ps) takes its number, and writes to it still fail. An
// allocation that fails on any thread ends the run as memory exhaustion does
// ("calloc failed!", status 255), the messages of earlier files written
// first.
void app_guard_process();

// Writes out and closes the standard output. On an error, reports it on
// standard error and returns false. earlier_error: the errno of a write that
// already failed (a text longer than the stream's buffer fails while it is
// written, and the stream keeps only that it failed, not why); 0 for none.
bool app_close_stdout(int earlier_error = 0);

// The exit status of a run whose standard output could not be written.
constexpr int STDOUT_FAILED = 2;
