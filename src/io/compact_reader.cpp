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
    if (io_decimal_quick(token + i, token + j + 1, &value) == 0)
        value = io_decimal_value(token + i, j - i + 1);
    return value;
}

// Start positions of the first max blank-separated tokens of a line of n
// characters, found sixteen characters at a time; returns how many there are.
int token_starts(const char *line, int n, int *starts, int max)
{
    int found = 0;
#if defined(__SSE2__)
    unsigned before = 0; // 1 when the character before the chunk is no blank
    for (int i = 0; i < n && found < max; i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + i));
        unsigned filled = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')))) & 0xffff;
        if (n - i < 16)
            filled &= (1u << (n - i)) - 1;
        unsigned first = filled & ~((filled << 1) | before);
        before = (filled >> 15) & 1;
        for (; first != 0 && found < max; first &= first - 1)
            starts[found++] = i + __builtin_ctz(first);
    }
#else
    for (int i = 0; i < n && found < max; ++i)
        if (line[i] != ' ' && (i == 0 || line[i - 1] == ' '))
            starts[found++] = i;
#endif
    return found;
}

// Value of a token of a line that holds only digits, '-', '.' and blanks.
float plain_value(const char *token)
{
    float value = 0.0f;
    if (io_decimal_plain(token, &value) == 0 &&
        io_decimal_quick(token, token + (IO_TOKEN_MAX - 1), &value) == 0)
        value = io_decimal_value(token, IO_TOKEN_MAX - 1);
    return value;
}

// Storing pass over a value line of a used record.
void store_value_line(const char *line, int n, int rec_count, work_arrays *w, plot_file *file,
                      int smooth, float recip, float epoch)
{
    // Plain numbers (the common case): all tokens are found first, so that
    // their conversions do not wait on one another.
    int starts[IO_LINE_MAX / 2 + 1];
    const bool plain = io_plain_numbers(line, n);
    const int found = plain ? token_starts(line, n, starts, rec_count) : 0;
    const char *pos = line;
    for (int j = 0; j < rec_count; ++j) {
        const int s = w->rec_index[j];
        const char *token = nullptr;
        int length = 0;
        if (!plain)
            pos = next_value_token(pos, &token, &length);
        if (s < 0)
            continue;
        sv_trace *trace = &file->traces[s];
        float weight = 1.0f;
        int p;
        if (smooth == 1) {
            // Without smoothing every value is a point of its own, and no
            // group is ever open.
            p = trace->n_points < w->alloc_count[s] ? trace->n_points++ : -1;
            if (p >= 0) {
                trace->x[p] = epoch;
                trace->y[p] = 0.0f;
            }
        } else {
            p = io_store_step(trace, w->alloc_count[s], &w->group_fill[s], &w->last_epoch[s],
                              smooth, recip, epoch, &weight);
        }
        if (p < 0)
            continue;
        float value = 0.0f;
        if (plain)
            value = j < found ? plain_value(line + starts[j]) : 0.0f;
        else
            value = take_token(token, length, trace, w->mark_count[s], p);
        io_add_value(trace, p, value, weight);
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

int io_rdfl(const char *path, FILE *stream, plot_file *file)
{
    const int smooth = plot_settings[smooth_n] > 0 ? plot_settings[smooth_n] : 1;
    const int every = plot_settings[decimate_n] > 0 ? plot_settings[decimate_n] : 1;

    // Both buffers reach IO_READ_PAD bytes past any text they hold.
    char block[IO_BLOCK_SIZE + 1 + IO_READ_PAD] = {};
    io_stream in;
    io_stream_init(&in, stream, block, IO_BLOCK_SIZE);
    char buf[IO_LINE_MAX + IO_READ_PAD] = {};

    // Header: the COMPACT line, header lines, the SV line.
    const int first_length = io_get_line(&in, buf, IO_LINE_MAX);
    if (first_length == 0) {
        std::printf("First line of data file is empty!\nFile: %s\n", path);
        return -1;
    }
    if (first_length != 7 || std::memcmp(buf, "COMPACT", 7) != 0) {
        std::printf("File is not COMPACT format, can not read\nFile: %s\n", path);
        return -1;
    }
    while (std::strncmp(buf, "EPOCH", 5) != 0 && std::strncmp(buf, "SVS", 3) != 0) {
        io_get_line(&in, buf, IO_LINE_MAX);
        if (in.at_end) {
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
    work_arrays w{};
    alloc_work(&w, sv_count);
    file->sv_count = sv_count;
    read_sv_numbers(buf, file);

    // Further header lines begin with a letter; the first line that does not
    // is the first record line. Both passes start there.
    const char *line = nullptr;
    int length = 0;
    do {
        line = io_read_line(&in, buf, IO_LINE_MAX, &length);
        if (in.at_end) {
            std::printf("No data lines found\nFile: %s\n", path);
            free_work(&w);
            return -1;
        }
    } while (is_letter(line[0]));
    const long long first_record = in.line_at;
    const float first_epoch = static_cast<float>(leading_int(line));

    for (int i = 0; i < sv_count; ++i) {
        w.star_warn[i] = 1;
        file->traces[i].on = 0;
    }
    file->traces[0].on = 1;
    file->smooth_count = plot_settings[smooth_n];
    set_file_name(file, path);
    std::printf("Will now count data points in file\n");

    // Counting pass.
    int decim_count = 1;
    int rec_count = 0;
    float epoch = first_epoch;
    int run = 0;
    while (length > 0 && !is_end_line(line, length)) {
        const char *record = io_skip_blanks(line);
        if (run > 0 && io_field_int(record, nullptr) >= 0)
            add_run(&run, rec_count, &w); // the list is about to change
        io_read_epoch_svs(file, record, &rec_count, w.rec_index);
        const bool used = io_record_used(&decim_count, every, rec_count);
        if (used && smooth == 1) {
            ++run;
        } else if (used) {
            for (int j = 0; j < rec_count; ++j) {
                const int s = w.rec_index[j];
                if (s < 0)
                    continue;
                bump(&w.used_count[s]);
                if (io_count_step(&w.group_fill[s], &w.last_epoch[s], smooth, epoch))
                    bump(&w.alloc_count[s]);
            }
        }
        if (rec_count > 0) {
            int n = 0;
            const char *values = io_read_line(&in, buf, IO_LINE_MAX, &n);
            if (used && !io_plain_numbers(values, n))
                count_value_line(values, rec_count, &w);
        }
        line = io_read_line(&in, buf, IO_LINE_MAX, &length);
        epoch = epoch + 1.0f;
    }
    add_run(&run, rec_count, &w);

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
    int result = 1;
    if (!io_stream_seek(&in, first_record)) {
        std::printf("Could not rewind file\nFile: %s\n", path);
        free_work(&w);
        return -1;
    }
    line = io_read_line(&in, buf, IO_LINE_MAX, &length);
    epoch = first_epoch;
    std::printf("Will now read data points into memory\n");
    decim_count = 1;
    rec_count = 0;
    const float recip = static_cast<float>(1.0 / static_cast<double>(smooth));
    while (length > 0 && !is_end_line(line, length)) {
        io_read_epoch_svs(file, io_skip_blanks(line), &rec_count, w.rec_index);
        const bool used = io_record_used(&decim_count, every, rec_count);
        if (used) {
            int n = 0;
            const char *values = io_read_line(&in, buf, IO_LINE_MAX, &n);
            if (n == 0) {
                std::printf("Empty data line found!\n");
                result = -1;
                break;
            }
            store_value_line(values, n, rec_count, &w, file, smooth, recip, epoch);
        } else if (rec_count > 0) {
            int n = 0;
            io_read_line(&in, buf, IO_LINE_MAX, &n);
        }
        line = io_read_line(&in, buf, IO_LINE_MAX, &length);
        epoch = epoch + 1.0f;
    }
    if (result == 1) {
        for (int i = 0; i < sv_count; ++i)
            io_close_group(&file->traces[i], w.group_fill[i], recip);
        std::printf("Finished reading data\n");
    }
    free_work(&w);
    return result;
}
