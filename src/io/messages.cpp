#include "io/messages.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <unistd.h>

namespace
{

thread_local io_message_log *current = nullptr;
thread_local void (*exit_hook)(void *) = nullptr;
thread_local void *exit_context = nullptr;

void add(io_message_log *log, int stream, const char *format, va_list args)
{
    va_list again;
    va_copy(again, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, format, args);
    try {
        if (n > 0) {
            if (static_cast<size_t>(n) < sizeof small) {
                log->text.append(small, static_cast<size_t>(n));
            } else {
                const size_t at = log->text.size();
                log->text.resize(at + static_cast<size_t>(n) + 1);
                std::vsnprintf(&log->text[at], static_cast<size_t>(n) + 1, format, again);
                log->text.resize(at + static_cast<size_t>(n));
            }
            log->pieces.emplace_back(stream, log->text.size());
        }
    } catch (const std::bad_alloc &) {
        // Out of memory while keeping a message: the program ends as it does
        // when any other block cannot be had.
        va_end(again);
        io_out_of_memory(nullptr);
    }
    va_end(again);
}

} // namespace

void io_log_set(io_message_log *log)
{
    current = log;
}

static void say_to(int stream, const char *format, va_list args)
{
    if (current != nullptr)
        add(current, stream, format, args);
    else
        std::vfprintf(stream == 2 ? stderr : stdout, format, args);
}

void io_say(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    say_to(1, format, args);
    va_end(args);
}

void io_warn(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    say_to(2, format, args);
    va_end(args);
}

void io_log_write(const io_message_log *log)
{
    size_t from = 0;
    for (const auto &piece : log->pieces) {
        std::FILE *to = piece.first == 2 ? stderr : stdout;
        std::fwrite(log->text.data() + from, 1, piece.second - from, to);
        from = piece.second;
    }
}

void io_log_set_exit_hook(void (*hook)(void *), void *context)
{
    exit_hook = hook;
    exit_context = context;
}

void io_log_before_exit()
{
    if (current != nullptr && exit_hook != nullptr)
        exit_hook(exit_context);
}

namespace
{

void write_held(void *context)
{
    io_held_messages *held = static_cast<io_held_messages *>(context);
    current = held->outer;
    if (held->outer_hook != nullptr)
        held->outer_hook(held->outer_context);
    else if (held->outer != nullptr)
        io_log_write(held->outer);
    io_log_write(&held->log);
    current = nullptr; // written: nothing more to write before the end
}

} // namespace

void io_hold_begin(io_held_messages *held)
{
    held->log = io_message_log{};
    held->outer = current;
    held->outer_hook = exit_hook;
    held->outer_context = exit_context;
    current = &held->log;
    exit_hook = write_held;
    exit_context = held;
}

void io_hold_end(io_held_messages *held, bool keep)
{
    current = held->outer;
    exit_hook = held->outer_hook;
    exit_context = held->outer_context;
    if (!keep)
        return;
    if (held->outer == nullptr) {
        io_log_write(&held->log);
        return;
    }
    try {
        const size_t base = held->outer->text.size();
        held->outer->text += held->log.text;
        for (const auto &[stream, end] : held->log.pieces)
            held->outer->pieces.emplace_back(stream, base + end);
    } catch (const std::bad_alloc &) {
        io_out_of_memory(nullptr);
    }
}

void io_out_of_memory(const char *tag)
{
    io_log_before_exit();
    // Threads that run out at once: the first to get here ends the program,
    // after the messages that come before its own; any other waits for that
    // end, so that the message is written once.
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (ending.test_and_set()) {
        for (;;)
            ::pause();
    }
    if (tag != nullptr)
        std::fprintf(stderr, "calloc failed!\n%s\n", tag);
    else
        std::fprintf(stderr, "Memory allocation error, can not continue\n");
    // The streams are written out and the process ends at once, with the
    // status exit(-1) gives: worker threads may still be running, so the
    // destructors of objects they use must not run, on any thread.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(255);
}
