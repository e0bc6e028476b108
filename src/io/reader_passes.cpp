// The two passes over the records of a COMPACT file: the counting pass sizes
// every trace (and notes where the pieces of the storing pass begin), the
// storing pass fills the traces, both under the same decimation and
// smoothing rules.
//
// Sections: working arrays; counting and storing one value line; the slots
// of a list (storing without smoothing); counting a value line and a run;
// the counting pass; the storing pass.
#include "io/reader_state.h"

#include "io/compact_reader.h"
#include "io/digits_line.h"
#include "io/gaps.h"
#include "io/messages.h"
#include "io/repeat_records.h"
#include "io/smoothing.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace compact
{

// ---- working arrays --------------------------------------------------------

void alloc_work(work_arrays *w, int n)
{
    const char *tag = "io_rdfl temp";
    w->rec_index = static_cast<int *>(safe_calloc(n, sizeof(int), tag));
    w->used_count = static_cast<int *>(safe_calloc(n, sizeof(int), tag));
    w->alloc_count = static_cast<int *>(safe_calloc(n, sizeof(int), tag));
    w->mark_count = static_cast<int *>(safe_calloc(n, sizeof(int), tag));
    w->mark_stored = static_cast<int *>(safe_calloc(n, sizeof(int), tag));
    w->star_warn = static_cast<int *>(safe_calloc(n, sizeof(int), tag));
    w->group_fill = static_cast<int *>(safe_calloc(n, sizeof(int), tag));
    w->last_epoch = static_cast<float *>(safe_calloc(n, sizeof(float), tag));
}

void alloc_gap_work(work_arrays *w, int n)
{
    const char *tag = "io_rdfl temp";
    w->missing = static_cast<int *>(safe_calloc(n, sizeof(int), tag));
    w->star_marks = static_cast<int *>(safe_calloc(n, sizeof(int), tag));
}

void free_work(work_arrays *w)
{
    safe_free(w->rec_index);
    safe_free(w->used_count);
    safe_free(w->alloc_count);
    safe_free(w->mark_count);
    safe_free(w->mark_stored);
    safe_free(w->star_warn);
    safe_free(w->group_fill);
    safe_free(w->last_epoch);
    safe_free(w->missing);
    safe_free(w->star_marks);
}

namespace
{

// ---- counting and storing one value line -----------------------------------

// The marks the storing pass takes from a token: its leading and trailing
// characters outside the number part (all of them when it has none).
int stored_marks(const char *token, int length)
{
    int i = 0;
    while (i < length && !is_number_char(token[i]))
        ++i;
    int j = length - 1;
    while (j >= i && !is_number_char(token[j]))
        --j;
    return i + (length - 1 - j);
}

void add_mark(sv_trace *trace, int capacity, int point, char c)
{
    if (trace->n_marks >= capacity)
        return;
    trace->marks[trace->n_marks].point_index = point;
    trace->marks[trace->n_marks].mark_char = c;
    ++trace->n_marks;
}

// Storing pass over one token with marks: leading marks left to right, then
// trailing marks right to left, then the number part's value.
template <bool Fast>
float take_token(const char *token, int length, sv_trace *trace, int mark_capacity, int point)
{
    int i = 0;
    while (i < length && !is_number_char(token[i]))
        add_mark(trace, mark_capacity, point, token[i++]);
    int j = length - 1;
    while (j >= i && !is_number_char(token[j]))
        add_mark(trace, mark_capacity, point, token[j--]);
    if (j < i)
        return 0.0f; // no number part
    float value = 0.0f;
    if (!Fast || io_decimal_fast(token + i, token + j + 1, &value) == 0)
        value = io_decimal_value(token + i, j - i + 1);
    return value;
}

// The smoothing step of a value of SV trace s at epoch; with gaps, a value
// that begins a point also tells whether the point begins a segment.
[[gnu::always_inline]] inline int store_step(sv_trace *trace, int s, work_arrays *w, int smooth,
                                             float recip, float epoch, float *weight)
{
    const int before = trace->n_points;
    const float prev = w->last_epoch[s];
    const int p = io_store_step(trace, w->alloc_count[s], &w->group_fill[s], &w->last_epoch[s],
                                smooth, recip, epoch, weight);
    if (trace->breaks != nullptr && trace->n_points > before)
        io_note_break(trace, before > 0, prev, epoch, w->every);
    return p;
}

// The point of SV trace s that receives its next value at epoch, with the
// value's weight; -1 when the value is dropped.
int receiving_point(sv_trace *trace, int s, work_arrays *w, int smooth, float recip, float epoch,
                    float *weight)
{
    *weight = 1.0f;
    if (smooth == 1) {
        // Without smoothing every value is a point of its own, and no group is
        // ever open.
        if (trace->n_points >= w->alloc_count[s])
            return -1;
        const int p = trace->n_points++;
        trace->x[p] = epoch;
        trace->y[p] = 0.0f;
        return p;
    }
    return store_step(trace, s, w, smooth, recip, epoch, weight);
}

// Storing pass over a value line of a used record, token by token.
template <bool Fast>
void store_value_line(const char *line, int rec_count, work_arrays *w, plot_file *file, int smooth,
                      float recip, float epoch)
{
    const char *pos = line;
    for (int j = 0; j < rec_count; ++j) {
        const char *token = nullptr;
        int length = 0;
        pos = next_value_token(pos, &token, &length);
        const int s = w->rec_index[j];
        if (s < 0)
            continue;
        sv_trace *trace = &file->traces[s];
        if (w->missing != nullptr && io_missing_token(token, length)) {
            io_take_missing_token(token, length, trace, w->mark_count[s], w->star_marks[s], epoch);
            continue;
        }
        float weight = 1.0f;
        const int p = receiving_point(trace, s, w, smooth, recip, epoch, &weight);
        if (p < 0)
            continue;
        const float value = take_token<Fast>(token, length, trace, w->mark_count[s], p);
        io_add_value(trace, p, value, weight);
    }
}

// The same for a line that holds only digits, '-', '.' and blanks (the
// common case). All values are converted first, so that their conversions
// do not wait on one another; a token the line lacks gives 0. Single: N = 1.
template <bool Single>
[[gnu::always_inline]] inline void store_digits_line(const char *line, int rec_count,
                                                     work_arrays *w, plot_file *file, int smooth,
                                                     float recip, float epoch)
{
    float values[IO_LINE_MAX];
    io_digits_line(line, rec_count, [&](int j, float value) { values[j] = value; });
    const int *rec_index = w->rec_index;
    const int *alloc_count = w->alloc_count;
    sv_trace *traces = file->traces;
    for (int j = 0; j < rec_count; ++j) {
        const int s = rec_index[j];
        if (s < 0)
            continue;
        sv_trace *trace = &traces[s];
        if constexpr (Single) {
            (void)smooth;
            (void)recip;
            const int p = trace->n_points;
            if (p >= alloc_count[s])
                continue;
            trace->n_points = p + 1;
            trace->x[p] = epoch;
            trace->y[p] = 0.0f + values[j]; // a point's y starts at 0; the weight is 1
        } else {
            float weight = 1.0f;
            const int p = store_step(trace, s, w, smooth, recip, epoch, &weight);
            if (p >= 0)
                io_add_value(trace, p, values[j], weight);
        }
    }
}

// ---- the slots of a list -------------------------------------------------

// Without smoothing, where the values of the SVs of the current list go: one
// slot per position of the list, with the arrays of the SV's trace from its
// next point on. Every value line of the list gives each slot one point, so
// one count of the lines stored serves all slots, for as many lines as the
// fullest trace has room. Lists that name an SV twice or a position outside
// the SV line, or a trace without room, take the general way. While slots
// are in use the traces' n_points lag behind; slots_flush brings them up to
// date. All slots of a line share its epoch, so the epochs are gathered and
// copied to every slot's x values a batch at a time.
struct point_slot {
    float *x;
    float *y;
    sv_trace *trace;
};

struct slot_list {
    static constexpr int NONE = -1;     // not set up for the current list
    static constexpr int UNUSABLE = -2; // the current list takes the general way
    int count = NONE;
    int stored = 0; // value lines stored through the slots
    int room = 0;   // value lines the slots have room for
    static constexpr int EPOCHS_MAX = 256;
    int epochs_done = 0;          // value lines whose epochs are in the slots' x values
    float epochs[EPOCHS_MAX];     // the epochs of the value lines after those
    point_slot slot[IO_LINE_MAX]; // a list names at most sv_count < IO_LINE_MAX SVs
};

void slots_put_epochs(slot_list *l)
{
    const int n = l->stored - l->epochs_done;
    for (int j = 0; j < l->count; ++j)
        std::memcpy(l->slot[j].x + l->epochs_done, l->epochs,
                    static_cast<size_t>(n) * sizeof(float));
    l->epochs_done = l->stored;
}

void slots_flush(slot_list *l)
{
    slots_put_epochs(l);
    for (int j = 0; j < l->count; ++j)
        l->slot[j].trace->n_points += l->stored;
    l->count = slot_list::NONE;
}

// Sets up the slots for the current list; false when it takes the general way.
bool slots_set(slot_list *l, int rec_count, const work_arrays *w, plot_file *file)
{
    uint64_t seen[(IO_LINE_MAX + 63) / 64] = {};
    int room = INT_MAX;
    l->count = slot_list::UNUSABLE;
    for (int j = 0; j < rec_count; ++j) {
        const int s = w->rec_index[j];
        if (s < 0 || ((seen[s >> 6] >> (s & 63)) & 1) != 0)
            return false;
        seen[s >> 6] |= uint64_t{1} << (s & 63);
        sv_trace *trace = &file->traces[s];
        const int left = w->alloc_count[s] - trace->n_points;
        room = left < room ? left : room;
        l->slot[j] = point_slot{trace->x + trace->n_points, trace->y + trace->n_points, trace};
    }
    if (room <= 0)
        return false;
    l->count = rec_count;
    l->stored = 0;
    l->room = room;
    l->epochs_done = 0;
    return true;
}

// store_digits_line without smoothing, through the slots of the list, which
// have room for the line.
// A token the line lacks is read at the line's end, where it is empty and
// gives 0.
void store_digits_slots(const char *line, slot_list *l, float epoch)
{
    const int count = l->count;
    const point_slot *slot = l->slot;
    const int p = l->stored;
    if (p - l->epochs_done == slot_list::EPOCHS_MAX)
        slots_put_epochs(l);
    l->epochs[p - l->epochs_done] = epoch;
    // A point's y starts at 0; the weight is 1.
    io_digits_line(line, count, [&](int j, float value) { slot[j].y[p] = 0.0f + value; });
    l->stored = p + 1;
}

// Notes that a piece of the storing pass begins at the record line just read.
void note_piece(read_state *r, long long records, float epoch, int decim_count, int rec_count)
{
    const int sv_count = r->file->sv_count;
    piece_start *p = &r->pieces[r->piece_count++];
    p->offset = r->in.line_at;
    p->records = records;
    p->epoch = epoch;
    p->decim_count = decim_count;
    p->rec_count = rec_count;
    std::memcpy(p->rec_index, r->w.rec_index, static_cast<size_t>(rec_count) * sizeof(int));
    std::memcpy(p->points, r->w.alloc_count, static_cast<size_t>(sv_count) * sizeof(int));
    std::memcpy(p->marks, r->w.mark_stored, static_cast<size_t>(sv_count) * sizeof(int));
    if (r->w.star_marks != nullptr)
        std::memcpy(p->loose, r->w.star_marks, static_cast<size_t>(sv_count) * sizeof(int));
    r->next_cut = r->piece_count < r->pieces_wanted ? p->offset + r->cut_bytes : LLONG_MAX;
}

} // namespace

// ---- counting a value line and a run -------------------------------------

// Counting pass over a value line: marks and '*' per listed SV.
void count_value_line(const char *line, int rec_count, work_arrays *w)
{
    const char *pos = line;
    for (int j = 0; j < rec_count; ++j) {
        const char *token = nullptr;
        int length = 0;
        pos = next_value_token(pos, &token, &length);
        const int s = w->rec_index[j];
        if (w->missing != nullptr) {
            const bool missing = io_missing_token(token, length);
            w->missing[j] = missing;
            if (missing && s >= 0) {
                const long long n =
                    static_cast<long long>(w->star_marks[s]) + stored_marks(token, length);
                w->star_marks[s] = n < INT_MAX - 1 ? static_cast<int>(n) : INT_MAX - 1;
            }
        }
        if (s < 0)
            continue;
        const long long stored =
            static_cast<long long>(w->mark_stored[s]) + stored_marks(token, length);
        w->mark_stored[s] = stored < INT_MAX - 1 ? static_cast<int>(stored) : INT_MAX - 1;
        for (int i = 0; i < length; ++i) {
            const char c = token[i];
            if (c == '*') {
                if (w->star_warn[s] == 1) {
                    if (w->warned != nullptr)
                        w->warned[w->n_warned++] = s; // said later, in the file's order
                    else
                        io_warn("*'s in data! sv %d\n", s);
                    w->star_warn[s] = 0;
                }
            } else if (!is_number_char(c)) {
                bump(&w->mark_count[s]);
            }
        }
    }
}

// Counting for N = 1: every used value is a point of its own, so a run of
// used records that list the same SVs adds its length to their counts at
// once, when the list changes and at the end of the pass.
void add_run(int *run, int rec_count, work_arrays *w)
{
    if (*run == 0)
        return;
    for (int j = 0; j < rec_count; ++j) {
        const int s = w->rec_index[j];
        if (s < 0)
            continue;
        const long long used = static_cast<long long>(w->used_count[s]) + *run;
        w->used_count[s] = used < INT_MAX - 1 ? static_cast<int>(used) : INT_MAX - 1;
        w->alloc_count[s] = w->used_count[s];
    }
    *run = 0;
}

// ---- the counting pass -----------------------------------------------------

float step_epochs(float epoch, long long records, long long to, float *last, bool *stall)
{
    // Adding 1 to a whole number is exact while the sums stay within 2^24:
    // the records then step by one each, and none repeats the one before.
    constexpr double EXACT = 16777216.0;
    const double first = epoch, n = static_cast<double>(to - records);
    if (to > records && first == std::floor(first) && std::fabs(first) <= EXACT &&
        std::fabs(first + n) <= EXACT) {
        *stall |= epoch == *last;
        *last = static_cast<float>(first + n - 1.0);
        return static_cast<float>(first + n);
    }
    for (long long i = records; i < to; ++i) {
        *stall |= epoch == *last;
        *last = epoch;
        epoch = epoch + 1.0f;
    }
    return epoch;
}

// Counting pass, from the first record line (line, of length characters).
template <bool Fast>
[[gnu::noinline]] void counting_pass(read_state *r, const char *line, int length, float first_epoch)
{
    work_arrays *w = &r->w;
    int decim_count = 1;
    int rec_count = 0;
    float epoch = first_epoch;
    int run = 0; // used records of the current list not yet counted (N = 1)
    // With gaps the value line is read before the points are counted: a
    // missing value counts none.
    const bool gaps = w->missing != nullptr;
    const bool by_runs = Fast && r->smooth == 1 && !gaps;
    long long records = 0;
    float last_epoch = NAN;
    bool stall = false;
    while (length > 0 && !is_end_line(line, length)) {
        stall |= epoch == last_epoch;
        last_epoch = epoch;
        if (r->in.line_at >= r->next_cut) {
            add_run(&run, rec_count, w);
            note_piece(r, records, epoch, decim_count, rec_count);
        }
        const char *record = line[0] == ' ' ? io_skip_blanks(line) : line;
        if (!Fast || !keeps_list(record)) {
            if (run > 0 && io_field_int(record, nullptr) >= 0)
                add_run(&run, rec_count, w); // the list is about to change
            io_read_epoch_svs(r->file, record, &rec_count, w->rec_index);
        }
        const bool used = io_record_used(&decim_count, r->every, rec_count);
        bool values_read = false;
        if (used && gaps) {
            int n = 0;
            bool digits = false;
            const char *values = next_line<Fast, true>(&r->in, r->buf, &n, &digits);
            std::memset(w->missing, 0, static_cast<size_t>(rec_count) * sizeof(int));
            if (!digits)
                count_value_line(values, rec_count, w);
            values_read = true;
        }
        if (used && by_runs) {
            ++run;
        } else if (used) {
            for (int j = 0; j < rec_count; ++j) {
                const int s = w->rec_index[j];
                if (s < 0 || (gaps && w->missing[j] != 0))
                    continue;
                bump(&w->used_count[s]);
                if (io_count_step(&w->group_fill[s], &w->last_epoch[s], r->smooth, epoch))
                    bump(&w->alloc_count[s]);
            }
        }
        if (rec_count > 0 && !values_read) {
            int n = 0;
            bool digits = false;
            if (used) {
                const char *values = next_line<Fast, true>(&r->in, r->buf, &n, &digits);
                if (!digits)
                    count_value_line(values, rec_count, w);
            } else {
                next_line<Fast, false>(&r->in, r->buf, &n, nullptr);
            }
        }
        epoch = epoch + 1.0f;
        ++records;
        if (used && by_runs && r->every == 1) {
            // The records after it that only repeat the list, many at once,
            // up to where the next piece of the storing pass is to begin.
            const long long k = io_take_repeat_records(&r->in, r->next_cut);
            if (k > 0) {
                run += static_cast<int>(k);
                epoch = step_epochs(epoch, records, records + k, &last_epoch, &stall);
                records += k;
            }
        }
        line = next_record_line<Fast>(&r->in, r->buf, &length);
    }
    add_run(&run, rec_count, w);
    r->records = records;
    r->epochs_stall = stall;
}

// ---- the storing pass ------------------------------------------------------

// Storing pass over one piece: from its first record line, which the stream
// is at, in the state of from, over at most records record lines or to the
// end of the data. *done gets the record lines stored. Returns 1, or -1 at an
// empty value line.
template <bool Fast>
[[gnu::noinline]] int storing_pass(read_state *r, const piece_start &from, long long records,
                                   long long *done)
{
    work_arrays *w = &r->w;
    int length = 0;
    const char *line = next_line<Fast, false>(&r->in, r->buf, &length, nullptr);
    float epoch = from.epoch;
    int decim_count = from.decim_count;
    int rec_count = from.rec_count;
    std::memcpy(w->rec_index, from.rec_index, static_cast<size_t>(rec_count) * sizeof(int));
    const int smooth = r->smooth;
    const float recip = static_cast<float>(1.0 / static_cast<double>(smooth));
    const bool by_slots = Fast && smooth == 1;
    long long stored = 0;
    int result = 1;
    slot_list slots;
    while (stored < records && length > 0 && !is_end_line(line, length)) {
        const char *record = line[0] == ' ' ? io_skip_blanks(line) : line;
        if (!Fast || !keeps_list(record)) {
            if (slots.count >= 0)
                slots_flush(&slots);
            slots.count = slot_list::NONE;
            io_read_epoch_svs(r->file, record, &rec_count, w->rec_index);
        }
        const bool used = io_record_used(&decim_count, r->every, rec_count);
        if (used) {
            int n = 0;
            bool digits = false;
            // Whether the line is digits-only is found again from its bytes:
            // the file may have changed since the counting pass, and a line
            // that is not digits-only must never be decoded as one.
            const char *values = next_line<Fast, true>(&r->in, r->buf, &n, &digits);
            if (n == 0) {
                result = -1;
                break;
            }
            if (slots.count >= 0 && slots.stored == slots.room)
                slots_flush(&slots); // a trace is full: the general way drops what it cannot hold
            if (digits && by_slots &&
                (slots.count >= 0 ||
                 (slots.count == slot_list::NONE && slots_set(&slots, rec_count, w, r->file)))) {
                store_digits_slots(values, &slots, epoch);
            } else {
                if (slots.count >= 0)
                    slots_flush(&slots); // the traces are stored to directly
                if (digits && smooth == 1)
                    store_digits_line<true>(values, rec_count, w, r->file, smooth, recip, epoch);
                else if (digits)
                    store_digits_line<false>(values, rec_count, w, r->file, smooth, recip, epoch);
                else
                    store_value_line<Fast>(values, rec_count, w, r->file, smooth, recip, epoch);
            }
        } else if (rec_count > 0) {
            int n = 0;
            next_line<Fast, false>(&r->in, r->buf, &n, nullptr);
        }
        line = next_record_line<Fast>(&r->in, r->buf, &length);
        epoch = epoch + 1.0f;
        ++stored;
    }
    if (slots.count >= 0)
        slots_flush(&slots);
    *done = stored;
    return result;
}

template void counting_pass<true>(read_state *, const char *, int, float);
template void counting_pass<false>(read_state *, const char *, int, float);
template int storing_pass<true>(read_state *, const piece_start &, long long, long long *);
template int storing_pass<false>(read_state *, const piece_start &, long long, long long *);

} // namespace compact
