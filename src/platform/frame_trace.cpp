/*
 * Times one frame at a time in a single shared record: an event opens it, drawing stamps it, and
 * presenting prints and closes it. A drawn or presented call that comes before its turn changes
 * nothing.
 */
#include "platform/frame_trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

using clock_type = std::chrono::steady_clock;

struct trace_state {
    bool read = false;
    bool on = false;
    bool pending = false; // an event waits for its frame
    bool drawn = false;   // and its picture is drawn
    std::string what;     // the keys (or start-up) of the pending frame
    clock_type::time_point event, drawn_at;
};

trace_state state;

bool trace_on()
{
    // Looked up once, at the first call; later changes to the variable have no effect.
    if (!state.read) {
        state.read = true;
        const char *v = std::getenv("SVPLOT_TRACE");
        state.on = v != nullptr && std::strcmp(v, "1") == 0;
    }
    return state.on;
}

double ms(clock_type::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

void ftrace_start_up()
{
    if (!trace_on())
        return;
    state.pending = true;
    state.drawn = false;
    state.what = "start-up";
    state.event = clock_type::now();
}

void ftrace_key(int key, int scan)
{
    if (!trace_on())
        return;
    char name[16];
    // Space is outside this range and shows as "byte 32".
    if (key > 32 && key < 127)
        std::snprintf(name, sizeof name, "%c", key);
    else if (key == 0)
        std::snprintf(name, sizeof name, "scan %d", scan);
    else
        std::snprintf(name, sizeof name, "byte %d", key);
    if (!state.pending) {
        state.pending = true;
        state.what = std::string("key ") + name;
        state.event = clock_type::now();
    } else { // several keys before one frame: the frame is timed from the first
        state.what += std::string(" ") + name;
    }
    // A key taken between drawing and presenting withdraws the drawn mark, so the line waits for a
    // newer picture.
    state.drawn = false;
}

void ftrace_drawn()
{
    if (!trace_on() || !state.pending)
        return;
    state.drawn = true;
    // Drawing again before the present moves this stamp forward.
    state.drawn_at = clock_type::now();
}

void ftrace_presented()
{
    if (!trace_on() || !state.pending || !state.drawn)
        return;
    // One clock reading serves both differences: event at 0, drawn at 12, now 15 gives 15 total,
    // draw 12, present 3.
    const clock_type::time_point now = clock_type::now();
    std::fprintf(stderr, "svplot trace: %s: %.3f ms (draw %.3f ms, present %.3f ms)\n",
                 state.what.c_str(), ms(now - state.event), ms(state.drawn_at - state.event),
                 ms(now - state.drawn_at));
    std::fflush(stderr);
    state.pending = false;
    state.drawn = false;
}
