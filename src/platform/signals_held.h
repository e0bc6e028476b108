// SIGINT, SIGTERM and SIGHUP held on the calling thread for a scope (the
// worker threads hold every signal), so that a write they would cut short (a
// page of morlen.ps, a file being replaced) is never left half done; they act
// as soon as the scope ends.
#pragma once

#include <csignal>
#include <pthread.h>

struct signals_held {
    sigset_t old;
    signals_held()
    {
        sigset_t hold;
        sigemptyset(&hold);
        sigaddset(&hold, SIGINT);
        sigaddset(&hold, SIGTERM);
        sigaddset(&hold, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &hold, &old);
    }
    ~signals_held()
    {
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    signals_held(const signals_held &) = delete;
    signals_held &operator=(const signals_held &) = delete;
};
