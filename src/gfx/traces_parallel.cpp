// The fast drawing of a panel's traces on the worker threads. Each trace is
// worked out into a list of device calls through a recording sink of its
// own; a composer paints the lists on the panel's sink in the colour order
// as soon as each is ready, so that painting overlaps the work on later
// traces. It works out itself, straight onto the sink, each next trace that
// no thread has taken yet, and while it waits for one it works out traces
// from the back, so that no task waits for one that nobody runs and no
// thread stands idle while traces are left.
#include "gfx/segments.h"
#include "gfx/traces_internal.h"
#include "platform/workers.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{

struct dev_call {
    enum kind_t : int32_t { RECT, MOVE, LINE } kind;
    int32_t x0, y0, x1, y1;
};

std::vector<dev_call> &calls_of(void *self)
{
    return *static_cast<std::vector<dev_call> *>(self);
}

// A sink that records the three calls the fast drawing makes (the others
// are never made through it and stay null).
dev_sink recording_sink(std::vector<dev_call> *calls)
{
    dev_sink s{};
    s.self = calls;
    s.fill_rect = [](void *self, int x0, int y0, int x1, int y1) {
        calls_of(self).push_back({dev_call::RECT, x0, y0, x1, y1});
    };
    s.moveto = [](void *self, int16_t x, int16_t y) {
        calls_of(self).push_back({dev_call::MOVE, x, y, 0, 0});
    };
    s.lineto = [](void *self, int16_t x, int16_t y) {
        calls_of(self).push_back({dev_call::LINE, x, y, 0, 0});
    };
    return s;
}

void make_calls(const dev_sink &out, const std::vector<dev_call> &calls)
{
    for (const dev_call &c : calls) {
        if (c.kind == dev_call::RECT)
            out.fill_rect(out.self, c.x0, c.y0, c.x1, c.y1);
        else if (c.kind == dev_call::MOVE)
            out.moveto(out.self, static_cast<int16_t>(c.x0), static_cast<int16_t>(c.y0));
        else
            out.lineto(out.self, static_cast<int16_t>(c.x0), static_cast<int16_t>(c.y0));
    }
}

// One trace: its device calls, and the pen it leaves when it drew anything.
struct trace_job {
    const sv_trace *trace = nullptr;
    std::vector<dev_call> calls;
    gr_pen_state pen{};
    bool drew = false;
};

enum : int { JOB_WAITING = 0, JOB_TAKEN = 1, JOB_DONE = 2 };

// The room each list is given on the drawing thread before the work is
// handed out: the calls of a trace of a long noisy day fit in it. A thread's
// first allocation maps it a heap of its own, and a heap that grows changes
// its protection, calls that stop every other thread's page faults; so a
// trace of usual size allocates nothing where it is worked out, and only a
// longer list grows there. Under the size that malloc maps on its own.
constexpr size_t CALLS_ROOM = 4096;

// Task 0 composes; task k from 1 to n works out trace k - 1 unless the
// composer took it.
struct traces_work {
    std::vector<trace_job> jobs;
    std::vector<std::atomic<int>> state; // per job: waiting, taken, worked out
    const dev_sink *out;
    plot_map m;
    trace_area p;
    bool with_squares;
    colour_cycle *colours;
    gr_pen_state pen;
    bool drew;
};

// Every trace begins with a move, so the pen it starts with only stays when
// it draws nothing; that pen is then not taken.
void work_out(traces_work &w, trace_job &job, const dev_sink &sink)
{
    job.calls.clear();
    job.drew = false;
    job.pen = gr_pen_state{0, 0, 0};
    each_segment(*job.trace, [&](const sv_trace &part) {
        trace_draw_fast(sink, part, 0, part.n_points, w.m, w.p, w.with_squares, job.pen, job.drew);
    });
}

bool take(traces_work &w, size_t k)
{
    int expected = JOB_WAITING;
    return w.state[k].compare_exchange_strong(expected, JOB_TAKEN, std::memory_order_acquire);
}

// Works out trace j into its list, for the composer to paint later.
void work_out_recorded(traces_work &w, size_t j)
{
    const dev_sink recorder = recording_sink(&w.jobs[j].calls);
    work_out(w, w.jobs[j], recorder);
    w.state[j].store(JOB_DONE, std::memory_order_release);
}

// While trace k is worked out elsewhere, the composer works out the last
// trace nobody has taken (the other threads take them from the front), and
// waits only when every trace is taken.
void wait_for(traces_work &w, size_t k)
{
    size_t back = w.jobs.size();
    while (w.state[k].load(std::memory_order_acquire) != JOB_DONE) {
        while (back > k + 1 && w.state[back - 1].load(std::memory_order_relaxed) != JOB_WAITING)
            --back;
        if (back > k + 1 && take(w, back - 1))
            work_out_recorded(w, back - 1);
        else if (back <= k + 1)
            std::this_thread::yield();
    }
}

void compose(traces_work &w)
{
    for (size_t k = 0; k < w.jobs.size(); ++k) {
        trace_job &job = w.jobs[k];
        if (take(w, k)) {
            work_out(w, job, *w.out);
        } else {
            wait_for(w, k);
            make_calls(*w.out, job.calls);
        }
        if (job.drew) {
            w.pen = job.pen;
            w.drew = true;
        }
        w.colours->next();
    }
}

void trace_task(void *arg, int k)
{
    traces_work &w = *static_cast<traces_work *>(arg);
    if (k == 0) {
        compose(w);
        return;
    }
    const size_t j = static_cast<size_t>(k - 1);
    if (take(w, j))
        work_out_recorded(w, j); // else the composer has it
}

} // namespace

void trace_draw_parallel(const dev_sink &out, const plot_file *file, const plot_map &m,
                         const trace_area &p, bool with_squares, gr_pen_state &pen, bool &drew,
                         colour_cycle &colours)
{
    static traces_work w; // drawing has a single thread; the lists keep their room
    size_t n = 0;
    for (int k = 0; k < file->sv_count; ++k) {
        if (!file->traces[k].on)
            continue;
        if (w.jobs.size() <= n)
            w.jobs.emplace_back();
        w.jobs[n].calls.reserve(CALLS_ROOM);
        w.jobs[n++].trace = &file->traces[k];
    }
    w.jobs.resize(n);
    w.state = std::vector<std::atomic<int>>(n);
    w.out = &out;
    w.m = m;
    w.p = p;
    w.with_squares = with_squares;
    w.colours = &colours;
    w.pen = pen;
    w.drew = drew;
    workers_run(static_cast<int>(n) + 1, trace_task, &w);
    pen = w.pen;
    drew = w.drew;
}
