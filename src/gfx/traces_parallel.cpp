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
#include "platform/call_list.h"
#include "platform/sink.h"
#include "platform/workers.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{

// A trace's list of calls (platform/call_list.h). Its room is a part of one
// block for the lists of all traces (see CALLS_ROOM), so that the lists of a
// picture take one allocation, not one each (each a call to the system that
// grows the heap, 0.3 ms for a picture of 48 traces); only a list longer than
// that room grows into a block of its own. The fast drawing runs only on
// panels within 16-bit coordinates (see trace_fast_fits), as the calls hold.
using call_list = dev_call_list;

// One trace: its device calls, and the pen it leaves when it drew anything.
struct trace_job {
    const sv_trace *trace = nullptr;
    call_list calls;
    gr_pen_state pen{};
    bool drew = false;
};

enum : int { JOB_WAITING = 0, JOB_TAKEN = 1, JOB_DONE = 2 };

// The room each list is given on the drawing thread before the work is
// handed out: the calls of a trace of a long noisy day fit in it. A thread's
// first allocation maps it a heap of its own, and a heap that grows changes
// its protection, calls that stop every other thread's page faults; so a
// trace of usual size allocates nothing where it is worked out, and only a
// longer list grows there. The rooms of all the lists are one block.
constexpr size_t CALLS_ROOM = 4096;
// Bands of rows a picture is painted in, at most.
constexpr int BANDS_MAX = 16;

// Task 0 composes; task k from 1 to n works out trace k - 1 unless the
// composer took it.
struct traces_work {
    std::vector<trace_job> jobs;
    size_t n_jobs = 0;                // the traces of this picture, the first of the jobs
    std::unique_ptr<dev_call[]> room; // CALLS_ROOM calls for each of room_jobs lists
    size_t room_jobs = 0;
    std::vector<std::atomic<int>> state; // per job: waiting, taken, worked out
    const dev_sink *out;
    plot_map m;
    trace_area p;
    bool with_squares;
    colour_cycle *colours;
    gr_pen_state pen;
    bool drew;
    // Painting in bands (on a sink with row bands): the colour of each trace,
    // the bands, and the traces worked out so far.
    std::vector<int> colour;
    int bands = 0;
    int height = 0;
    std::atomic<size_t> recorded{0};
};

// Every trace begins with a move, so the pen it starts with only stays when
// it draws nothing; that pen is then not taken.
void work_out(traces_work &w, trace_job &job, const dev_sink &sink)
{
    job.calls.size = 0;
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
    const dev_sink recorder = dev_call_recorder(&w.jobs[j].calls);
    work_out(w, w.jobs[j], recorder);
    w.state[j].store(JOB_DONE, std::memory_order_release);
}

// While trace k is worked out elsewhere, the composer works out the last
// trace nobody has taken (the other threads take them from the front), and
// waits only when every trace is taken.
void wait_for(traces_work &w, size_t k)
{
    size_t back = w.n_jobs;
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
    for (size_t k = 0; k < w.n_jobs; ++k) {
        trace_job &job = w.jobs[k];
        if (take(w, k)) {
            work_out(w, job, *w.out);
        } else {
            wait_for(w, k);
            dev_replay_calls(*w.out, job.calls);
        }
        if (job.drew) {
            w.pen = job.pen;
            w.drew = true;
        }
        w.colours->next();
    }
}

// ---- painting in bands -----------------------------------------------------

// Band b of the screen's rows: every trace's calls in the colour order, in
// the trace's colour, drawn only on the band's rows. Bands share no pixel,
// and within one the calls come in the order the composer makes them, so
// the screen ends as it would. Waits until every trace is worked out.
void paint_band(traces_work &w, int b)
{
    while (w.recorded.load(std::memory_order_acquire) < w.n_jobs)
        std::this_thread::yield();
    const int row_lo = static_cast<int>(static_cast<long long>(w.height) * b / w.bands);
    const int row_hi = static_cast<int>(static_cast<long long>(w.height) * (b + 1) / w.bands) - 1;
    int x = w.pen.x, y = w.pen.y;
    for (size_t k = 0; k < w.n_jobs; ++k) {
        const int colour = w.colour[k];
        for (const dev_call &c : w.jobs[k].calls) {
            if (c.kind == dev_call::RECT) {
                if (std::max(c.y0, c.y1) >= row_lo && std::min(c.y0, c.y1) <= row_hi)
                    w.out->fill_rect_in_rows(w.out->self, c.x0, c.y0, c.x1, c.y1, colour, row_lo,
                                             row_hi);
                continue;
            }
            if (c.kind != dev_call::LINE) { // a move first
                x = c.x0;
                y = c.y0;
                if (c.kind == dev_call::MOVE)
                    continue;
            }
            const int tx = c.kind == dev_call::LINE ? c.x0 : c.x1;
            const int ty = c.kind == dev_call::LINE ? c.y0 : c.y1;
            if (std::max(y, ty) >= row_lo && std::min(y, ty) <= row_hi)
                w.out->line_in_rows(w.out->self, x, y, tx, ty, colour, row_lo, row_hi);
            x = tx;
            y = ty;
        }
    }
}

// Task k below the number of traces works out trace k; the others paint a
// band each.
void band_task(void *arg, int k)
{
    traces_work &w = *static_cast<traces_work *>(arg);
    const size_t j = static_cast<size_t>(k);
    if (j < w.n_jobs) {
        work_out_recorded(w, j);
        w.recorded.fetch_add(1, std::memory_order_release);
    } else {
        paint_band(w, static_cast<int>(j - w.n_jobs));
    }
}

// The colours the composer would paint the traces in, as it sets them one
// after another; the canvas ends in the colour it leaves. Then the pens
// and the device's position as painting the calls in turn leaves them.
void paint_in_bands(traces_work &w, const dev_sink &out)
{
    w.colour.resize(w.n_jobs);
    for (size_t k = 0; k < w.n_jobs; ++k) {
        w.colour[k] = out.get_color(out.self);
        w.colours->next();
    }
    w.recorded.store(0);
    workers_run(static_cast<int>(w.n_jobs) + w.bands, band_task, &w);
    const dev_call *last_move = nullptr;
    for (size_t k = 0; k < w.n_jobs; ++k) {
        const trace_job &job = w.jobs[k];
        if (job.drew) {
            w.pen = job.pen;
            w.drew = true;
        }
        if (out.painted_in_rows != nullptr)
            out.painted_in_rows(out.self, job.calls.begin(), job.calls.size, w.colour[k]);
        for (const dev_call &c : job.calls)
            if (c.kind != dev_call::RECT)
                last_move = &c;
    }
    if (last_move != nullptr) {
        const bool segment = last_move->kind == dev_call::SEGMENT;
        out.moveto(out.self, segment ? last_move->x1 : last_move->x0,
                   segment ? last_move->y1 : last_move->y0);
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

void trace_draw_parallel(const dev_sink &out, const plot_file *file, const panel_view &view,
                         const plot_map &m, const trace_area &p, bool with_squares,
                         gr_pen_state &pen, bool &drew, colour_cycle &colours)
{
    static traces_work w; // drawing has a single thread; the lists keep their room
    size_t n = 0;
    for (int k = 0; k < file->sv_count; ++k)
        n += panel_shows(view, k);
    if (w.jobs.size() < n)
        w.jobs.resize(n);
    if (w.room_jobs < w.jobs.size()) {
        // Left uninitialised: a page of it is first touched by the thread
        // that records into it.
        w.room_jobs = w.jobs.size();
        w.room.reset(new dev_call[w.room_jobs * CALLS_ROOM]);
        for (size_t k = 0; k < w.room_jobs; ++k)
            if (w.jobs[k].calls.own.empty())
                w.jobs[k].calls.give_room(w.room.get() + k * CALLS_ROOM, CALLS_ROOM);
    }
    n = 0;
    for (int k = 0; k < file->sv_count; ++k)
        if (panel_shows(view, k))
            w.jobs[n++].trace = &file->traces[k];
    w.n_jobs = n;
    w.state = std::vector<std::atomic<int>>(n);
    w.out = &out;
    w.m = m;
    w.p = p;
    w.with_squares = with_squares;
    w.colours = &colours;
    w.pen = pen;
    w.drew = drew;
    // A sink that paints in row bands has the calls painted so on the
    // threads once every trace is worked out, rather than by one composer.
    const bool in_bands = out.line_in_rows != nullptr && out.fill_rect_in_rows != nullptr;
    w.bands = in_bands && n > 1 ? std::min(workers_count(), BANDS_MAX) : 0;
    if (w.bands > 1) {
        w.height = out.height(out.self);
        paint_in_bands(w, out);
    } else {
        workers_run(static_cast<int>(n) + 1, trace_task, &w);
    }
    pen = w.pen;
    drew = w.drew;
}
