// The messages of loading go straight to the standard streams, or, while
// several files are loaded at once, into a log per file that is written out
// in the order of the files: the output is then the same as that of loading
// one file after the other.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct io_message_log {
    std::string text;
    // Where each piece of text ends, and its stream: 1 standard output, 2
    // standard error.
    std::vector<std::pair<int, size_t>> pieces;
    // A held log (io_log_hold): where its messages go on to when it ends,
    // the log before it (null: the standard streams).
    bool held = false;
    io_message_log *outer = nullptr;
};

// The log of the calling thread; null (the start) for the standard streams.
void io_log_set(io_message_log *log);

// printf to the standard output, and to the standard error stream.
void io_say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void io_warn(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Writes a log to the standard streams, piece by piece.
void io_log_write(const io_message_log *log);

// Holds the calling thread's messages in log from now on (it must be empty),
// until io_log_release: a load whose text may yet turn out unsound says
// nothing until it is known. Holds may be nested in a thread's own log.
void io_log_hold(io_message_log *log);
// Ends the hold of the thread's current log: its messages go on (keep) to
// where they would have gone without it, or are dropped.
void io_log_release(io_message_log *log, bool keep);

// The program is about to end for want of memory on this thread: held
// messages go on first, then a thread with a log calls the hook set for it,
// which writes out the messages that come before (those of the files
// before, then its own) first.
void io_log_set_exit_hook(void (*hook)());
void io_log_before_exit();

// Ends the program for want of memory, on any thread: the messages that come
// before go out first (io_log_before_exit), then "calloc failed!" and the
// tag, or without a tag "Memory allocation error, can not continue", on
// standard error, and the status is -1.
[[noreturn]] void io_out_of_memory(const char *tag);
