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
};

// The log of the calling thread; null (the start) for the standard streams.
void io_log_set(io_message_log *log);

// printf to the standard output, and to the standard error stream.
void io_say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void io_warn(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Writes a log to the standard streams, piece by piece.
void io_log_write(const io_message_log *log);

// The messages of a reading that may be given up (a file that changed while
// it was read is read again; a compressed file read while it is decompressed
// may turn out damaged or over the input limit): held apart from the thread's log or streams
// from io_hold_begin on, and at io_hold_end added to them when kept, else
// dropped. If the program ends for want of memory meanwhile, the held
// messages go out after those that come before them.
struct io_held_messages {
    io_message_log log;
    io_message_log *outer = nullptr;
    void (*outer_hook)(void *) = nullptr;
    void *outer_context = nullptr;
};
void io_hold_begin(io_held_messages *held);
void io_hold_end(io_held_messages *held, bool keep);

// The program is about to end for want of memory on this thread: a thread
// with a log calls the hook set for it, which writes out the messages that
// come before (those of the files before, then its own) first. The hook is
// called with the context given with it.
void io_log_set_exit_hook(void (*hook)(void *), void *context);
void io_log_before_exit();

// Ends the program for want of memory, on any thread: the messages that come
// before go out first (io_log_before_exit), then "calloc failed!" and the
// tag, or without a tag "Memory allocation error, can not continue", on
// standard error, and the status is -1.
[[noreturn]] void io_out_of_memory(const char *tag);
