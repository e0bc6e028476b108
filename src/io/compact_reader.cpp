#include "io/compact_reader.h"

#include "app/settings.h"
#include "io/decimal.h"
#include "io/line_io.h"
#include "io/smoothing.h"

#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The reader's per-SV working arrays, each of sv_count entries.
struct work_arrays {
    int *rec_index;   // 0-based trace of each SV the current record lists; -1: none
    int *used_count;  // values used
    int *alloc_count; // points counted
    int *mark_count;  // mark characters counted
    int *star_warn;   // 1 while the '*' warning is still due
    int *group_fill;  // values in the open group; 0: no group open
    float *last_epoch; // epoch of the previous used value
};

void alloc_work(work_arrays *w, int n)
{
    const char *tag = "io_rdfl temp";
    w->rec_index = static_cast<int *>(safe_calloc(n, sizeof(int), tag));
    w->used_count = static_cast<int *>(safe_calloc(n, sizeof(int), tag));
    w->alloc_count = static_cast<int *>(safe_calloc(n, sizeof(int), tag));
    w->mark_count = static_cast<int *>(safe_calloc(n, sizeof(int), tag));
    w->star_warn = static_cast<int *>(safe_calloc(n, sizeof(int), tag));
    w->group_fill = static_cast<int *>(safe_calloc(n, sizeof(int), tag));
    w->last_epoch = static_cast<float *>(safe_calloc(n, sizeof(float), tag));
}

void free_work(work_arrays *w)
{
    safe_free(w->rec_index);
    safe_free(w->used_count);
    safe_free(w->alloc_count);
    safe_free(w->mark_count);
    safe_free(w->star_warn);
    safe_free(w->group_fill);
    safe_free(w->last_epoch);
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

// Counting pass over a value line: marks and '*' per listed SV.
void count_value_line(const char *line, int rec_count, work_arrays *w)
{
    const char *pos = line;
    for (int j = 0; j < rec_count; ++j) {
        const char *token = nullptr;
        int length = 0;
        pos = next_value_token(pos, &token, &length);
        const int s = w->rec_index[j];
        if (s < 0)
            continue;
        for (int i = 0; i < length; ++i) {
            const char c = token[i];
            if (c == '*') {
                if (w->star_warn[s] == 1) {
                    std::fprintf(stderr, "*'s in data! sv %d\n", s);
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
        const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')))) & 0xffff;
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
    return io_store_step(trace, w->alloc_count[s], &w->group_fill[s], &w->last_epoch[s], smooth,
                         recip, epoch, weight);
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
            const int p = io_store_step(trace, alloc_count[s], &w->group_fill[s], &w->last_epoch[s],
                                        smooth, recip, epoch, &weight);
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
    int epochs_done = 0; // value lines whose epochs are in the slots' x values
    float epochs[EPOCHS_MAX]; // the epochs of the value lines after those
    point_slot slot[IO_LINE_MAX]; // a list names at most sv_count < IO_LINE_MAX SVs
};

void slots_put_epochs(slot_list *l)
{
    const int n = l->stored - l->epochs_done;
    for (int j = 0; j < l->count; ++j)
        std::memcpy(l->slot[j].x + l->epochs_done, l->epochs, static_cast<size_t>(n) * sizeof(float));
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
    }
    safe_free(file->traces);
    file->traces = nullptr;
}

namespace {

// The next line. The quick reading takes a common line at once and leaves
// the others to the block reader; the plain reading copies every line. With
// WantPlain, *plain tells whether the line holds only blanks, digits, '-' and
// '.'; the plain reading never says so, so that it takes every token apart
// the general way.
template <bool Quick, bool WantPlain>
[[gnu::always_inline]] inline const char *next_line(io_stream *in, char *buf, int *length, bool *plain)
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

// What both passes work on.
struct read_state {
    io_stream in;
    char *buf; // line buffer, IO_READ_PAD_BEFORE and IO_READ_PAD bytes wider
    plot_file *file;
    work_arrays w;
    int smooth; // N
    int every;  // D
    // The used value lines, counted from 0, that the counting pass found not
    // plain (holding more than blanks, digits, '-' and '.'), in order; from
    // line unplain_known on they are not listed, the list being full.
    static constexpr int UNPLAIN_MAX = 4096;
    int unplain[UNPLAIN_MAX];
    int unplain_count;
    int unplain_known;
};

// Notes used value line k as not plain.
void note_unplain(read_state *r, int k)
{
    if (r->unplain_count < read_state::UNPLAIN_MAX)
        r->unplain[r->unplain_count++] = k;
    else if (r->unplain_known > k)
        r->unplain_known = k;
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
    const bool by_runs = Quick && r->smooth == 1;
    int value_lines = 0; // used value lines read
    r->unplain_count = 0;
    r->unplain_known = Quick ? INT_MAX : 0;
    while (length > 0 && !is_end_line(line, length)) {
        const char *record = line[0] == ' ' ? io_skip_blanks(line) : line;
        if (!Quick || !keeps_list(record)) {
            if (run > 0 && io_field_int(record, nullptr) >= 0)
                add_run(&run, rec_count, w); // the list is about to change
            io_read_epoch_svs(r->file, record, &rec_count, w->rec_index);
        }
        const bool used = io_record_used(&decim_count, r->every, rec_count);
        if (used && by_runs) {
            ++run;
        } else if (used) {
            for (int j = 0; j < rec_count; ++j) {
                const int s = w->rec_index[j];
                if (s < 0)
                    continue;
                bump(&w->used_count[s]);
                if (io_count_step(&w->group_fill[s], &w->last_epoch[s], r->smooth, epoch))
                    bump(&w->alloc_count[s]);
            }
        }
        if (rec_count > 0) {
            int n = 0;
            bool plain = false;
            if (used) {
                const char *values = next_line<Quick, true>(&r->in, r->buf, &n, &plain);
                if (!plain) {
                    count_value_line(values, rec_count, w);
                    note_unplain(r, value_lines);
                }
                ++value_lines;
            } else {
                next_line<Quick, false>(&r->in, r->buf, &n, nullptr);
            }
        }
        line = next_record_line<Quick>(&r->in, r->buf, &length);
        epoch = epoch + 1.0f;
    }
    add_run(&run, rec_count, w);
}

// Storing pass, from the first record line, which the stream is at. Returns
// 1, or -1 after an empty value line.
template <bool Quick>
[[gnu::noinline]] int storing_pass(read_state *r, float first_epoch)
{
    work_arrays *w = &r->w;
    int length = 0;
    const char *line = next_line<Quick, false>(&r->in, r->buf, &length, nullptr);
    float epoch = first_epoch;
    std::printf("Will now read data points into memory\n");
    int decim_count = 1;
    int rec_count = 0;
    const int smooth = r->smooth;
    const float recip = static_cast<float>(1.0 / static_cast<double>(smooth));
    const bool by_slots = Quick && smooth == 1;
    int value_lines = 0;  // used value lines read
    int next_unplain = 0; // the next entry of r->unplain
    slot_list slots;
    while (length > 0 && !is_end_line(line, length)) {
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
            if (value_lines < r->unplain_known) {
                // Known from the counting pass.
                values = next_line<Quick, false>(&r->in, r->buf, &n, nullptr);
                plain = !(next_unplain < r->unplain_count && r->unplain[next_unplain] == value_lines);
                next_unplain += !plain;
            } else {
                values = next_line<Quick, true>(&r->in, r->buf, &n, &plain);
            }
            ++value_lines;
            if (n == 0) {
                if (slots.count >= 0)
                    slots_flush(&slots);
                std::printf("Empty data line found!\n");
                return -1;
            }
            if (slots.count >= 0 && slots.stored == slots.room)
                slots_flush(&slots); // a trace is full: the general way drops what it cannot hold
            if (plain && by_slots &&
                (slots.count >= 0 || (slots.count == slot_list::NONE && slots_set(&slots, rec_count, w, r->file)))) {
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
    }
    if (slots.count >= 0)
        slots_flush(&slots);
    for (int i = 0; i < r->file->sv_count; ++i)
        io_close_group(&r->file->traces[i], w->group_fill[i], recip);
    std::printf("Finished reading data\n");
    return 1;
}

// Header, then the per-SV counts and the arrays sized by the counting pass.
template <bool Quick>
int read_compact(const char *path, FILE *stream, plot_file *file)
{
    read_state r{};
    r.file = file;
    r.smooth = plot_settings[smooth_n] > 0 ? plot_settings[smooth_n] : 1;
    r.every = plot_settings[decimate_n] > 0 ? plot_settings[decimate_n] : 1;

    // Both buffers reach IO_READ_PAD bytes past any text they hold and
    // IO_READ_PAD_BEFORE bytes before it.
    char block_space[IO_READ_PAD_BEFORE + IO_BLOCK_SIZE + 1 + IO_READ_PAD] = {};
    io_stream_init(&r.in, stream, block_space + IO_READ_PAD_BEFORE, IO_BLOCK_SIZE);
    char buf_space[IO_READ_PAD_BEFORE + IO_LINE_MAX + IO_READ_PAD] = {};
    char *buf = buf_space + IO_READ_PAD_BEFORE;
    r.buf = buf;

    // Header: the COMPACT line, header lines, the SV line.
    const int first_length = io_get_line(&r.in, buf, IO_LINE_MAX);
    if (first_length == 0) {
        std::printf("First line of data file is empty!\nFile: %s\n", path);
        return -1;
    }
    if (first_length != 7 || std::memcmp(buf, "COMPACT", 7) != 0) {
        std::printf("File is not COMPACT format, can not read\nFile: %s\n", path);
        return -1;
    }
    while (std::strncmp(buf, "EPOCH", 5) != 0 && std::strncmp(buf, "SVS", 3) != 0) {
        io_get_line(&r.in, buf, IO_LINE_MAX);
        if (r.in.at_end) {
            std::printf("No EPOCH or SVS line\nFile: %s\n", path);
            return -1;
        }
    }
    const int sv_count = io_count_svs(buf);
    if (sv_count == 0) {
        std::printf("No SVS poairs in the header line!\nFile %s\n", path);
        return -1;
    }
    std::printf("%d SV's found\n", sv_count);

    file->traces = static_cast<sv_trace *>(safe_calloc(sv_count, sizeof(sv_trace), "trace header"));
    work_arrays &w = r.w;
    alloc_work(&w, sv_count);
    file->sv_count = sv_count;
    read_sv_numbers(buf, file);

    // Further header lines begin with a letter; the first line that does not
    // is the first record line. Both passes start there.
    const char *line = nullptr;
    int length = 0;
    do {
        line = next_line<Quick, false>(&r.in, buf, &length, nullptr);
        if (r.in.at_end) {
            std::printf("No data lines found\nFile: %s\n", path);
            free_work(&w);
            return -1;
        }
    } while (is_letter(line[0]));
    const long long first_record = r.in.line_at;
    const float first_epoch = static_cast<float>(leading_int(line));

    for (int i = 0; i < sv_count; ++i) {
        w.star_warn[i] = 1;
        file->traces[i].on = 0;
    }
    file->traces[0].on = 1;
    file->smooth_count = plot_settings[smooth_n];
    set_file_name(file, path);
    std::printf("Will now count data points in file\n");

    counting_pass<Quick>(&r, line, length, first_epoch);

    // Sizing.
    long long total_used = 0, total_alloc = 0, total_marks = 0;
    for (int i = 0; i < sv_count; ++i) {
        sv_trace *t = &file->traces[i];
        t->x = static_cast<float *>(safe_calloc(w.alloc_count[i] + 1, sizeof(float), "trace x values"));
        t->y = static_cast<float *>(safe_calloc(w.alloc_count[i] + 1, sizeof(float), "trace y values"));
        t->marks = static_cast<sv_mark *>(safe_calloc(w.mark_count[i] + 1, sizeof(sv_mark), "trace flags"));
        std::printf("%d points (%d allocated) and %d flags for SV%d\n", w.used_count[i],
                    w.alloc_count[i], w.mark_count[i], t->sv_number);
        total_used += w.used_count[i];
        total_alloc += w.alloc_count[i];
        total_marks += w.mark_count[i];
        w.group_fill[i] = 0;
    }
    std::printf("\n%lld points (%lld allocated) and %lld flags\n", total_used, total_alloc, total_marks);

    // Storing pass, from the same first record line.
    if (!io_stream_seek(&r.in, first_record)) {
        std::printf("Could not rewind file\nFile: %s\n", path);
        free_work(&w);
        return -1;
    }
    const int result = storing_pass<Quick>(&r, first_epoch);
    free_work(&w);
    return result;
}

} // namespace

int io_rdfl(const char *path, FILE *stream, plot_file *file)
{
    return read_compact<true>(path, stream, file);
}

int io_rdfl_plain(const char *path, FILE *stream, plot_file *file)
{
    return read_compact<false>(path, stream, file);
}
