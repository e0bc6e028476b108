#include "platform/workers.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <string>
#include <thread>

namespace
{

constexpr int WORKERS_MAX = 63;
// A piece needs a few tens of KiB of stack; the default 8 MiB is address
// space spent for nothing.
constexpr size_t STACK_BYTES = size_t{1} << 20;

struct pool {
    std::mutex lock;
    std::condition_variable wake; // a batch of tasks is handed out
    std::condition_variable idle; // no thread is inside a batch any more
    int wanted = 0;               // threads asked for
    int threads = 0;              // threads started
    bool starting = false;        // a thread is starting the others
    unsigned long batch = 0;      // batches handed out so far
    void (*task)(void *, int) = nullptr;
    void *arg = nullptr;
    int n = 0;
    std::atomic<int> next{0}; // the next task of the batch to take
    int inside = 0;           // threads taking tasks of the batch
#if defined(__linux__) && defined(__GLIBC__)
    cpu_set_t allowed; // the processors the threads may run on, set before the first starts
#endif
};

// Never destroyed: its threads may still wait on it while the program ends.
pool &the_pool()
{
    static pool *p = new pool;
    return *p;
}

void take_tasks(pool &p, void (*task)(void *, int), void *arg, int n)
{
    for (int k = p.next.fetch_add(1); k < n; k = p.next.fetch_add(1))
        task(arg, k);
}

// Waits for batches; a thread that starts late joins the batch in hand, of
// which it may find every task taken.
void *worker_main(void *)
{
    pool &p = the_pool();
    unsigned long seen = 0;
    std::unique_lock<std::mutex> hold(p.lock);
    for (;;) {
        p.wake.wait(hold, [&] { return p.batch != seen; });
        seen = p.batch;
        ++p.inside;
        void (*task)(void *, int) = p.task;
        void *arg = p.arg;
        const int n = p.n;
        hold.unlock();
        take_tasks(p, task, arg, n);
        hold.lock();
        if (--p.inside == 0)
            p.idle.notify_all();
    }
    return nullptr;
}

// A new thread waits on its creator's processor until the creator sleeps or
// the system moves it, which on a virtual machine took milliseconds while
// the creator counted a file alone: it is started on any other processor
// it may run on, and takes all of them again as it starts (allow_all).
bool start_thread(pool &p, void *(*main)(void *))
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_attr_setstacksize(&attr, STACK_BYTES);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
#if defined(__linux__) && defined(__GLIBC__)
    cpu_set_t elsewhere = p.allowed;
    const int here = sched_getcpu();
    if (here >= 0 && here < CPU_SETSIZE && CPU_ISSET(here, &elsewhere) &&
        CPU_COUNT(&elsewhere) > 1) {
        CPU_CLR(here, &elsewhere);
        pthread_attr_setaffinity_np(&attr, sizeof elsewhere, &elsewhere);
    }
#else
    (void)p;
#endif
    pthread_t id;
    const bool started = pthread_create(&id, &attr, main, nullptr) == 0;
    pthread_attr_destroy(&attr);
    return started;
}

// A thread of start_thread takes every processor that the process may run on.
void allow_all(const pool &p)
{
#if defined(__linux__) && defined(__GLIBC__)
    if (CPU_COUNT(&p.allowed) > 1)
        pthread_setaffinity_np(pthread_self(), sizeof p.allowed, &p.allowed);
#else
    (void)p;
#endif
}

void *new_worker_main(void *)
{
    allow_all(the_pool());
    return worker_main(nullptr);
}

// Starts the threads asked for, so that the thread that asked pays for one
// start only, and then waits for work itself.
void *starter_main(void *)
{
    pool &p = the_pool();
    allow_all(p);
    std::unique_lock<std::mutex> hold(p.lock);
    ++p.threads; // this one
    while (p.threads < p.wanted) {
        hold.unlock();
        const bool started = start_thread(p, new_worker_main);
        hold.lock();
        if (!started)
            break;
        ++p.threads;
    }
    p.wanted = p.threads;
    p.starting = false;
    hold.unlock();
    return worker_main(nullptr);
}

// SVPLOT_THREADS as a count from 1 to WORKERS_MAX + 1 in decimal digits; 0
// for anything else.
int threads_setting(const char *v)
{
    int n = 0;
    for (const char *c = v; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9')
            return 0;
        n = n * 10 + (*c - '0');
        if (n > WORKERS_MAX + 1)
            return 0;
    }
    return n;
}

// A bad value is reported once while it stays set, not on every call; null
// tells that the setting is good (or gone) again.
void report_bad_setting(const char *v, int count)
{
    static std::mutex lock;
    static std::string *reported = nullptr; // never destroyed, as the pool
    static std::atomic<bool> any{false};
    if (v == nullptr && !any.load())
        return;
    std::lock_guard<std::mutex> hold(lock);
    if (v == nullptr) {
        reported->clear();
        any.store(false);
        return;
    }
    if (reported == nullptr)
        reported = new std::string;
    if (any.load() && *reported == v)
        return;
    *reported = v;
    any.store(true);
    std::fprintf(stderr, "SVPLOT_THREADS must be a whole number from 1 to %d; using %d\n",
                 WORKERS_MAX + 1, count);
}

int processor_count()
{
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        return n < WORKERS_MAX + 1 ? n : WORKERS_MAX + 1;
    }
#endif
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n < WORKERS_MAX + 1 ? static_cast<int>(n) : WORKERS_MAX + 1;
}

} // namespace

int workers_count()
{
    const char *v = std::getenv("SVPLOT_THREADS");
    const int n = v != nullptr ? threads_setting(v) : 0;
    if (v == nullptr || n >= 1) {
        report_bad_setting(nullptr, 0);
        return v == nullptr ? processor_count() : n;
    }
    const int count = processor_count();
    report_bad_setting(v, count);
    return count;
}

void workers_start(int n)
{
    pool &p = the_pool();
    const int want = (n < WORKERS_MAX + 1 ? n : WORKERS_MAX + 1) - 1;
    std::lock_guard<std::mutex> hold(p.lock);
    if (want <= p.wanted)
        return;
    p.wanted = want;
    if (p.starting)
        return; // the starter sees the new number
    p.starting = true;
#if defined(__linux__) && defined(__GLIBC__)
    if (p.threads == 0 && pthread_getaffinity_np(pthread_self(), sizeof p.allowed, &p.allowed) != 0)
        CPU_ZERO(&p.allowed); // no processor to leave out: the threads start as they would
#endif
    // The threads take no signals: those stay with the thread that runs the
    // display and the keyboard.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const bool started = start_thread(p, starter_main);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!started) {
        p.wanted = p.threads;
        p.starting = false;
    }
}

void workers_run(int n, void (*task)(void *arg, int k), void *arg)
{
    pool &p = the_pool();
    // One batch at a time: callers on other threads (files loading side by
    // side) wait for their turn.
    static std::mutex turn;
    std::lock_guard<std::mutex> mine(turn);
    {
        // A thread may still be inside the batch before, which it joined
        // after its last task had been taken; it must leave before the tasks
        // are counted afresh, or it would take the new ones as old ones.
        std::unique_lock<std::mutex> hold(p.lock);
        p.idle.wait(hold, [&] { return p.inside == 0; });
        p.task = task;
        p.arg = arg;
        p.n = n;
        p.next.store(0);
        ++p.batch;
    }
    p.wake.notify_all();
    take_tasks(p, task, arg, n);
    // Every task is taken; wait for those still running elsewhere.
    std::unique_lock<std::mutex> hold(p.lock);
    p.idle.wait(hold, [&] { return p.inside == 0; });
}
