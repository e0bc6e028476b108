// The values of COMPACT2 and COMPACT3 files, after the record pass
// (gnss_records.cpp): each trace's arrays are sized by the lists of the
// records used, and the value lines are stored in pieces of records, in
// parallel on the worker threads for a long file. A piece writes each
// trace's points from the place the records before it can fill at most, so
// pieces never meet; the joining then closes the room that missing values
// left and settles the breaks where two pieces meet. With smoothing the
// values are stored in one piece, point by point.
//
// Most value lines hold only blanks and plain numbers: such a line is found
// out, and its tokens' places taken, 32 bytes at a time, and its numbers
// converted two at a time; other lines go token by token through the
// character loop, which the reference reading uses for every line.
//
// Sections: storing a piece (plain lines, then any line; the tokens are in
// gnss_tokens.h); joining the pieces; smoothing; one reading; entry points.
#include "io/gnss_reader.h"

#include "io/decimal.h"
#include "io/digits_line.h"
#include "io/geometry_table.h"
#include "io/gnss_records.h"
#include "io/gnss_tokens.h"
#include "io/messages.h"
#include "io/plot_reader.h"
#include "io/smoothing.h"
#include "platform/memory.h"
#include "platform/workers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace gnss;

namespace
{

// ---- storing a piece ------------------------------------------------------------

struct piece_mark {
    int32_t trace;
    int32_t point; // within the piece's points of the trace
    char mark;
};
struct piece_loose {
    int32_t trace;
    float x;
    char mark;
};
// A point that begins a segment; `first` when it is the piece's first point
// of its trace, whose break the joining settles.
struct piece_break {
    int32_t trace;
    int32_t point;
    bool first;
};

struct piece {
    size_t r0 = 0, r1 = 0;                    // its records
    std::vector<int64_t> start;               // per trace: where its points begin in x and y
    std::vector<int32_t> count;               // per trace: the points it stored
    std::vector<int32_t> first_rec, last_rec; // per trace: the records of its first and last point
    std::vector<int64_t> final_start;         // per trace: where the joining put its points
    std::vector<float *> xs, ys;              // per trace: x and y from start
    std::vector<piece_mark> marks;
    std::vector<piece_loose> loose;
    std::vector<piece_break> breaks;
    std::vector<std::pair<int32_t, int32_t>> short_lines; // line, tokens found
    int32_t bad_line = 0;                                 // the first bad token's line, 0: none
    std::string bad_text;                                 // and its text
};

void note_bad(piece &pc, int32_t line, const char *tok, const char *end)
{
    if (pc.bad_line != 0)
        return;
    pc.bad_line = line;
    pc.bad_text.assign(tok, std::min<size_t>(static_cast<size_t>(end - tok), 40));
}

struct reading {
    const record_pass *pass;
    plot_file *file;
    int every;
    double gap_s;         // a step above this breaks a trace
    const char *text_end; // the end of the file's text
    std::vector<piece> pieces;
};

// Whether a value at record r continues its trace's segment from the
// trace's previous value at record last: the value is on the record the
// decimation used before, not too long after it.
bool continues(const reading &rd, int64_t last, size_t r)
{
    if (last < 0 || static_cast<int64_t>(r) - rd.every != last)
        return false;
    const std::vector<record> &recs = rd.pass->records;
    return recs[r].t - recs[static_cast<size_t>(last)].t <= rd.gap_s;
}

void take_marks(piece &pc, int32_t trace, int32_t point, const char *tok, const token &t,
                const char *end)
{
    for (const char *m = tok; m < t.lead; ++m)
        pc.marks.push_back({trace, point, *m});
    for (const char *m = end; m > t.tail; --m)
        pc.marks.push_back({trace, point, m[-1]});
}

void take_loose(piece &pc, int32_t trace, float x, const char *tok, const token &t, const char *end)
{
    for (const char *m = tok; m < t.lead; ++m)
        pc.loose.push_back({trace, x, *m});
    for (const char *m = end; m > t.tail; --m)
        if (m[-1] != '*')
            pc.loose.push_back({trace, x, m[-1]});
}

// A record whose value line holds fewer tokens than its list names gives no
// values: what its first tokens stored is taken back. undo[j] holds the
// record of the previous point of the list's j-th SV, or -2 when its token
// was a missing value.
void take_back(piece &pc, const std::vector<int32_t> &list, size_t tokens, const int32_t *undo)
{
    for (size_t j = 0; j < tokens; ++j) {
        const size_t s = static_cast<size_t>(list[j]);
        if (undo[j] == -2)
            continue;
        pc.last_rec[s] = undo[j];
        if (--pc.count[s] == 0)
            pc.first_rec[s] = -1;
    }
}

// What a record's values need while they are stored: its list, time and
// the piece's bookkeeping, in locals the compiler can keep in registers.
struct record_store {
    piece &pc;
    const std::vector<int32_t> &list;
    int32_t rec;    // the record
    int32_t before; // the record the decimation used before it
    bool step_ok;   // and it is not too long before
    float x;
    float *const *xs, *const *ys; // per trace: where the piece's points begin
    int32_t *count, *last;
    int32_t *undo;
};

// Stores the j-th value of the record, a number: its point and its break.
// Undo: the record's values may yet be taken back (see take_back).
template <bool Undo = true>
[[gnu::always_inline]] inline int32_t store_value(record_store &st, size_t j, float value)
{
    const int32_t s = st.list[j];
    if (Undo)
        st.undo[j] = st.last[s];
    const int32_t k = st.count[s]++;
    st.xs[s][k] = st.x;
    st.ys[s][k] = value;
    if (k == 0) {
        st.pc.first_rec[static_cast<size_t>(s)] = st.rec;
        st.pc.breaks.push_back({s, 0, true});
    } else if (!st.step_ok || st.last[s] != st.before) {
        st.pc.breaks.push_back({s, k, false});
    }
    st.last[s] = st.rec;
    return k;
}

// Stores the j-th token [tok, p) of the record read as the character loop
// reads it: a bad value, a missing value or a number with its marks.
template <bool Fast>
void store_token(record_store &st, size_t j, int32_t line, const char *tok, const char *p)
{
    const token t = read_token<Fast>(tok, p);
    if (t.bad) {
        st.undo[j] = -2;
        note_bad(st.pc, line, tok, p);
        return;
    }
    if (t.missing) {
        st.undo[j] = -2;
        take_loose(st.pc, st.list[j], st.x, tok, t, p);
        return;
    }
    const int32_t k = store_value(st, j, t.value);
    if (t.lead != tok || t.tail != p)
        take_marks(st.pc, st.list[j], k, tok, t, p);
}

// A value line that holds too few tokens gives no values: what its first
// tokens stored is taken back, and the line is noted.
void leave_out(record_store &st, const record &rec, size_t tokens, size_t marks_before,
               size_t loose_before, size_t breaks_before)
{
    piece &pc = st.pc;
    take_back(pc, st.list, tokens, st.undo);
    if (pc.bad_line == rec.line)
        pc.bad_line = 0; // the record is left out as a whole
    pc.marks.resize(marks_before);
    pc.loose.resize(loose_before);
    pc.breaks.resize(breaks_before);
    pc.short_lines.emplace_back(rec.line, static_cast<int32_t>(tokens));
}

// The values of a line whose tokens plain_starts found: each is read by
// io_decimal_digits, which ends it at its first blank or at the line's
// end. A token it does not read (a long one, or of another form such as
// "1.2.3") takes the character loop.
void store_plain_line(record_store &st, const record &rec, const int32_t *starts)
{
    const size_t n = st.list.size();
    size_t j = 0;
#if defined(__SSE2__)
    for (; j + 1 < n; j += 2) {
        const char *t0 = rec.values + starts[j], *t1 = rec.values + starts[j + 1];
        unsigned s0 = 0, s1 = 0;
        const unsigned l0 = io_digits_shape(t0, &s0), l1 = io_digits_shape(t1, &s1);
        float v0 = 0.0f, v1 = 0.0f;
        if (l0 == 0 || l1 == 0 || io_digits_pair_gathered(t0, l0, s0, t1, l1, s1, &v0, &v1) != 0)
            break;
        store_value<false>(st, j, v0);
        store_value<false>(st, j + 1, v1);
    }
#endif
    for (; j < n; ++j) {
        const char *tok = rec.values + starts[j];
        float value = 0.0f;
        if (io_decimal_digits(tok, &value) > 0)
            store_value<false>(st, j, value);
        else
            store_token<true>(st, j, rec.line, tok, token_end(tok, rec.values_end));
    }
}

template <bool Fast>
void store_record(reading &rd, piece &pc, size_t r, int32_t *undo, int32_t *starts)
{
    const std::vector<record> &recs = rd.pass->records;
    const record &rec = recs[r];
    const size_t marks_before = pc.marks.size(), loose_before = pc.loose.size(),
                 breaks_before = pc.breaks.size();
    // A point continues its segment when its SV's previous point is on the
    // record the decimation used before, and that record is not too long
    // before this one.
    const int32_t before = static_cast<int32_t>(r) - rd.every;
    record_store st{pc,
                    rd.pass->lists[static_cast<size_t>(rec.list)],
                    static_cast<int32_t>(r),
                    before,
                    before >= 0 && rec.t - recs[static_cast<size_t>(before)].t <= rd.gap_s,
                    static_cast<float>(rec.t),
                    pc.xs.data(),
                    pc.ys.data(),
                    pc.count.data(),
                    pc.last_rec.data(),
                    undo};
    const char *p = rec.values, *end = rec.values_end;
    if (Fast && rd.text_end - end >= IO_READ_PAD) {
        const int wanted = static_cast<int>(st.list.size());
        const int found = plain_starts(p, end, wanted, starts);
        if (found == wanted) {
            store_plain_line(st, rec, starts);
            return;
        }
        if (found >= 0) {
            // Too few tokens: what the character loop stores of them it
            // would take back.
            pc.short_lines.emplace_back(rec.line, found);
            return;
        }
    }
    for (size_t j = 0; j < st.list.size(); ++j) {
        while (p < end && is_blank(*p))
            ++p;
        if (p == end) {
            leave_out(st, rec, j, marks_before, loose_before, breaks_before);
            return;
        }
        const char *tok = p;
        // The fast path: a token that is a plain number, read in one go.
        float value = 0.0f;
        const int n = Fast ? plain_number(tok, end, &value) : 0;
        if (n > 0 && (tok + n == end || is_blank(tok[n]))) {
            p = tok + n;
            store_value(st, j, value);
        } else {
            p = token_end(tok, end);
            store_token<Fast>(st, j, rec.line, tok, p);
        }
    }
}

template <bool Fast> void store_piece(reading &rd, int k)
{
    piece &pc = rd.pieces[static_cast<size_t>(k)];
    size_t longest = 0;
    for (const std::vector<int32_t> &list : rd.pass->lists)
        longest = std::max(longest, list.size());
    std::vector<int32_t> undo(longest), starts(longest);
    const size_t n = static_cast<size_t>(rd.file->sv_count);
    pc.xs.resize(n);
    pc.ys.resize(n);
    for (size_t s = 0; s < n; ++s) {
        pc.xs[s] = rd.file->traces[s].x + pc.start[s];
        pc.ys[s] = rd.file->traces[s].y + pc.start[s];
    }
    for (size_t r = pc.r0; r < pc.r1; ++r)
        if (rd.pass->records[r].used)
            store_record<Fast>(rd, pc, r, undo.data(), starts.data());
}

// ---- joining the pieces ------------------------------------------------------------

// Moves each piece's points of one trace down to follow those of the piece
// before, notes where they went, and takes the ranges of its values.
template <bool Fast> void join_trace(reading &rd, int s)
{
    sv_trace &t = rd.file->traces[s];
    const size_t si = static_cast<size_t>(s);
    int64_t dest = 0;
    for (piece &pc : rd.pieces) {
        pc.final_start[si] = dest;
        const int32_t n = pc.count[si];
        if (n > 0 && pc.start[si] != dest) {
            std::memmove(t.x + dest, t.x + pc.start[si], static_cast<size_t>(n) * sizeof(float));
            std::memmove(t.y + dest, t.y + pc.start[si], static_cast<size_t>(n) * sizeof(float));
        }
        dest += n;
    }
    t.n_points = static_cast<int32_t>(dest);
    // The ranges for the autoscale, taken here where the traces are joined
    // in parallel, so that it need not visit the points again.
    t.x_range = value_range{};
    t.y_range = value_range{};
    if (Fast && t.n_points > 0) {
        // The times of the records ascend from +0 and are finite, and so do
        // the points' x: their range is the first and the last.
        t.x_range = value_range{t.x[t.n_points - 1], t.x[0], true};
    } else {
        io_range_take_all(&t.x_range, t.x, t.n_points);
    }
    io_range_take_all(&t.y_range, t.y, t.n_points);
    t.range_points = t.n_points;
}

// The breaks, marks and loose marks of the pieces, in order, into the
// traces' arrays, sized to what they hold.
void join_lists(reading &rd)
{
    plot_file *file = rd.file;
    const size_t n = static_cast<size_t>(file->sv_count);
    std::vector<int32_t> breaks(n, 0), marks(n, 0), loose(n, 0);
    for (const piece &pc : rd.pieces) {
        for (const piece_break &b : pc.breaks)
            ++breaks[static_cast<size_t>(b.trace)];
        for (const piece_mark &m : pc.marks)
            ++marks[static_cast<size_t>(m.trace)];
        for (const piece_loose &m : pc.loose)
            ++loose[static_cast<size_t>(m.trace)];
    }
    for (size_t s = 0; s < n; ++s) {
        sv_trace &t = file->traces[s];
        t.breaks =
            static_cast<int32_t *>(safe_calloc(breaks[s] + 1, sizeof(int32_t), "trace breaks"));
        t.marks = static_cast<sv_mark *>(safe_calloc(marks[s] + 1, sizeof(sv_mark), "trace flags"));
        t.loose = static_cast<sv_loose_mark *>(
            safe_calloc(loose[s] + 1, sizeof(sv_loose_mark), "trace loose marks"));
    }
    // The record of each trace's last point so far, for the first point of
    // the next piece.
    std::vector<int32_t> last(n, -1);
    for (const piece &pc : rd.pieces) {
        for (const piece_break &b : pc.breaks) {
            const size_t s = static_cast<size_t>(b.trace);
            if (b.first && continues(rd, last[s], static_cast<size_t>(pc.first_rec[s])))
                continue;
            sv_trace &t = file->traces[s];
            t.breaks[t.n_breaks++] = static_cast<int32_t>(pc.final_start[s] + b.point);
        }
        for (const piece_mark &m : pc.marks) {
            sv_trace &t = file->traces[m.trace];
            t.marks[t.n_marks++] = {
                static_cast<int32_t>(pc.final_start[static_cast<size_t>(m.trace)] + m.point),
                m.mark};
        }
        for (const piece_loose &m : pc.loose) {
            sv_trace &t = file->traces[m.trace];
            t.loose[t.n_loose++] = {m.x, m.mark};
        }
        for (size_t s = 0; s < n; ++s)
            if (pc.count[s] > 0)
                last[s] = pc.last_rec[s];
    }
}

// ---- smoothing ---------------------------------------------------------------------

// With smoothing the values of a segment are gathered into points of up to
// smooth values each: the point's x is the time of its first value, its y
// the mean of its values. A break (a record without the SV's value, a long
// step) closes the open point, and the value after it begins the next.
template <bool Fast> void store_smoothed(reading &rd, int smooth)
{
    plot_file *file = rd.file;
    piece &pc = rd.pieces[0];
    const size_t n = static_cast<size_t>(file->sv_count);
    const float recip = static_cast<float>(1.0 / smooth);
    std::vector<int32_t> fill(n, 0), last(n, -1);
    for (size_t r = 0; r < rd.pass->records.size(); ++r) {
        const record &rec = rd.pass->records[r];
        if (!rec.used)
            continue;
        const std::vector<int32_t> &list = rd.pass->lists[static_cast<size_t>(rec.list)];
        // The tokens are counted first, so that a short line stores nothing.
        size_t tokens = 0;
        for (const char *p = rec.values; tokens < list.size(); ++tokens) {
            while (p < rec.values_end && is_blank(*p))
                ++p;
            if (p == rec.values_end)
                break;
            p = token_end(p, rec.values_end);
        }
        if (tokens < list.size()) {
            pc.short_lines.emplace_back(rec.line, static_cast<int32_t>(tokens));
            continue;
        }
        const float x = static_cast<float>(rec.t);
        const char *p = rec.values, *end = rec.values_end;
        for (const int32_t s : list) {
            const size_t si = static_cast<size_t>(s);
            while (is_blank(*p))
                ++p;
            const char *tok = p;
            p = token_end(p, end);
            const token t = read_token<Fast>(tok, p);
            if (t.bad) {
                note_bad(pc, rec.line, tok, p);
                continue;
            }
            if (t.missing) {
                take_loose(pc, s, x, tok, t, p);
                continue;
            }
            sv_trace &tr = file->traces[s];
            const bool on_run = continues(rd, last[si], r);
            if (fill[si] == 0 || !on_run) {
                io_close_group(&tr, fill[si], recip);
                if (!on_run)
                    pc.breaks.push_back({s, tr.n_points, false});
                tr.x[tr.n_points] = x;
                tr.y[tr.n_points] = 0.0f;
                ++tr.n_points;
                fill[si] = 0;
            }
            io_add_value(&tr, tr.n_points - 1, t.value, recip);
            fill[si] = fill[si] + 1 >= smooth ? 0 : fill[si] + 1;
            last[si] = static_cast<int32_t>(r);
            take_marks(pc, s, tr.n_points - 1, tok, t, p);
        }
    }
    for (size_t s = 0; s < n; ++s)
        io_close_group(&file->traces[s], fill[s], recip);
}

// ---- one reading -------------------------------------------------------------------

// The records cut into pieces of about the same bytes of value lines.
void cut_pieces(reading &rd, int wanted)
{
    const std::vector<std::pair<size_t, size_t>> runs = cut_records(*rd.pass, wanted);
    rd.pieces.resize(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        rd.pieces[i].r0 = runs[i].first;
        rd.pieces[i].r1 = runs[i].second;
    }
}

// Each piece's first place per trace: the values that the used records
// before it list (consecutive records of one list are counted as a run);
// the traces' arrays, as long as all the records list.
void size_traces(reading &rd)
{
    const size_t n = static_cast<size_t>(rd.file->sv_count);
    std::vector<int64_t> running(n, 0);
    const std::vector<record> &recs = rd.pass->records;
    for (piece &pc : rd.pieces) {
        pc.start = running;
        pc.count.assign(n, 0);
        pc.first_rec.assign(n, -1);
        pc.last_rec.assign(n, -1);
        pc.final_start.assign(n, 0);
        int32_t list = -1;
        int64_t run = 0;
        const auto flush = [&] {
            if (list >= 0)
                for (const int32_t s : rd.pass->lists[static_cast<size_t>(list)])
                    running[static_cast<size_t>(s)] += run;
        };
        for (size_t r = pc.r0; r < pc.r1; ++r) {
            if (!recs[r].used)
                continue;
            if (recs[r].list != list) {
                flush();
                list = recs[r].list;
                run = 0;
            }
            ++run;
        }
        flush();
    }
    for (size_t s = 0; s < n; ++s) {
        if (running[s] >= std::numeric_limits<int32_t>::max())
            io_out_of_memory("trace x values");
        const int count = static_cast<int>(running[s]) + 1;
        sv_trace &t = rd.file->traces[s];
        t.x = static_cast<float *>(safe_calloc(count, sizeof(float), "trace x values"));
        t.y = static_cast<float *>(safe_calloc(count, sizeof(float), "trace y values"));
    }
}

void set_file_name(plot_file *file, const char *path)
{
    const size_t length = std::strlen(path);
    const size_t kept = std::min<size_t>(length, FILE_NAME_MAX - 1);
    std::memcpy(file->file_name, path, kept);
    file->file_name[kept] = '\0';
    file->path = length > kept ? path : nullptr;
}

void start_file(plot_file *file, const record_pass &pass, const io_header &header, const char *path,
                const read_options &options)
{
    const int n = static_cast<int>(pass.ids.size());
    file->traces = static_cast<sv_trace *>(safe_calloc(n, sizeof(sv_trace), "trace header"));
    file->sv_count = n;
    for (int s = 0; s < n; ++s) {
        sv_trace &t = file->traces[s];
        t = sv_trace{};
        t.id = pass.ids[static_cast<size_t>(s)];
        t.sv_number = t.id.number;
    }
    file->format = header.format;
    file->gps_start_s = pass.gps_start_s;
    file->record_interval_s = pass.interval_s;
    file->smooth_count = options.smooth_n;
    set_file_name(file, path);
}

template <bool Fast> void piece_task(void *arg, int k)
{
    store_piece<Fast>(*static_cast<reading *>(arg), k);
}

template <bool Fast> void join_task(void *arg, int s)
{
    join_trace<Fast>(*static_cast<reading *>(arg), s);
}

// Reads the file with the record walk in walk_pieces pieces and the values
// stored in `pieces`.
template <bool Fast>
int read_gnss(const char *path, const char *text, size_t size, plot_file *file,
              const read_options &options, int walk_pieces, int pieces)
{
    io_header header;
    if (!io_read_gnss_header(path, text, size, &header))
        return -1;
    const int every = std::max(1, options.decimate_n);
    const int smooth = std::max(1, options.smooth_n);
    if (smooth > 1)
        pieces = walk_pieces = 1;
    if (pieces > 1 || walk_pieces > 1) // they start while the records are read
        workers_start(std::min(std::max(pieces, walk_pieces), workers_count()));
    // On one or two processors the record pass leaves a processor idle: it
    // faults in the traces' arrays meanwhile, which take about a byte per
    // byte of text (a point's x and y for a value of eight or more
    // characters), fewer with decimation. The storing stops it.
    const bool prefault = Fast && workers_count() <= 2;
    if (prefault)
        memory_prefault_ahead(size / static_cast<size_t>(every));
    record_pass pass;
    const bool read = read_records(path, text, size, header, every, Fast ? walk_pieces : 1, &pass);
    if (prefault)
        memory_prefault_stop();
    if (!read)
        return -1;
    start_file(file, pass, header, path, options);
    // The messages count what --systems keeps: the others go after reading.
    int kept = 0;
    for (int s = 0; s < file->sv_count; ++s)
        kept += io_system_kept(file->traces[s], options.systems) ? 1 : 0;
    io_say("%d SV's found\n", kept);
    reading rd{&pass,
               file,
               every,
               pass.interval_s > 0.0 ? 1.5 * pass.interval_s * every
                                     : std::numeric_limits<double>::infinity(),
               text + size,
               {}};
    cut_pieces(rd, pieces);
    size_traces(rd);
    if (smooth > 1) {
        store_smoothed<Fast>(rd, smooth);
    } else {
        if (rd.pieces.size() > 1)
            workers_run(static_cast<int>(rd.pieces.size()), piece_task<Fast>, &rd);
        else
            store_piece<Fast>(rd, 0);
        if (rd.pieces.size() > 1) {
            workers_run(file->sv_count, join_task<Fast>, &rd);
        } else {
            for (int s = 0; s < file->sv_count; ++s)
                join_trace<Fast>(rd, s);
        }
    }
    join_lists(rd);
    long long points = 0, marks = 0;
    for (const piece &pc : rd.pieces)
        for (const auto &[line, found] : pc.short_lines)
            io_warn("%s:%d: the value line has %d values, fewer than its record names SVs; the "
                    "record is left out\n",
                    path, line, found);
    for (const piece &pc : rd.pieces)
        if (pc.bad_line != 0) {
            io_warn("%s:%d: the value %s is no finite number; such values are left out\n", path,
                    pc.bad_line, pc.bad_text.c_str());
            break;
        }
    for (int s = 0; s < file->sv_count; ++s) {
        if (!io_system_kept(file->traces[s], options.systems))
            continue;
        points += file->traces[s].n_points;
        marks += file->traces[s].n_marks;
    }
    io_say("%lld points and %lld flags\n", points, marks);
    io_say("Finished reading data\n");
    return 1;
}

} // namespace

// ---- entry points ----------------------------------------------------------------

int io_read_gnss(const char *path, const char *text, size_t size, plot_file *file,
                 const read_options &options)
{
    if (options.values != nullptr && options.smooth_n <= 1 && options.decimate_n <= 1 &&
        options.systems == nullptr)
        return io_read_gnss_values(path, text, size, file, options);
    return read_gnss<true>(path, text, size, file, options, pieces_for(size),
                           store_pieces_for(size));
}

int io_read_gnss_reference(const char *path, const char *text, size_t size, plot_file *file,
                           const read_options &options)
{
    return read_gnss<false>(path, text, size, file, options, 1, 1);
}

int io_read_gnss_pieces(const char *path, const char *text, size_t size, plot_file *file,
                        const read_options &options, int pieces)
{
    return read_gnss<true>(path, text, size, file, options, std::max(1, pieces),
                           std::max(1, pieces));
}
