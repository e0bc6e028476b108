// A run of svplot in this process, through the product's own phases: the
// option pass, the file pass, the display, the first picture and the one-shot
// actions, then key presses and pointer events given to the command loop.
#pragma once

#include "app/session.h"
#include "platform/keys.h"
#include "platform/print.h"

#include <cstdint>
#include <string>
#include <vector>

struct session_run {
    std::vector<std::string> args; // what argv points into, kept for the flags
    std::vector<char *> argv;
    app_session s;
    std::string out; // the standard output of the start

    // Runs the phases up to the one-shot actions on "svplot -QUIT" and args,
    // in folder (the current one when empty), the files named as given, the
    // spooler of -PRINT waited for spooler_wait_ms at each step; the messages
    // of the start are kept in out.
    explicit session_run(const std::vector<std::string> &arguments, const std::string &folder = "",
                         int spooler_wait_ms = PRINT_SPOOLER_WAIT_MS);
    ~session_run();
    session_run(const session_run &) = delete;
    session_run &operator=(const session_run &) = delete;

    // The keys (as --keys writes them) given to the command loop; false
    // when they ran out, true when a Q ended the loop.
    bool keys(const std::string &text);
    // Pointer events, each behind a pointer byte as the window gives them.
    void pointer(const std::vector<pointer_event> &events);
    // The screen's pixels now.
    std::vector<uint8_t> pixels() const;
    // The window title as the view shows it now.
    std::string title() const;
};
