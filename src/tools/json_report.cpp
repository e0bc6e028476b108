// svplot-inspect: takes the options and files of svplot, loads the files as
// svplot does and prints what was loaded as one JSON document on standard
// output. The loading messages go to standard error.
//
// Sections:
//   the output buffer       numbers, strings and their escapes
//   the document's objects  axes, the time base and x ticks, a file's head, a
//                           trace's parts, the numbers of --stats (one
//                           function per object)
//   the document as a walk  places in the document, one step at a time
//   streaming               the walk cut into ranges, formatted on the worker
//                           threads into a ring and written in order meanwhile
//   main                    the help text, and a document not written whole
#include "app/load.h"
#include "app/options.h"
#include "app/options_file.h"
#include "app/placement.h"
#include "app/run.h"
#include "app/settings.h"
#include "app/stats_table.h"
#include "io/gps_time.h"
#include "io/plot_data.h"
#include "platform/input_file.h"
#include "platform/workers.h"
#include "platform/write_all.h"
#include "scale/stats.h"
#include "scale/time_ticks.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// ---- The output buffer ----------------------------------------------------

// A part of the document is made in a buffer that grows as needed and is
// used again for the next part; numbers are converted in place. Buffers that
// threads fill side by side keep to cache lines of their own.
struct alignas(64) json_out {
    std::string text;
    size_t used = 0;

    void clear()
    {
        used = 0;
    }

    char *room(size_t n)
    {
        if (used + n > text.size())
            text.resize(std::max(text.size() * 2, used + n + 4096));
        return text.data() + used;
    }

    template <size_t N> void raw(const char (&s)[N])
    {
        std::memcpy(room(N - 1), s, N - 1);
        used += N - 1;
    }

    void byte(char c)
    {
        *room(1) = c;
        ++used;
    }

    void bytes(const char *s, size_t n)
    {
        std::memcpy(room(n), s, n);
        used += n;
    }

    void integer(long long v)
    {
        char *at = room(24);
        used += static_cast<size_t>(std::to_chars(at, at + 24, v).ptr - at);
    }

    // The shortest text that reads back as the same float; null when the
    // value is no finite number.
    void number(float v)
    {
        if (!std::isfinite(v)) {
            raw("null");
            return;
        }
        // Whole numbers (epochs) print as the integer, which is the same text
        // when it ends in a digit other than 0 or has fewer than five digits.
        if (v >= -16777216.0f && v <= 16777216.0f) {
            const long n = static_cast<long>(v);
            if (static_cast<float>(n) == v && !(n == 0 && std::signbit(v)) &&
                (n % 10 != 0 || (n > -10000 && n < 10000))) {
                integer(n);
                return;
            }
        }
        char *at = room(32);
        used += static_cast<size_t>(std::to_chars(at, at + 32, v).ptr - at);
    }

    // A double as the shortest text that reads back as it; null when it is
    // no finite number.
    void real(double v)
    {
        if (!std::isfinite(v)) {
            raw("null");
            return;
        }
        char *at = room(32);
        used += static_cast<size_t>(std::to_chars(at, at + 32, v).ptr - at);
    }

    void string(const char *s, size_t n);
    void string(const char *s)
    {
        string(s, std::strlen(s));
    }
};

// Length of the valid UTF-8 sequence that starts at s[0], 0 when there is none.
size_t utf8_length(const unsigned char *s, size_t n)
{
    const unsigned char c = s[0];
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF; // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (n < len || s[1] < lo || s[1] > hi)
        return 0;
    for (size_t i = 2; i < len; ++i)
        if (s[i] < 0x80 || s[i] > 0xBF)
            return 0;
    return len;
}

void json_out::string(const char *s, size_t n)
{
    static const char hex[] = "0123456789abcdef";
    const auto *u = reinterpret_cast<const unsigned char *>(s);
    byte('"');
    for (size_t i = 0; i < n;) {
        const unsigned char c = u[i];
        if (c == '"' || c == '\\') {
            byte('\\');
            byte(static_cast<char>(c));
            ++i;
        } else if (c >= 0x20 && c < 0x80) {
            byte(static_cast<char>(c));
            ++i;
        } else if (c >= 0x80) {
            const size_t len = utf8_length(u + i, n - i);
            if (len > 0) {
                bytes(s + i, len);
                i += len;
                continue;
            }
            // A byte outside valid UTF-8 stands for itself.
            raw("\\u00");
            byte(hex[c >> 4]);
            byte(hex[c & 15]);
            ++i;
        } else {
            switch (c) {
            case '\n':
                raw("\\n");
                break;
            case '\r':
                raw("\\r");
                break;
            case '\t':
                raw("\\t");
                break;
            case '\b':
                raw("\\b");
                break;
            case '\f':
                raw("\\f");
                break;
            default:
                raw("\\u00");
                byte(hex[c >> 4]);
                byte(hex[c & 15]);
            }
            ++i;
        }
    }
    byte('"');
}

// ---- The document's objects ----------------------------------------------

void write_axis(json_out *j, const axis_units &a)
{
    j->raw("{\"title\": ");
    j->string(a.title, strnlen(a.title, sizeof a.title));
    j->raw(", \"base_unit\": ");
    j->integer(a.base_unit);
    j->raw(", \"display_unit\": ");
    j->integer(a.display_unit);
    j->raw(", \"units\": [");
    const int entries = sizeof a.units / sizeof a.units[0];
    for (int i = 0; i < entries; ++i) {
        const unit_entry &u = a.units[i];
        const size_t len = strnlen(u.name, sizeof u.name);
        if (len == 4 && std::memcmp(u.name, "last", 4) == 0)
            break;
        if (i > 0)
            j->raw(", ");
        j->raw("{\"name\": ");
        j->string(u.name, len);
        j->raw(", \"factor\": ");
        j->number(u.factor);
        j->raw("}");
    }
    j->raw("], \"minor_start\": ");
    j->number(a.minor_start);
    j->raw(", \"minor_end\": ");
    j->number(a.minor_end);
    j->raw(", \"minor_step\": ");
    j->number(a.minor_step);
    j->raw(", \"major_start\": ");
    j->number(a.major_start);
    j->raw(", \"major_end\": ");
    j->number(a.major_end);
    j->raw(", \"major_step\": ");
    j->number(a.major_step);
    j->raw(", \"label_format\": ");
    j->string(a.label_format, strnlen(a.label_format, sizeof a.label_format));
    j->raw("}");
}

// With the view options: the time base of a file and the x ticks as they are
// drawn (null without a time axis).
void write_time(json_out *j, const plot_file &f, const panel_view &v)
{
    const time_base base = plt_time_base(&f);
    if (!time_base_on(base)) {
        j->raw(", \"time\": null, \"x_ticks\": null");
        return;
    }
    if (plot_file_gps(&f)) {
        // The file's own clock: the day and time of its first record, and
        // the interval of its records.
        char date[11];
        gps_date_text(f.gps_start_s, date);
        j->raw(", \"time\": {\"scale\": \"GPS\", \"date\": ");
        j->string(date);
        j->raw(", \"start_s\": ");
        j->number(static_cast<float>(f.gps_start_s - gps_midnight(f.gps_start_s)));
        j->raw(", \"interval_s\": ");
        j->number(static_cast<float>(f.record_interval_s));
    } else {
        j->raw(", \"time\": {\"start_s\": ");
        j->number(static_cast<float>(base.start_s));
        j->raw(", \"interval_s\": ");
        j->number(static_cast<float>(base.interval_s));
        // The first record's epoch, which x values count from: the first
        // point may come later, on a file whose first records list no SV.
        j->raw(", \"first_epoch\": ");
        j->number(f.first_epoch);
    }
    const time_ticks ticks = time_axis_ticks(v.data_box.x_low, v.data_box.x_high, base);
    j->raw("}, \"x_ticks\": {\"title\": ");
    j->string(time_axis_title(ticks, base).c_str());
    j->raw(", \"major_s\": ");
    j->number(static_cast<float>(ticks.major_s));
    j->raw(", \"minor_s\": ");
    j->number(static_cast<float>(ticks.minor_s));
    j->raw(", \"ticks\": [");
    for (size_t k = 0; k < ticks.ticks.size(); ++k) {
        const time_tick &t = ticks.ticks[k];
        if (k > 0)
            j->raw(", ");
        j->raw("{\"epoch\": ");
        j->number(static_cast<float>(t.epoch));
        j->raw(", \"label\": ");
        if (t.labelled)
            j->string(t.label.c_str());
        else
            j->raw("null");
        j->raw("}");
    }
    j->raw("]}");
}

// Whether the whole text is valid UTF-8.
bool valid_utf8(const char *s, size_t n)
{
    const auto *u = reinterpret_cast<const unsigned char *>(s);
    for (size_t i = 0; i < n;) {
        if (u[i] < 0x80) {
            ++i;
            continue;
        }
        const size_t len = utf8_length(u + i, n - i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

// A file's fields up to its traces, and the opening of the traces' array: its
// loaded facts from f, what its panel shows from v. A new field of a file
// goes here, one of a trace in write_trace_head; the walk below needs no
// change for either.
void write_file_head(json_out *j, const plot_file &f, const panel_view &v, bool view)
{
    const char *name = plot_file_path(&f);
    const size_t name_len = std::strlen(name);
    j->raw("{\"file_name\": ");
    j->string(name, name_len);
    if (!valid_utf8(name, name_len)) {
        // The text above shows a byte outside UTF-8 as the character of that
        // number, which another name may also give: the bytes themselves, in
        // hex, let a script open the file.
        static const char hex[] = "0123456789abcdef";
        j->raw(", \"file_name_bytes\": \"");
        for (size_t i = 0; i < name_len; ++i) {
            const unsigned char c = static_cast<unsigned char>(name[i]);
            j->byte(hex[c >> 4]);
            j->byte(hex[c & 15]);
        }
        j->byte('"');
    }
    j->raw(", \"sv_count\": ");
    j->integer(f.sv_count);
    j->raw(", \"smooth_count\": ");
    j->integer(f.smooth_count);
    j->raw(", \"cur_sv\": ");
    j->integer(v.p_returns_to);
    j->raw(", \"data_box\": {\"x_high\": ");
    j->number(v.data_box.x_high);
    j->raw(", \"x_low\": ");
    j->number(v.data_box.x_low);
    j->raw(", \"y_high\": ");
    j->number(v.data_box.y_high);
    j->raw(", \"y_low\": ");
    j->number(v.data_box.y_low);
    j->raw("}, \"x_axis\": ");
    write_axis(j, v.x_axis);
    j->raw(", \"y_axis\": ");
    write_axis(j, v.y_axis);
    // A COMPACT2 or COMPACT3 file has its format, its own time and names,
    // and its traces' breaks, whatever the options.
    if (plot_file_gps(&f)) {
        j->raw(", \"format\": ");
        j->string(io_format_name(f.format));
    }
    if (view)
        write_time(j, f, v);
    j->raw(", \"traces\": [");
}

// With --stats: the trace's numbers (the moments null when it has no value).
void write_stats(json_out *j, const series_stats &s)
{
    j->raw(", \"stats\": {\"points\": ");
    j->integer(s.points);
    j->raw(", \"segments\": ");
    j->integer(s.segments);
    j->raw(", \"marks\": ");
    j->integer(s.marks);
    const double none = s.values > 0 ? 0.0 : NAN;
    j->raw(", \"mean\": ");
    j->real(s.mean + none);
    j->raw(", \"sd\": ");
    j->real(s.sd + none);
    j->raw(", \"rms\": ");
    j->real(s.rms + none);
    j->raw(", \"min\": ");
    j->real(s.min + none);
    j->raw(", \"max\": ");
    j->real(s.max + none);
    j->raw("}");
}

// With --stats and --elevation: the count and RMS of every 5-degree band.
void write_bands(json_out *j, const std::vector<elevation_band> &bands)
{
    j->raw(", \"elevation_bands\": [");
    for (size_t k = 0; k < bands.size(); ++k) {
        if (k > 0)
            j->raw(", ");
        j->raw("{\"low\": ");
        j->integer(static_cast<long long>(k) * 5);
        j->raw(", \"high\": ");
        j->integer(static_cast<long long>(k) * 5 + 5);
        j->raw(", \"count\": ");
        j->integer(bands[k].count);
        j->raw(", \"rms\": ");
        j->real(plt_band_rms(bands[k]));
        j->raw("}");
    }
    j->raw("]");
}

// A trace is written in parts, each an array that may be long and is cut
// where the streaming cuts it: its x values, its y values, its marks and,
// with the view options, its segment starts.
enum trace_part { PART_X, PART_Y, PART_MARKS, PART_BREAKS };

// The trace's fields before its x values: with named, its name (the
// identity's, or its label's) after its number.
// on: whether the panel's view shows the trace.
void write_trace_head(json_out *j, const sv_trace &t, int32_t on, bool named)
{
    j->raw("{\"sv_number\": ");
    j->integer(t.sv_number);
    if (named) {
        char name[SV_NAME_MAX];
        j->raw(", \"name\": ");
        j->string(name, static_cast<size_t>(io_trace_name(t, name)));
    }
    j->raw(", \"on\": ");
    j->integer(on);
    j->raw(", \"n_points\": ");
    j->integer(t.n_points);
}

// With the view options: the trace's label (null when it has none), then
// the points that begin a segment (null when read without gaps).
void write_trace_view_head(json_out *j, const sv_trace &t)
{
    j->raw(", \"label\": ");
    if (t.label[0] != '\0')
        j->string(t.label, strnlen(t.label, sizeof t.label));
    else
        j->raw("null");
    j->raw(", \"breaks\": ");
    if (t.breaks == nullptr)
        j->raw("null");
    else
        j->raw("[");
}

int part_count(const sv_trace &t, int part, bool view)
{
    switch (part) {
    case PART_X:
    case PART_Y:
        return t.n_points;
    case PART_MARKS:
        // With the view options the marks of missing values that no point
        // took follow the others, each with its epoch.
        return t.n_marks + (view ? t.n_loose : 0);
    default:
        return t.breaks == nullptr ? 0 : t.n_breaks;
    }
}

void write_part_open(json_out *j, const sv_trace &t, int32_t on, int part, bool named)
{
    switch (part) {
    case PART_X:
        write_trace_head(j, t, on, named);
        j->raw(", \"x\": [");
        break;
    case PART_Y:
        j->raw(", \"y\": [");
        break;
    case PART_MARKS:
        j->raw(", \"marks\": [");
        break;
    default:
        write_trace_view_head(j, t);
    }
}

// The end of a part; true when it was the trace's last.
bool write_part_close(json_out *j, const sv_trace &t, int part, bool view)
{
    if (part != PART_BREAKS || t.breaks != nullptr)
        j->raw("]");
    return part == PART_BREAKS || (part == PART_MARKS && !view);
}

// The elements [begin, end) of a part, each after a comma but the first.
void write_part_elements(json_out *j, const sv_trace &t, int part, int begin, int end)
{
    for (int k = begin; k < end; ++k) {
        if (k > 0)
            j->raw(", ");
        if (part == PART_X) {
            j->number(t.x[k]);
        } else if (part == PART_Y) {
            j->number(t.y[k]);
        } else if (part == PART_BREAKS) {
            j->integer(t.breaks[k]);
        } else if (k < t.n_marks) {
            j->raw("{\"point_index\": ");
            j->integer(t.marks[k].point_index);
            j->raw(", \"mark_char\": ");
            j->string(&t.marks[k].mark_char, 1);
            j->raw("}");
        } else {
            const sv_loose_mark &m = t.loose[k - t.n_marks];
            j->raw("{\"point_index\": null, \"epoch\": ");
            j->number(m.epoch);
            j->raw(", \"mark_char\": ");
            j->string(&m.mark_char, 1);
            j->raw("}");
        }
    }
}

// ---- The document as a walk -------------------------------------------------

// What the document holds: the loaded files, whether the view options'
// fields are written (a COMPACT2 or COMPACT3 file has them whatever the
// options), and with --stats each file's step between two points of a pass
// and its elevation bands (none where a file has none).
struct document {
    plot_list list = nullptr;
    panel_views views; // views[k] of list[k]
    int files = 0;
    bool view = false;
    bool stats = false;
    std::vector<double> steps;
    std::vector<std::vector<elevation_band>> bands;

    bool view_of(int file) const
    {
        return view || plot_file_gps(list[file]);
    }
    int parts(int file) const
    {
        return view_of(file) ? 4 : 3;
    }
};

// A place in the walk over the document: its opening (file -1), a file's
// head (trace -1), a step of a trace's part (element -1 its opening, 0 to
// count - 1 its elements, count its closing), a file's end (trace
// sv_count), the document's end (file = files) and past it (files + 1).
struct doc_place {
    int file = -1;
    int trace = 0;
    int part = 0;
    int element = 0;

    bool operator==(const doc_place &) const = default;
};

bool in_trace(const document &d, const doc_place &p)
{
    return p.file >= 0 && p.file < d.files && p.trace >= 0 && p.trace < d.list[p.file]->sv_count;
}

const sv_trace &trace_at(const document &d, const doc_place &p)
{
    return d.list[p.file]->traces[p.trace];
}

// The place of the step after p.
doc_place next_place(const document &d, doc_place p)
{
    if (p.file < 0 || (p.file < d.files && p.trace == d.list[p.file]->sv_count))
        return {p.file + 1, -1, 0, -1}; // a file's head, or the document's end
    if (p.file >= d.files)
        return {d.files + 1, 0, 0, 0};
    if (p.trace >= 0 && p.element < part_count(trace_at(d, p), p.part, d.view_of(p.file)))
        return {p.file, p.trace, p.part, p.element + 1};
    if (p.trace >= 0 && p.part + 1 < d.parts(p.file))
        return {p.file, p.trace, p.part + 1, -1};
    return {p.file, p.trace + 1, 0, -1}; // the next trace, or the file's end
}

// The place some steps after p, or past the end. An element is a step, a
// mark three (its text is about three numbers long), so that ranges of
// equal steps make buffers of about equal size.
doc_place advance_place(const document &d, doc_place p, int steps)
{
    while (steps > 0 && p.file <= d.files) {
        const int count =
            in_trace(d, p) ? part_count(trace_at(d, p), p.part, d.view_of(p.file)) : 0;
        if (in_trace(d, p) && p.element >= 0 && p.element < count) {
            const int weight = p.part == PART_MARKS ? 3 : 1;
            const int take = std::min((steps + weight - 1) / weight, count - p.element);
            p.element += take;
            steps -= take * weight;
        } else {
            p = next_place(d, p);
            --steps;
        }
    }
    return p;
}

// One step that is not an element of a trace's part.
void write_step(json_out *j, const document &d, const doc_place &p)
{
    if (p.file < 0) {
        j->raw("{\"files\": [");
    } else if (p.file == d.files) {
        j->raw("]}\n");
    } else if (p.trace < 0) {
        if (p.file > 0)
            j->raw(", ");
        write_file_head(j, *d.list[p.file], d.views[static_cast<size_t>(p.file)],
                        d.view_of(p.file));
    } else if (p.trace == d.list[p.file]->sv_count) {
        j->raw("]");
        const size_t f = static_cast<size_t>(p.file);
        if (f < d.bands.size())
            write_bands(j, d.bands[f]);
        j->raw("}");
    } else if (p.element < 0) {
        if (p.trace > 0 && p.part == 0)
            j->raw(", ");
        const panel_view &v = d.views[static_cast<size_t>(p.file)];
        write_part_open(j, trace_at(d, p), v.on[static_cast<size_t>(p.trace)], p.part,
                        plot_file_gps(d.list[p.file]));
    } else if (write_part_close(j, trace_at(d, p), p.part, d.view_of(p.file))) {
        if (d.stats)
            write_stats(j, plt_trace_stats(trace_at(d, p), d.steps[static_cast<size_t>(p.file)]));
        j->raw("}"); // the trace's last part
    }
}

// The text of the steps from `from` up to `to`, which lies after it.
void write_range(json_out *j, const document &d, doc_place from, const doc_place &to)
{
    while (!(from == to)) {
        const int count =
            in_trace(d, from) ? part_count(trace_at(d, from), from.part, d.view_of(from.file)) : 0;
        if (in_trace(d, from) && from.element >= 0 && from.element < count) {
            const bool same_part = to.file == from.file && to.trace == from.trace &&
                                   to.part == from.part && to.element >= 0;
            const int end = same_part ? std::min(to.element, count) : count;
            write_part_elements(j, trace_at(d, from), from.part, from.element, end);
            from.element = end;
        } else {
            write_step(j, d, from);
            from = next_place(d, from);
        }
    }
}

// ---- Streaming --------------------------------------------------------------

// Steps in one range of the walk: a few hundred KiB of text at most, so that
// the buffers in hand stay small whatever the size of the files.
constexpr int RANGE_STEPS = 16384;

// The ranges are formatted on the worker threads, each into a buffer of a
// ring, and written in their order while later ones are made. Every thread
// runs the same loop: it writes the next range when that is ready and no
// other thread is writing, else formats the next range while the ring has
// room, else waits. So one thread alone does it all in turn, and a thread
// held up elsewhere holds up no other until the ring is full.
struct stream {
    const document *doc = nullptr;
    std::vector<doc_place> bounds; // range k runs from bounds[k] to bounds[k + 1]
    std::vector<json_out> ring;    // range k in ring[k % ring.size()]
    int fd = -1;

    std::mutex lock; // guards what follows
    std::condition_variable changed;
    std::vector<char> ready; // per buffer of the ring: its range is formatted
    size_t next_format = 0;  // the next range to format
    size_t next_write = 0;   // the next range to write
    bool writing = false;    // a thread is writing
    bool failed = false;     // a write failed; errno_at_fault says why
    int errno_at_fault = 0;

    size_t ranges() const
    {
        return bounds.size() - 1;
    }
};

void stream_task(void *arg, int)
{
    auto *s = static_cast<stream *>(arg);
    const size_t slots = s->ring.size();
    std::unique_lock<std::mutex> hold(s->lock);
    while (!s->failed && s->next_write < s->ranges()) {
        const size_t w = s->next_write, f = s->next_format;
        if (!s->writing && s->ready[w % slots]) {
            s->writing = true;
            hold.unlock();
            const json_out &out = s->ring[w % slots];
            const bool ok = write_all(s->fd, out.text.data(), out.used);
            const int err = errno;
            hold.lock();
            s->ready[w % slots] = 0;
            s->next_write = w + 1;
            s->writing = false;
            if (!ok) {
                s->failed = true;
                s->errno_at_fault = err;
            }
        } else if (f < s->ranges() && f < w + slots) {
            s->next_format = f + 1;
            hold.unlock();
            json_out &out = s->ring[f % slots];
            out.clear();
            write_range(&out, *s->doc, s->bounds[f], s->bounds[f + 1]);
            hold.lock();
            s->ready[f % slots] = 1;
        } else {
            s->changed.wait(hold);
            continue;
        }
        s->changed.notify_all();
    }
}

// Writes the whole document to fd; false, with errno set, when not all of
// it was written.
bool stream_document(const document &d, int fd)
{
    const int threads = workers_count();
    if (threads > 1)
        workers_start(threads);
    stream s;
    s.doc = &d;
    s.fd = fd;
    const doc_place end{d.files + 1, 0, 0, 0};
    s.bounds.assign(1, doc_place{});
    while (!(s.bounds.back() == end))
        s.bounds.push_back(advance_place(d, s.bounds.back(), RANGE_STEPS));
    // Two buffers a thread: one being written or waiting, one being made.
    s.ring.resize(static_cast<size_t>(threads) * 2);
    s.ready.assign(s.ring.size(), 0);
    workers_run(threads, stream_task, &s);
    errno = s.errno_at_fault;
    return !s.failed;
}

// ---- Main -------------------------------------------------------------------

const char INSPECT_USAGE_TEXT[] =
    "Usage: svplot-inspect [options] file...\n"
    "       svplot-inspect --help | --version\n"
    "\n"
    "Loads the files as svplot does, with the same options (see svplot --help and\n"
    "the options file there), and prints what was loaded as one JSON document on\n"
    "standard output. The loading messages, this text and --version go to\n"
    "standard error, so that standard output holds JSON only.\n"
    "\n"
    "The document: {\"files\": [...]}, one object per file loaded, in order:\n"
    "  file_name, file_name_bytes   the name as given (hex bytes when not UTF-8)\n"
    "  sv_count, smooth_count, cur_sv\n"
    "  data_box                     x_low, x_high (epochs), y_low, y_high (values)\n"
    "  x_axis, y_axis               title, units, tick starts, ends and steps\n"
    "  traces                       one per SV: sv_number, on, n_points, x (epochs),\n"
    "                               y (values), marks (point_index, mark_char)\n"
    "With --interval, --start, --gaps, --labels or --legend, also:\n"
    "  time                         start_s, interval_s, first_epoch (or null): an x\n"
    "                               is at start_s + (x - first_epoch) * interval_s\n"
    "  x_ticks                      the time ticks as drawn (or null)\n"
    "  traces: label, breaks        the SV line's label; points that begin a segment\n"
    "  marks: epoch                 a missing value's mark that no point took\n"
    "A COMPACT2 or COMPACT3 file always has these, and also:\n"
    "  format                       \"COMPACT2\" or \"COMPACT3\"\n"
    "  time                         scale \"GPS\", date, start_s, interval_s; x is in\n"
    "                               seconds since the file's first record\n"
    "  traces: name                 the SV's name (G05)\n"
    "With --stats:\n"
    "  traces: stats                points, segments, marks, mean, sd, rms, min, max\n"
    "  elevation_bands              with --elevation: count and rms per 5 degrees\n"
    "\n"
    "Every key, its type and meaning: docs/json.md (installed in\n"
    "/usr/share/doc/svplot).\n"
    "\n"
    "Exit statuses:\n"
    "  0    normal end\n"
    "  2    the document could not be written whole\n"
    "  255  no file could be loaded, or memory ran out\n";

void inspect_print_usage(std::FILE *out)
{
    std::fputs(INSPECT_USAGE_TEXT, out);
}

} // namespace

int main(int argc, char **argv)
{
    // The real standard output keeps the JSON; what svplot prints while
    // loading goes to standard error, line by line as it comes.
    app_guard_process();
    const int json_fd = ::dup(1);
    ::dup2(2, 1);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    plot_list list = nullptr;
    plot_list_new(&list);
    run_arguments args;
    app_run_arguments(argc, argv, &args);
    run_flags flags{};
    app_settings settings;
    app_option_pass(args.argc, args.argv.data(), &flags, &settings, inspect_print_usage);
    const long long input_limit = platform_input_limit();
    document d;
    app_load_files(args.argc, args.argv.data(), &list, &d.views, flags.view, settings, input_limit);
    d.list = list;
    d.view = flags.view.any;
    d.stats = flags.geometry.stats;
    for (; list[d.files] != nullptr; ++d.files) {
        if (flags.all)
            d.views[static_cast<size_t>(d.files)].on.assign(
                static_cast<size_t>(list[d.files]->sv_count), 1);
        d.steps.push_back(app_pass_step(*list[d.files], settings[smooth_n], settings[decimate_n]));
    }
    // --stats with --elevation: the bands of the points placed against it
    // (the traces stay as loaded).
    placement_store store;
    if (flags.geometry.stats && flags.geometry.elevation != nullptr) {
        geometry_options g;
        g.elevation = flags.geometry.elevation;
        geometry_files files;
        app_start_geometry(g, flags.view, input_limit, &files);
        placement_plan plan;
        if (app_prepare_placement(list, &files, &store, &plan) != placement_kind::none) {
            for (size_t f = 0; f < plan.traces.size(); ++f) {
                plot_file placed = *list[f];
                placed.traces = plan.traces[f].data();
                placed.sv_count = static_cast<int32_t>(plan.traces[f].size());
                d.bands.push_back(plt_elevation_bands(placed));
            }
        }
    }
    std::fflush(stdout);
    // A document cut short must not pass for a whole one.
    if (!stream_document(d, json_fd) || ::close(json_fd) != 0) {
        std::fprintf(stderr, "svplot-inspect: could not write the JSON document: %s\n",
                     std::strerror(errno));
        return STDOUT_FAILED;
    }
    return 0;
}
