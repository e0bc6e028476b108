// A few threads that stay for the rest of the run, waiting for work: the
// pieces of a file's storing pass are stored on them in parallel, and the
// traces of a picture are worked out on them. They are started
// ahead of need (while the counting pass runs), and they never exit before
// the program does, so no file pays for starting or ending a thread twice.
#pragma once

// The threads this process may run at once: the processors it may run on, or
// SVPLOT_THREADS (1 to 64) when set. Any other value of SVPLOT_THREADS is
// reported on standard error (once for each value) and the processors' count
// is used.
int workers_count();

// Starts threads until n - 1 wait beside the calling one (fewer when the
// system gives no more). Returns at once; the threads start on their own.
void workers_start(int n);

// Runs task(arg, k) for every k from 0 to n - 1, spread over the waiting
// threads and the calling one, and returns when all have ended. Tasks that
// no thread takes are run by the caller, so this works with no thread at all.
// Calls from several threads take turns. A task must not call it.
void workers_run(int n, void (*task)(void *arg, int k), void *arg);
