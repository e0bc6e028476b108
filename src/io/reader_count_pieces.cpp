// The counting pass in pieces, in parallel on the worker threads, for a
// reading without smoothing, decimation or gaps. There the only state that
// crosses from one record to the next is the SV list in force, and a record
// line with a count of its own sets it afresh; so a piece that starts at such
// a line counts its records as the pass in one piece would. Where a piece
// starts is found from the bytes after a cut, which can be wrong (a value
// line of whole numbers looks like a record line): the piece before must end
// exactly there, on a record line, or the pieces are dropped and the file
// is counted in one piece.
//
// Sections: finding where a piece starts; one piece; joining the pieces.
#include "io/reader_state.h"

#include "io/compact_reader.h"
#include "io/messages.h"
#include "io/repeat_records.h"
#include "platform/workers.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace compact
{

namespace
{

// ---- finding where a piece starts ------------------------------------------

// Whether a line (NUL-terminated) would set the SV list afresh as the first
// record line of a piece: a count of its own that is not negative, and no
// '.' (a value line nearly always has one).
bool starts_list(const char *line)
{
    const char *record = line[0] == ' ' ? io_skip_blanks(line) : line;
    if (record[0] < '0' || record[0] > '9' || keeps_list(record))
        return false;
    if (std::strchr(line, '.') != nullptr)
        return false;
    return io_field_int(record, nullptr) >= 0;
}

// The place of the first line at or after cut that starts a list, within
// limit bytes of it; -1 for none. Lists change seldom (most record lines
// keep the one before), so the search reads on a block at a time, into
// bytes (look bytes and one more).
long long piece_line_after(int fd, text_feed *feed, long long cut, long long limit, char *bytes,
                           int look)
{
    long long from = cut - 1; // the line feed before a line that begins at cut
    while (from < cut + limit) {
        ssize_t got = 0;
        if (feed != nullptr && feed->data != nullptr) {
            const long long held = feed_wait(feed, from + look);
            got = static_cast<ssize_t>(std::clamp<long long>(held - from, 0, look));
            std::memcpy(bytes, feed->data + from, static_cast<size_t>(got));
        } else {
            if (feed != nullptr)
                feed_wait(feed, from + look);
            got = ::pread(fd, bytes, static_cast<size_t>(look), static_cast<off_t>(from));
        }
        if (got <= 0)
            return -1;
        bytes[got] = '\0';
        char *p = static_cast<char *>(std::memchr(bytes, '\n', static_cast<size_t>(got)));
        while (p != nullptr) {
            char *line = p + 1;
            char *end = static_cast<char *>(
                std::memchr(line, '\n', static_cast<size_t>(bytes + got - line)));
            if (end == nullptr)
                break; // the line may go on past what was read
            *end = '\0';
            if (starts_list(line))
                return from + (line - bytes);
            p = end;
        }
        if (p == nullptr || p == bytes || got < look)
            return -1;     // a line longer than the block, or the file's end
        from += p - bytes; // from the last line feed read
    }
    return -1;
}

// ---- one piece -------------------------------------------------------------

// A piece reads its bytes a smaller block at a time than the storing pass:
// the blocks are cleared as the pieces are set up, on one thread. The
// search for where a piece starts reads into the same block.
constexpr int COUNT_BLOCK = 1 << 14;
static_assert(COUNT_BLOCK > 2 * IO_LINE_MAX);

// Where a piece is cut: it starts at the first line at or after cut that
// starts a list (the first piece at the first record line), and ends where
// the next piece starts. Each piece looks for both places itself, on its
// thread; the pieces are checked to agree once they are counted.
struct count_cuts {
    int fd;
    text_feed *feed; // a text still being written (null: whole)
    long long first; // the first record line
    long long step;  // bytes from one cut to the next
    int n;           // pieces
};

struct count_job {
    read_state state;
    plot_file file;
    char *block_space;
    char *buf_space;
    const count_cuts *cuts;
    bool placed;      // both places found
    long long offset; // the first record line
    long long end;    // where the next piece starts (LLONG_MAX: none; -1: went past it)
    long long records;
    bool reached_end; // stopped on the record line at end, not at the data's end
};

// The place where piece k starts; -1 when none is found.
long long piece_start_of(const count_cuts &c, int k, char *bytes)
{
    if (k == 0)
        return c.first;
    return piece_line_after(c.fd, c.feed, c.first + k * c.step, c.step / 2, bytes, COUNT_BLOCK);
}

// Finds where the piece starts and ends, and lays its reader there; false
// when a place is not found.
bool place_piece(count_job *job, int k)
{
    const count_cuts &c = *job->cuts;
    char *bytes = job->block_space + IO_READ_PAD_BEFORE;
    job->offset = piece_start_of(c, k, bytes);
    job->end = k + 1 < c.n ? piece_start_of(c, k + 1, bytes) : LLONG_MAX;
    if (job->offset < 0 || job->end < 0)
        return false;
    io_stream_init_at(&job->state.in, c.fd, job->offset, bytes, COUNT_BLOCK);
    job->state.in.feed = c.feed;
    return true;
}

void count_job_run(void *arg, int k)
{
    count_job *job = &static_cast<count_job *>(arg)[k];
    job->placed = place_piece(job, k);
    if (!job->placed)
        return;
    read_state *r = &job->state;
    work_arrays *w = &r->w;
    int length = 0;
    const char *line = next_line<true, false>(&r->in, r->buf, &length, nullptr);
    int rec_count = 0;
    int run = 0;
    long long records = 0;
    while (length > 0 && !is_end_line(line, length)) {
        if (r->in.line_at >= job->end) {
            job->reached_end = r->in.line_at == job->end;
            if (!job->reached_end)
                job->end = -1; // went past it: it was no record line
            break;
        }
        const char *record = line[0] == ' ' ? io_skip_blanks(line) : line;
        if (!keeps_list(record)) {
            if (run > 0 && io_field_int(record, nullptr) >= 0)
                add_run(&run, rec_count, w);
            io_read_epoch_svs(&job->file, record, &rec_count, w->rec_index);
        }
        if (rec_count > 0) {
            ++run;
            int n = 0;
            bool digits = false;
            const char *values = next_line<true, true>(&r->in, r->buf, &n, &digits);
            if (!digits)
                count_value_line(values, rec_count, w);
            // The records after it that only repeat the list, many at once.
            const long long k = io_take_repeat_records(&r->in, job->end);
            run += static_cast<int>(k);
            records += k;
        }
        line = next_record_line<true>(&r->in, r->buf, &length);
        ++records;
    }
    add_run(&run, rec_count, w);
    job->records = records;
}

void count_job_set(count_job *job, const read_state *r, const count_cuts *cuts)
{
    const int sv_count = r->file->sv_count;
    const char *tag = "io_rdfl temp";
    job->block_space = static_cast<char *>(
        safe_calloc(IO_READ_PAD_BEFORE + COUNT_BLOCK + 1 + IO_READ_PAD, 1, tag));
    job->buf_space = static_cast<char *>(safe_calloc(BUF_SPACE, 1, tag));
    read_state *s = &job->state;
    alloc_work(&s->w, sv_count);
    s->w.every = 1;
    s->w.warned = static_cast<int *>(safe_calloc(sv_count, sizeof(int), tag));
    for (int i = 0; i < sv_count; ++i)
        s->w.star_warn[i] = 1;
    job->file = *r->file; // the SV count is all a record line needs
    s->buf = job->buf_space + IO_READ_PAD_BEFORE;
    s->file = &job->file;
    s->smooth = 1;
    s->every = 1;
    job->cuts = cuts;
}

void count_job_free(count_job *job)
{
    safe_free(job->state.w.warned);
    free_work(&job->state.w);
    safe_free(job->buf_space);
    safe_free(job->block_space);
}

// ---- joining the pieces ----------------------------------------------------

int add_capped(int a, int b)
{
    const long long n = static_cast<long long>(a) + b;
    return n < INT_MAX - 1 ? static_cast<int>(n) : INT_MAX - 1;
}

// Notes piece k of the storing pass at job's first record line, with the
// counts of the pieces before it.
void note_counted_piece(read_state *r, const count_job *job, long long records, float epoch)
{
    const int sv_count = r->file->sv_count;
    piece_start *p = &r->pieces[r->piece_count++];
    p->offset = job->offset;
    p->records = records;
    p->epoch = epoch;
    p->decim_count = 1;
    p->rec_count = 0; // the line sets its own list
    std::memcpy(p->points, r->w.alloc_count, static_cast<size_t>(sv_count) * sizeof(int));
    std::memcpy(p->marks, r->w.mark_stored, static_cast<size_t>(sv_count) * sizeof(int));
}

// Adds the counts of a piece that fits to those of the file, saying its
// '*' warnings that are still due.
void join_counts(read_state *r, const count_job *job)
{
    const work_arrays &from = job->state.w;
    work_arrays *w = &r->w;
    for (int i = 0; i < r->file->sv_count; ++i) {
        w->used_count[i] = add_capped(w->used_count[i], from.used_count[i]);
        w->alloc_count[i] = w->used_count[i];
        w->mark_count[i] = add_capped(w->mark_count[i], from.mark_count[i]);
        w->mark_stored[i] = add_capped(w->mark_stored[i], from.mark_stored[i]);
    }
    for (int j = 0; j < from.n_warned; ++j) {
        const int s = from.warned[j];
        if (w->star_warn[s] == 1) {
            io_warn("*'s in data! sv %d\n", s);
            w->star_warn[s] = 0;
        }
    }
}

} // namespace

bool count_in_pieces_wanted(const read_state *r)
{
    // In two pieces (two processors) the parallel count measured no faster
    // than the pass in one piece.
    return r->pieces_wanted >= 3 && r->smooth == 1 && r->every == 1 && r->w.missing == nullptr;
}

bool count_in_pieces(read_state *r, int fd, long long first_offset, float first_epoch)
{
    const int wanted = r->pieces_wanted;
    if (fd < 0 || !count_in_pieces_wanted(r))
        return false;
    const count_cuts cuts{fd, r->in.feed, first_offset, r->cut_bytes, wanted};
    const int n = wanted;
    count_job *jobs = static_cast<count_job *>(safe_calloc(n, sizeof(count_job), "io_rdfl temp"));
    for (int k = 0; k < n; ++k)
        count_job_set(&jobs[k], r, &cuts);
    workers_run(n, count_job_run, jobs);
    // Every piece found where it starts, after where the one before starts
    // and where that one found it to end (the file may change in between);
    // otherwise the pass in one piece notes them all.
    bool placed = true;
    for (int k = 0; k < n && placed; ++k)
        placed =
            jobs[k].placed &&
            (k == 0 || (jobs[k].offset > jobs[k - 1].offset && jobs[k].offset == jobs[k - 1].end));
    if (!placed) {
        for (int k = 0; k < n; ++k)
            count_job_free(&jobs[k]);
        safe_free(jobs);
        return false;
    }

    // The pieces fit while each ended on the record line where the next one
    // starts; the first that ended otherwise ended the data (or missed).
    int used = 0;
    bool fits = true;
    while (used < n) {
        const count_job &job = jobs[used++];
        if (job.end == -1) {
            fits = false;
            break;
        }
        if (!job.reached_end)
            break;
    }
    if (fits) {
        float epoch = first_epoch;
        float last = NAN;
        bool stall = false;
        long long records = 0;
        for (int k = 0; k < used; ++k) {
            note_counted_piece(r, &jobs[k], records, epoch);
            join_counts(r, &jobs[k]);
            epoch = step_epochs(epoch, records, records + jobs[k].records, &last, &stall);
            records += jobs[k].records;
        }
        r->records = records;
        r->epochs_stall = stall;
    }
    for (int k = 0; k < n; ++k)
        count_job_free(&jobs[k]);
    safe_free(jobs);
    return fits;
}

} // namespace compact
