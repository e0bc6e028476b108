#include "io/compact_reader.h"

#include "app/settings.h"
#include "io/decimal.h"
#include "io/gaps.h"
#include "io/line_io.h"
#include "io/messages.h"
#include "io/smoothing.h"
#include "io/sv_labels.h"
#include "platform/workers.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

// The reader's per-SV working arrays, each of sv_count entries.
struct work_arrays {
    int *rec_index;    // 0-based trace of each SV the current record lists; -1: none
    int *used_count;   // values used
    int *alloc_count;  // points counted
    int *mark_count;   // mark characters counted
    int *mark_stored;  // marks the storing pass takes (at most mark_count)
    int *star_warn;    // 1 while the '*' warning is still due
    int *group_fill;   // values in the open group; 0: no group open
    float *last_epoch; // epoch of the previous used value
    // Read with gaps (null otherwise):
    int *missing;    // per entry of the current list: 1 when its value is missing
    int *star_marks; // marks of missing values counted
    int every;       // the decimation count, by which the segments are told apart
};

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

bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A character of a value's number part.
bool is_number_char(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '*';
}

bool is_end_line(const char *line, int n)
{
    return n == 3 && std::memcmp(line, "END", 3) == 0;
}

// The next value token from pos: its start in *start and its length, cut to
// what a token buffer holds; returns the position after the whole token.
const char *next_value_token(const char *pos, const char **start, int *length)
{
    pos = io_skip_blanks(pos);
    *start = pos;
    while (*pos != '\0' && *pos != ' ')
        ++pos;
    const int n = static_cast<int>(pos - *start);
    *length = n < IO_TOKEN_MAX - 1 ? n : IO_TOKEN_MAX - 1;
    return pos;
}

void bump(int *count)
{
    if (*count < INT_MAX - 1)
        ++*count;
}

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
                    io_warn("*'s in data! sv %d\n", s);
                    w->star_warn[s] = 0;
                }
            } else if (!is_number_char(c)) {
                bump(&w->mark_count[s]);
            }
        }
    }
}

void add_mark(sv_trace *trace, int capacity, int point, char c)
{
    if (trace->n_marks >= capacity)
        return;
    trace->marks[trace->n_marks].point_index = point;
    trace->marks[trace->n_marks].mark_char = c;
    ++trace->n_marks;
}

// Storing pass over a missing value's token: its marks wait for the SV's
// next point, which will have the index n_points; each is also logged with
// the epoch in the trace's loose marks, for those that no point takes.
void take_missing_token(const char *token, int length, sv_trace *trace, int mark_capacity,
                        int loose_capacity, float epoch)
{
    int i = 0;
    int j = length - 1;
    const auto wait = [&](char c) {
        if (trace->n_marks >= mark_capacity || trace->n_loose >= loose_capacity)
            return;
        add_mark(trace, mark_capacity, trace->n_points, c);
        trace->loose[trace->n_loose++] = sv_loose_mark{epoch, c};
    };
    while (i < length && !is_number_char(token[i]))
        wait(token[i++]);
    while (j >= i && !is_number_char(token[j]))
        wait(token[j--]);
}

// Storing pass over one token with marks: leading marks left to right, then
// trailing marks right to left, then the number part's value.
template <bool Quick>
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
    if (!Quick || io_decimal_quick(token + i, token + j + 1, &value) == 0)
        value = io_decimal_value(token + i, j - i + 1);
    return value;
}

// Value of a token of a line that holds only digits, '-', '.' and blanks.
[[gnu::noinline]] float plain_value_slowly(const char *token)
{
    float value = 0.0f;
    if (io_decimal_quick(token, token + (IO_TOKEN_MAX - 1), &value) == 0)
        value = io_decimal_value(token, IO_TOKEN_MAX - 1);
    return value;
}

[[gnu::always_inline]] inline float plain_value(const char *token)
{
    float value = 0.0f;
    if (io_decimal_plain(token, &value) != 0)
        return value;
    return plain_value_slowly(token);
}

// The first character at or after t that is no blank, sixteen at a time; the
// text must end with a character that is no blank and be readable 16 bytes
// past it.
[[gnu::always_inline]] inline const char *skip_blanks_quickly(const char *t)
{
#if defined(__SSE2__)
    for (;; t += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t));
        const unsigned other =
            ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')))) &
            0xffff;
        if (other != 0)
            return t + __builtin_ctz(other);
    }
#else
    return io_skip_blanks(t);
#endif
}

// The value of the token at *at in a line of plain numbers (0 at the line's
// end), and *at moved to the next token (or the line's end).
[[gnu::always_inline]] inline float plain_value_next(const char **at)
{
    const char *t = *at;
    float value = 0.0f;
    const int length = io_decimal_plain(t, &value);
    if (length != 0) {
        t += length;
    } else {
        value = plain_value_slowly(t);
        while (*t != ' ' && *t != '\0')
            ++t;
    }
    // Mostly one blank stands between tokens.
    if (*t == ' ') {
        ++t;
        if (*t == ' ')
            t = skip_blanks_quickly(t);
    }
    *at = t;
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
template <bool Quick>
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
            take_missing_token(token, length, trace, w->mark_count[s], w->star_marks[s], epoch);
            continue;
        }
        float weight = 1.0f;
        const int p = receiving_point(trace, s, w, smooth, recip, epoch, &weight);
        if (p < 0)
            continue;
        const float value = take_token<Quick>(token, length, trace, w->mark_count[s], p);
        io_add_value(trace, p, value, weight);
    }
}

// The same for a line that holds only digits, '-', '.' and blanks (the
// common case). All values are converted first, so that their conversions
// do not wait on one another; a token the line lacks gives 0. Single: N = 1.
template <bool Single>
[[gnu::always_inline]] inline void store_plain_line(const char *line, int rec_count, work_arrays *w,
                                                    plot_file *file, int smooth, float recip,
                                                    float epoch)
{
    float values[IO_LINE_MAX];
    const char *at = line[0] == ' ' ? skip_blanks_quickly(line) : line;
    for (int j = 0; j < rec_count; ++j)
        values[j] = plain_value_next(&at);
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

// store_plain_line without smoothing, through the slots of the list, which
// have room for the line.
// Tokens are taken one after the other; a token the line lacks is read at the
// line's end, where it is empty and gives 0.
void store_plain_slots(const char *line, slot_list *l, float epoch)
{
    const char *at = line[0] == ' ' ? skip_blanks_quickly(line) : line;
    const int count = l->count;
    const point_slot *slot = l->slot;
    const int p = l->stored;
    if (p - l->epochs_done == slot_list::EPOCHS_MAX)
        slots_put_epochs(l);
    l->epochs[p - l->epochs_done] = epoch;
    for (int j = 0; j < count; ++j) {
        const float value = plain_value_next(&at);
        slot[j].y[p] = 0.0f + value; // a point's y starts at 0; the weight is 1
    }
    l->stored = p + 1;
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

// The SV numbers from the SV line, which is changed in the process.
void read_sv_numbers(char *line, plot_file *file)
{
    io_strip_blanks(line);
    io_drop_word(line);
    io_strip_blanks(line);
    for (int i = 0; i < file->sv_count; ++i) {
        int number = 0;
        if (line[0] != '\0') {
            // Past the end of the line a character counts as a blank.
            const char c2 = line[1] == '\0' ? ' ' : line[1];
            if (c2 == ':') {
                number = io_digit(line[0]);
            } else {
                if (line[1] == ' ')
                    line[1] = '0';
                number = 10 * io_digit(line[0]) + io_digit(c2);
            }
        }
        file->traces[i].sv_number = number;
        io_drop_word(line);
        io_strip_blanks(line);
    }
}

int leading_int(const char *line)
{
    while (*line == ' ' || *line == '\t' || *line == '\v' || *line == '\f' || *line == '\r' ||
           *line == '\n')
        ++line;
    return io_field_int(line, nullptr);
}

void set_file_name(plot_file *file, const char *path)
{
    const size_t length = std::strlen(path);
    const size_t kept = length < FILE_NAME_MAX - 1 ? length : FILE_NAME_MAX - 1;
    std::memcpy(file->file_name, path, kept);
    file->file_name[kept] = '\0';
    file->path = length > kept ? path : nullptr;
}

} // namespace

bool io_read_epoch_svs(const plot_file *file, const char *line, int *rec_count, int *rec_index)
{
    const char *pos = line;
    const int n = io_field_int(pos, &pos);
    if (n < 0)
        return false;
    const int listed = n < file->sv_count ? n : file->sv_count;
    // The first field is a whole token even where its digits stop early.
    while (*pos != '\0' && *pos != ' ')
        ++pos;
    for (int j = 0; j < listed; ++j) {
        pos = io_skip_blanks(pos);
        const int position = io_field_int(pos, &pos);
        while (*pos != '\0' && *pos != ' ')
            ++pos;
        rec_index[j] = position >= 1 && position <= file->sv_count ? position - 1 : -1;
    }
    *rec_count = listed;
    return true;
}

void io_free_traces(plot_file *file)
{
    if (file->traces == nullptr)
        return;
    for (int i = 0; i < file->sv_count; ++i) {
        safe_free(file->traces[i].x);
        safe_free(file->traces[i].y);
        safe_free(file->traces[i].marks);
        safe_free(file->traces[i].breaks);
        safe_free(file->traces[i].loose);
    }
    safe_free(file->traces);
    file->traces = nullptr;
}

namespace
{

// The next line. The quick reading takes a common line at once and leaves
// the others to the block reader; the plain reading copies every line. With
// WantPlain, *plain tells whether the line holds only blanks, digits, '-' and
// '.'; the plain reading never says so, so that it takes every token apart
// the general way.
template <bool Quick, bool WantPlain>
[[gnu::always_inline]] inline const char *next_line(io_stream *in, char *buf, int *length,
                                                    bool *plain)
{
    if constexpr (Quick) {
        if (const char *line = io_read_line_quick<WantPlain>(in, length, plain))
            return line;
        const char *line = io_read_line(in, buf, IO_LINE_MAX, length);
        if constexpr (WantPlain)
            *plain = io_plain_numbers(line, *length);
        return line;
    } else {
        *length = io_get_line(in, buf, IO_LINE_MAX);
        if constexpr (WantPlain)
            *plain = false;
        return buf;
    }
}

// The next record line: "-1" at once when it stands so in the block.
template <bool Quick>
[[gnu::always_inline]] inline const char *next_record_line(io_stream *in, char *buf, int *length)
{
    if constexpr (Quick) {
        if (io_read_repeat_line(in)) {
            *length = 2;
            return "-1";
        }
    }
    return next_line<Quick, false>(in, buf, length, nullptr);
}

// A record line that begins with '-' and a digit other than 0 has a negative
// count: it keeps the list of the record before.
bool keeps_list(const char *record)
{
    return record[0] == '-' && record[1] >= '1' && record[1] <= '9';
}

// The used value lines, counted from 0, that the counting pass found not
// plain (holding more than blanks, digits, '-' and '.'), in order; from line
// known on they are not listed, the list being full.
struct unplain_list {
    static constexpr int MAX = 4096;
    int at[MAX];
    int count;
    int known;
};

// Where a piece of the storing pass begins: the state the counting pass had
// on reaching that record line, and what the storing pass will have stored
// before it.
struct piece_start {
    long long offset;  // the record line's place in the file
    long long records; // record lines before it
    float epoch;
    int decim_count;
    int rec_count;    // the list in force before the line, in rec_index
    int value_lines;  // used value lines before it
    int unplain_next; // entries of the unplain list before it
    int *rec_index;   // each of these three has sv_count entries
    int *points;      // points stored before it, per SV
    int *marks;       // marks stored before it, per SV
};

constexpr int PIECES_MAX = 64;
// Below this much data per piece, a thread costs more than it saves.
constexpr long long PIECE_MIN_BYTES = 256 * 1024;

// What both passes work on.
struct read_state {
    io_stream in;
    char *buf; // line buffer, IO_READ_PAD_BEFORE and IO_READ_PAD bytes wider
    plot_file *file;
    work_arrays w;
    int smooth; // N
    int every;  // D
    unplain_list *unplain;
    // The storing pass in pieces: the counting pass notes a piece at the
    // first record line at or after each cut.
    int pieces_wanted; // below 2: one piece, nothing noted
    int piece_count;   // noted so far
    long long cut_bytes;
    long long next_cut;
    piece_start *pieces;
    long long records; // record lines the counting pass read
};

// Notes used value line k as not plain.
void note_unplain(unplain_list *u, int k)
{
    if (u->count < unplain_list::MAX)
        u->at[u->count++] = k;
    else if (u->known > k)
        u->known = k;
}

// Notes that a piece of the storing pass begins at the record line just read.
void note_piece(read_state *r, long long records, float epoch, int decim_count, int rec_count,
                int value_lines)
{
    const int sv_count = r->file->sv_count;
    piece_start *p = &r->pieces[r->piece_count++];
    p->offset = r->in.line_at;
    p->records = records;
    p->epoch = epoch;
    p->decim_count = decim_count;
    p->rec_count = rec_count;
    p->value_lines = value_lines;
    p->unplain_next = r->unplain->count;
    std::memcpy(p->rec_index, r->w.rec_index, static_cast<size_t>(rec_count) * sizeof(int));
    std::memcpy(p->points, r->w.alloc_count, static_cast<size_t>(sv_count) * sizeof(int));
    std::memcpy(p->marks, r->w.mark_stored, static_cast<size_t>(sv_count) * sizeof(int));
    r->next_cut = r->piece_count < r->pieces_wanted ? p->offset + r->cut_bytes : LLONG_MAX;
}

// Counting pass, from the first record line (line, of length characters).
template <bool Quick>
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
    const bool by_runs = Quick && r->smooth == 1 && !gaps;
    int value_lines = 0; // used value lines read
    long long records = 0;
    unplain_list *u = r->unplain;
    u->count = 0;
    u->known = Quick ? INT_MAX : 0;
    while (length > 0 && !is_end_line(line, length)) {
        if (r->in.line_at >= r->next_cut) {
            add_run(&run, rec_count, w);
            note_piece(r, records, epoch, decim_count, rec_count, value_lines);
        }
        const char *record = line[0] == ' ' ? io_skip_blanks(line) : line;
        if (!Quick || !keeps_list(record)) {
            if (run > 0 && io_field_int(record, nullptr) >= 0)
                add_run(&run, rec_count, w); // the list is about to change
            io_read_epoch_svs(r->file, record, &rec_count, w->rec_index);
        }
        const bool used = io_record_used(&decim_count, r->every, rec_count);
        bool values_read = false;
        if (used && gaps) {
            int n = 0;
            bool plain = false;
            const char *values = next_line<Quick, true>(&r->in, r->buf, &n, &plain);
            std::memset(w->missing, 0, static_cast<size_t>(rec_count) * sizeof(int));
            if (!plain) {
                count_value_line(values, rec_count, w);
                note_unplain(u, value_lines);
            }
            ++value_lines;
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
            bool plain = false;
            if (used) {
                const char *values = next_line<Quick, true>(&r->in, r->buf, &n, &plain);
                if (!plain) {
                    count_value_line(values, rec_count, w);
                    note_unplain(u, value_lines);
                }
                ++value_lines;
            } else {
                next_line<Quick, false>(&r->in, r->buf, &n, nullptr);
            }
        }
        line = next_record_line<Quick>(&r->in, r->buf, &length);
        epoch = epoch + 1.0f;
        ++records;
    }
    add_run(&run, rec_count, w);
    r->records = records;
}

// Storing pass over one piece: from its first record line, which the stream
// is at, in the state of from, over at most records record lines or to the
// end of the data. *done gets the record lines stored. Returns 1, or -1 at an
// empty value line.
template <bool Quick>
[[gnu::noinline]] int storing_pass(read_state *r, const piece_start &from, long long records,
                                   long long *done)
{
    work_arrays *w = &r->w;
    int length = 0;
    const char *line = next_line<Quick, false>(&r->in, r->buf, &length, nullptr);
    float epoch = from.epoch;
    int decim_count = from.decim_count;
    int rec_count = from.rec_count;
    std::memcpy(w->rec_index, from.rec_index, static_cast<size_t>(rec_count) * sizeof(int));
    const int smooth = r->smooth;
    const float recip = static_cast<float>(1.0 / static_cast<double>(smooth));
    const bool by_slots = Quick && smooth == 1;
    const unplain_list *u = r->unplain;
    int value_lines = from.value_lines;   // used value lines read
    int next_unplain = from.unplain_next; // the next entry of the unplain list
    long long stored = 0;
    int result = 1;
    slot_list slots;
    while (stored < records && length > 0 && !is_end_line(line, length)) {
        const char *record = line[0] == ' ' ? io_skip_blanks(line) : line;
        if (!Quick || !keeps_list(record)) {
            if (slots.count >= 0)
                slots_flush(&slots);
            slots.count = slot_list::NONE;
            io_read_epoch_svs(r->file, record, &rec_count, w->rec_index);
        }
        const bool used = io_record_used(&decim_count, r->every, rec_count);
        if (used) {
            int n = 0;
            bool plain = false;
            const char *values = nullptr;
            if (value_lines < u->known) {
                // Known from the counting pass.
                values = next_line<Quick, false>(&r->in, r->buf, &n, nullptr);
                plain = !(next_unplain < u->count && u->at[next_unplain] == value_lines);
                next_unplain += !plain;
            } else {
                values = next_line<Quick, true>(&r->in, r->buf, &n, &plain);
            }
            ++value_lines;
            if (n == 0) {
                result = -1;
                break;
            }
            if (slots.count >= 0 && slots.stored == slots.room)
                slots_flush(&slots); // a trace is full: the general way drops what it cannot hold
            if (plain && by_slots &&
                (slots.count >= 0 ||
                 (slots.count == slot_list::NONE && slots_set(&slots, rec_count, w, r->file)))) {
                store_plain_slots(values, &slots, epoch);
            } else {
                if (slots.count >= 0)
                    slots_flush(&slots); // the traces are stored to directly
                if (plain && smooth == 1)
                    store_plain_line<true>(values, rec_count, w, r->file, smooth, recip, epoch);
                else if (plain)
                    store_plain_line<false>(values, rec_count, w, r->file, smooth, recip, epoch);
                else
                    store_value_line<Quick>(values, rec_count, w, r->file, smooth, recip, epoch);
            }
        } else if (rec_count > 0) {
            int n = 0;
            next_line<Quick, false>(&r->in, r->buf, &n, nullptr);
        }
        line = next_record_line<Quick>(&r->in, r->buf, &length);
        epoch = epoch + 1.0f;
        ++stored;
    }
    if (slots.count >= 0)
        slots_flush(&slots);
    *done = stored;
    return result;
}

// One piece of the storing pass with everything it works on of its own: a
// reader by position on the file's descriptor, a line buffer, working arrays
// and a view of the traces whose counts start where the piece starts (the
// arrays are the file's own, so each piece fills its own part of them).
struct piece_job {
    read_state state;
    plot_file file;
    sv_trace *view;
    char *block_space;
    char *buf_space;
    long long records; // record lines of the piece (LLONG_MAX: to the end)
    long long done;
    int result;
};

constexpr int BLOCK_SPACE = IO_READ_PAD_BEFORE + IO_BLOCK_SIZE + 1 + IO_READ_PAD;
constexpr int BUF_SPACE = IO_READ_PAD_BEFORE + IO_LINE_MAX + IO_READ_PAD;

void piece_job_set(piece_job *job, const read_state *r, int k, int fd)
{
    const int sv_count = r->file->sv_count;
    const piece_start &from = r->pieces[k];
    const bool last = k + 1 == r->piece_count;
    const char *tag = "io_rdfl temp";
    job->block_space = static_cast<char *>(safe_calloc(BLOCK_SPACE, 1, tag));
    job->buf_space = static_cast<char *>(safe_calloc(BUF_SPACE, 1, tag));
    job->view = static_cast<sv_trace *>(safe_calloc(sv_count, sizeof(sv_trace), tag));
    read_state *s = &job->state;
    alloc_work(&s->w, sv_count);
    for (int i = 0; i < sv_count; ++i) {
        job->view[i] = r->file->traces[i];
        job->view[i].n_points = from.points[i];
        job->view[i].n_marks = from.marks[i];
        // A piece holds no more than the counting pass found in it.
        s->w.alloc_count[i] = last ? r->w.alloc_count[i] : r->pieces[k + 1].points[i];
        s->w.mark_count[i] = last ? r->w.mark_count[i] : r->pieces[k + 1].marks[i];
    }
    job->file = *r->file;
    job->file.traces = job->view;
    io_stream_init_at(&s->in, fd, from.offset, job->block_space + IO_READ_PAD_BEFORE,
                      IO_BLOCK_SIZE);
    s->buf = job->buf_space + IO_READ_PAD_BEFORE;
    s->file = &job->file;
    s->smooth = r->smooth;
    s->every = r->every;
    s->unplain = r->unplain;
    job->records = last ? LLONG_MAX : r->pieces[k + 1].records - from.records;
    job->done = 0;
    job->result = 0;
}

void piece_job_free(piece_job *job)
{
    free_work(&job->state.w);
    safe_free(job->view);
    safe_free(job->buf_space);
    safe_free(job->block_space);
}

struct piece_batch {
    piece_job *jobs;
    const piece_start *pieces;
};

void piece_job_run(void *arg, int k)
{
    const piece_batch *b = static_cast<const piece_batch *>(arg);
    piece_job *job = &b->jobs[k];
    job->result = storing_pass<true>(&job->state, b->pieces[k], job->records, &job->done);
}

// Whether piece k ended where piece k + 1 begins, having stored what the
// counting pass found in it.
bool piece_fits(const read_state *r, const piece_job *job, int k)
{
    const int sv_count = r->file->sv_count;
    if (job->result != 1)
        return false;
    const bool last = k + 1 == r->piece_count;
    const long long records = last ? r->records - r->pieces[k].records : job->records;
    if (job->done != records || (!last && job->state.in.line_at != r->pieces[k + 1].offset))
        return false;
    for (int i = 0; i < sv_count; ++i) {
        const int points = last ? r->w.alloc_count[i] : r->pieces[k + 1].points[i];
        const int marks = last ? r->w.mark_stored[i] : r->pieces[k + 1].marks[i];
        if (job->view[i].n_points != points || job->view[i].n_marks != marks)
            return false;
    }
    return true;
}

// The storing pass in the pieces the counting pass noted, side by side on
// the waiting threads and this one. Returns 1, or -1 when a piece met an empty
// value line after pieces that all fit; 0 when the pieces did not fit
// together (the file changed under the reader), the traces then being empty
// again for the storing pass in one piece.
int store_in_pieces(read_state *r, int fd)
{
    const int n = r->piece_count;
    const int sv_count = r->file->sv_count;
    piece_job *jobs = static_cast<piece_job *>(safe_calloc(n, sizeof(piece_job), "io_rdfl temp"));
    for (int k = 0; k < n; ++k)
        piece_job_set(&jobs[k], r, k, fd);
    piece_batch batch{jobs, r->pieces};
    workers_run(n, piece_job_run, &batch);

    // The data stand as the storing pass in one piece leaves them: whole
    // when every piece fits, filled up to the empty value line when a piece
    // met one after pieces that fit, and empty when the pieces do not fit.
    int result = 1;
    const sv_trace *last = jobs[n - 1].view;
    for (int k = 0; k < n && result == 1; ++k) {
        if (!piece_fits(r, &jobs[k], k)) {
            result = jobs[k].result == -1 ? -1 : 0;
            last = jobs[k].view;
        }
    }
    for (int i = 0; i < sv_count; ++i) {
        sv_trace *t = &r->file->traces[i];
        t->n_points = result == 0 ? 0 : last[i].n_points;
        t->n_marks = result == 0 ? 0 : last[i].n_marks;
        if (result != 1) {
            // Later pieces stored beyond where the one-piece pass stops.
            const size_t points = static_cast<size_t>(r->w.alloc_count[i]) + 1;
            const size_t marks = static_cast<size_t>(r->w.mark_count[i]) + 1;
            const size_t p = static_cast<size_t>(t->n_points), m = static_cast<size_t>(t->n_marks);
            std::memset(t->x + p, 0, (points - p) * sizeof(float));
            std::memset(t->y + p, 0, (points - p) * sizeof(float));
            std::memset(t->marks + m, 0, (marks - m) * sizeof(sv_mark));
        }
    }
    for (int k = 0; k < n; ++k)
        piece_job_free(&jobs[k]);
    safe_free(jobs);
    return result;
}

// How many pieces the storing pass of a file with data_bytes bytes of
// records is cut into; pieces (from 1) sets it whatever the size.
int pieces_for(long long data_bytes, int pieces)
{
    if (pieces > 0)
        return pieces < PIECES_MAX ? pieces : PIECES_MAX;
    const long long by_size = data_bytes / PIECE_MIN_BYTES;
    const long long n = std::min<long long>({by_size, workers_count(), PIECES_MAX});
    return n > 1 ? static_cast<int>(n) : 1;
}

// The descriptor the pieces read by position, and the bytes from offset to
// the end of the file; -1 for a stream without one or not a regular file.
int piece_fd(FILE *stream, long long offset, long long *data_bytes)
{
    const int fd = ::fileno(stream);
    struct stat info {
    };
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    *data_bytes = static_cast<long long>(info.st_size) - offset;
    return fd;
}

// Header, then the per-SV counts and the arrays sized by the counting pass.
// The storing pass takes as many pieces as the file's size and the machine
// make worth while, or as the probe asks for (one for readings other than
// Quick, for smoothing and for streams that are no regular file).
template <bool Quick>
int read_compact(const char *path, FILE *stream, plot_file *file, io_pieces_probe *probe,
                 const read_options &opts)
{
    const int pieces = probe != nullptr ? probe->pieces : 0;
    read_state r{};
    r.file = file;
    r.smooth = opts.smooth_n > 0 ? opts.smooth_n : 1;
    r.every = opts.decimate_n > 0 ? opts.decimate_n : 1;
    unplain_list unplain{};
    r.unplain = &unplain;
    r.next_cut = LLONG_MAX;

    // Both buffers reach IO_READ_PAD bytes past any text they hold and
    // IO_READ_PAD_BEFORE bytes before it.
    char block_space[BLOCK_SPACE] = {};
    io_stream_init(&r.in, stream, block_space + IO_READ_PAD_BEFORE, IO_BLOCK_SIZE);
    char buf_space[BUF_SPACE] = {};
    char *buf = buf_space + IO_READ_PAD_BEFORE;
    r.buf = buf;

    // Header: the COMPACT line, header lines, the SV line.
    const int first_length = io_get_line(&r.in, buf, IO_LINE_MAX);
    if (first_length == 0) {
        io_say("First line of data file is empty!\nFile: %s\n", path);
        return -1;
    }
    if (first_length != 7 || std::memcmp(buf, "COMPACT", 7) != 0) {
        io_say("File is not COMPACT format, can not read\nFile: %s\n", path);
        return -1;
    }
    while (std::strncmp(buf, "EPOCH", 5) != 0 && std::strncmp(buf, "SVS", 3) != 0) {
        io_get_line(&r.in, buf, IO_LINE_MAX);
        if (r.in.at_end) {
            io_say("No EPOCH or SVS line\nFile: %s\n", path);
            return -1;
        }
    }
    const int sv_count = io_count_svs(buf);
    if (sv_count == 0) {
        io_say("No SVS poairs in the header line!\nFile %s\n", path);
        return -1;
    }
    io_say("%d SV's found\n", sv_count);

    file->traces = static_cast<sv_trace *>(safe_calloc(sv_count, sizeof(sv_trace), "trace header"));
    work_arrays &w = r.w;
    alloc_work(&w, sv_count);
    if (opts.gaps)
        alloc_gap_work(&w, sv_count);
    w.every = r.every;
    file->sv_count = sv_count;
    if (opts.labels) {
        char(*labels)[SV_LABEL_MAX] = reinterpret_cast<char(*)[SV_LABEL_MAX]>(
            safe_calloc(sv_count, SV_LABEL_MAX, "io_rdfl temp"));
        io_sv_labels(buf, sv_count, labels);
        for (int i = 0; i < sv_count; ++i)
            std::memcpy(file->traces[i].label, labels[i], SV_LABEL_MAX);
        safe_free(labels);
    }
    read_sv_numbers(buf, file);

    // Further header lines begin with a letter; the first line that does not
    // is the first record line. Both passes start there.
    const char *line = nullptr;
    int length = 0;
    do {
        line = next_line<Quick, false>(&r.in, buf, &length, nullptr);
        if (r.in.at_end) {
            io_say("No data lines found\nFile: %s\n", path);
            free_work(&w);
            return -1;
        }
    } while (is_letter(line[0]));
    const long long first_record = r.in.line_at;
    const float first_epoch = static_cast<float>(leading_int(line));
    file->first_epoch = first_epoch;

    for (int i = 0; i < sv_count; ++i) {
        w.star_warn[i] = 1;
        file->traces[i].on = 0;
    }
    file->traces[0].on = 1;
    file->smooth_count = opts.smooth_n;
    set_file_name(file, path);
    io_say("Will now count data points in file\n");

    // The storing pass without smoothing can be cut into pieces that are
    // stored side by side: a value then makes a point of its own, so no
    // point gathers values from two pieces. The marks of a missing value may
    // wait for a point in the next piece, so a file read with gaps is stored
    // in one piece.
    long long data_bytes = 0;
    const int fd =
        Quick && r.smooth == 1 && !opts.gaps ? piece_fd(stream, first_record, &data_bytes) : -1;
    int *piece_ints = nullptr;
    if (fd >= 0) {
        r.pieces_wanted = pieces_for(data_bytes, pieces);
        if (r.pieces_wanted > 1) {
            const int k = r.pieces_wanted;
            r.pieces =
                static_cast<piece_start *>(safe_calloc(k, sizeof(piece_start), "io_rdfl temp"));
            piece_ints =
                static_cast<int *>(safe_calloc(3 * k * sv_count, sizeof(int), "io_rdfl temp"));
            for (int i = 0; i < k; ++i) {
                r.pieces[i].rec_index = piece_ints + (3 * i) * sv_count;
                r.pieces[i].points = piece_ints + (3 * i + 1) * sv_count;
                r.pieces[i].marks = piece_ints + (3 * i + 2) * sv_count;
            }
            r.cut_bytes = std::max<long long>(data_bytes / k, 1);
            r.next_cut = first_record;
            workers_start(k); // they start while the counting pass runs
        }
    }

    counting_pass<Quick>(&r, line, length, first_epoch);

    // Sizing.
    long long total_used = 0, total_alloc = 0, total_marks = 0;
    for (int i = 0; i < sv_count; ++i) {
        sv_trace *t = &file->traces[i];
        t->x = static_cast<float *>(
            safe_calloc(w.alloc_count[i] + 1, sizeof(float), "trace x values"));
        t->y = static_cast<float *>(
            safe_calloc(w.alloc_count[i] + 1, sizeof(float), "trace y values"));
        t->marks = static_cast<sv_mark *>(
            safe_calloc(w.mark_count[i] + 1, sizeof(sv_mark), "trace flags"));
        if (opts.gaps) {
            t->breaks = static_cast<int32_t *>(
                safe_calloc(w.alloc_count[i] + 1, sizeof(int32_t), "trace breaks"));
            t->loose = static_cast<sv_loose_mark *>(
                safe_calloc(w.star_marks[i] + 1, sizeof(sv_loose_mark), "trace loose marks"));
        }
        io_say("%d points (%d allocated) and %d flags for SV%d\n", w.used_count[i],
               w.alloc_count[i], w.mark_count[i], t->sv_number);
        total_used += w.used_count[i];
        total_alloc += w.alloc_count[i];
        total_marks += w.mark_count[i];
        w.group_fill[i] = 0;
    }
    io_say("\n%lld points (%lld allocated) and %lld flags\n", total_used, total_alloc, total_marks);
    if (probe != nullptr && probe->between != nullptr)
        probe->between(probe->arg);

    // Storing pass, from the same first record line.
    int result = 0;
    if (!io_stream_seek(&r.in, first_record)) {
        io_say("Could not rewind file\nFile: %s\n", path);
        result = -1;
    } else {
        io_say("Will now read data points into memory\n");
        if (r.piece_count > 1)
            result = store_in_pieces(&r, fd);
        if (probe != nullptr)
            probe->stored_in = result != 0 ? r.piece_count : 1;
        if (result == 0) {
            piece_start start{};
            start.offset = first_record;
            start.epoch = first_epoch;
            start.decim_count = 1;
            start.rec_index = w.rec_index;
            long long done = 0;
            result = storing_pass<Quick>(&r, start, LLONG_MAX, &done);
        }
        if (result == 1) {
            const float recip = static_cast<float>(1.0 / static_cast<double>(r.smooth));
            for (int i = 0; i < sv_count; ++i) {
                sv_trace *t = &file->traces[i];
                io_close_group(t, w.group_fill[i], recip);
                if (opts.gaps) {
                    if (r.smooth == 1)
                        io_breaks_from_epochs(t, r.every);
                    io_settle_loose_marks(t);
                }
            }
            io_say("Finished reading data\n");
        } else {
            io_say("Empty data line found!\n");
        }
    }
    safe_free(piece_ints);
    safe_free(r.pieces);
    free_work(&w);
    return result;
}

} // namespace

namespace
{

read_options options_of_settings()
{
    read_options opts;
    opts.smooth_n = plot_settings[smooth_n];
    opts.decimate_n = plot_settings[decimate_n];
    return opts;
}

} // namespace

int io_rdfl(const char *path, FILE *stream, plot_file *file)
{
    return read_compact<true>(path, stream, file, nullptr, options_of_settings());
}

int io_rdfl_plain(const char *path, FILE *stream, plot_file *file)
{
    return read_compact<false>(path, stream, file, nullptr, options_of_settings());
}

int io_rdfl_pieces(const char *path, FILE *stream, plot_file *file, io_pieces_probe *probe)
{
    return read_compact<true>(path, stream, file, probe, options_of_settings());
}

int io_rdfl_with(const char *path, FILE *stream, plot_file *file, const read_options &opts,
                 bool plain)
{
    return plain ? read_compact<false>(path, stream, file, nullptr, opts)
                 : read_compact<true>(path, stream, file, nullptr, opts);
}
