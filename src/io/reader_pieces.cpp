// The storing pass in pieces, in parallel on the worker threads: each piece
// starts where the counting pass noted it, with its own reader by position
// on the file's descriptor, and the pieces are checked to fit together.
#include "io/reader_state.h"

#include "io/messages.h"
#include "platform/memory.h"
#include "platform/workers.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace compact
{

namespace
{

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
    value_range *ranges; // per SV, of the x and then the y values the piece stored
};

// The pieces' read blocks are one block, BLOCK_STRIDE bytes apart, from the
// C heap: it keeps their pages when the pieces end, for the screen and the
// picture after the load. From the traces' chunks, a block of a MiB asked
// for huge pages for every block after it, and giving its pages back
// flushed the address translations of every processor (a sixth of a
// millisecond on 15 threads).
constexpr int BLOCK_STRIDE = (BLOCK_SPACE + 63) / 64 * 64;

char *alloc_read_blocks(int n)
{
    void *blocks = std::calloc(static_cast<size_t>(n), BLOCK_STRIDE);
    if (blocks == nullptr)
        io_out_of_memory("io_rdfl temp");
    return static_cast<char *>(blocks);
}

void piece_job_set(piece_job *job, const read_state *r, int k, int fd, char *block_space)
{
    const int sv_count = r->file->sv_count;
    const piece_start &from = r->pieces[k];
    const bool last = k + 1 == r->piece_count;
    const char *tag = "io_rdfl temp";
    job->block_space = block_space;
    job->buf_space = static_cast<char *>(safe_calloc(BUF_SPACE, 1, tag));
    job->view = static_cast<sv_trace *>(safe_calloc(sv_count, sizeof(sv_trace), tag));
    job->ranges = static_cast<value_range *>(safe_calloc(2 * sv_count, sizeof(value_range), tag));
    read_state *s = &job->state;
    alloc_work(&s->w, sv_count);
    const bool gaps = r->w.missing != nullptr;
    if (gaps)
        alloc_gap_work(&s->w, sv_count);
    s->w.every = r->w.every;
    for (int i = 0; i < sv_count; ++i) {
        job->view[i] = r->file->traces[i];
        job->view[i].n_points = from.points[i];
        job->view[i].n_marks = from.marks[i];
        // A piece holds no more than the counting pass found in it.
        s->w.alloc_count[i] = last ? r->w.alloc_count[i] : r->pieces[k + 1].points[i];
        s->w.mark_count[i] = last ? r->w.mark_count[i] : r->pieces[k + 1].marks[i];
        if (gaps) {
            // The marks of a missing value wait on the point index that the
            // SV's next point takes, in this piece or a later one.
            job->view[i].n_loose = from.loose[i];
            s->w.star_marks[i] = last ? r->w.star_marks[i] : r->pieces[k + 1].loose[i];
        }
    }
    job->file = *r->file;
    job->file.traces = job->view;
    io_stream_init_at(&s->in, fd, from.offset, job->block_space + IO_READ_PAD_BEFORE,
                      IO_BLOCK_SIZE);
    s->in.feed = r->in.feed;
    s->buf = job->buf_space + IO_READ_PAD_BEFORE;
    s->file = &job->file;
    s->smooth = r->smooth;
    s->every = r->every;
    job->records = last ? LLONG_MAX : r->pieces[k + 1].records - from.records;
    job->done = 0;
    job->result = 0;
}

void piece_job_free(piece_job *job)
{
    free_work(&job->state.w);
    safe_free(job->view);
    safe_free(job->ranges);
    safe_free(job->buf_space);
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
    // The ranges of what the piece stored, while it is still in this
    // processor's cache; joined in the order of the pieces, they are the
    // traces' ranges, and the autoscale need not read the points again.
    const int sv_count = job->file.sv_count;
    for (int i = 0; i < sv_count; ++i) {
        const sv_trace &t = job->view[i];
        const int from = b->pieces[k].points[i];
        const int n = t.n_points - from;
        if (n > 0) {
            io_range_take_all(&job->ranges[2 * i], t.x + from, n);
            io_range_take_all(&job->ranges[2 * i + 1], t.y + from, n);
        }
    }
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
        if (r->w.star_marks != nullptr &&
            job->view[i].n_loose != (last ? r->w.star_marks[i] : r->pieces[k + 1].loose[i]))
            return false;
    }
    return true;
}

} // namespace

// The storing pass in the pieces the counting pass noted, in parallel on
// the waiting threads and this one. Returns 1, or -1 when a piece met an empty
// value line after pieces that all fit; 0 when the pieces did not fit
// together (the file changed under the reader), the traces then being empty
// again for the storing pass in one piece.
int store_in_pieces(read_state *r, int fd)
{
    const int n = r->piece_count;
    const int sv_count = r->file->sv_count;
    piece_job *jobs = static_cast<piece_job *>(safe_calloc(n, sizeof(piece_job), "io_rdfl temp"));
    char *blocks = alloc_read_blocks(n);
    for (int k = 0; k < n; ++k)
        piece_job_set(&jobs[k], r, k, fd, blocks + static_cast<size_t>(k) * BLOCK_STRIDE);
    piece_batch batch{jobs, r->pieces};
    memory_prefault_stop(); // the pieces take every processor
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
        if (result == 1) {
            for (int k = 0; k < n; ++k) {
                io_range_join(&t->x_range, jobs[k].ranges[2 * i]);
                io_range_join(&t->y_range, jobs[k].ranges[2 * i + 1]);
            }
            t->range_points = last[i].n_points;
        }
        t->n_points = result == 0 ? 0 : last[i].n_points;
        t->n_marks = result == 0 ? 0 : last[i].n_marks;
        t->n_loose = result == 0 ? 0 : last[i].n_loose;
        if (result != 1) {
            // Later pieces stored beyond where the one-piece pass stops.
            const size_t points = static_cast<size_t>(r->w.alloc_count[i]) + 1;
            const size_t marks = static_cast<size_t>(r->w.mark_count[i]) + 1;
            const size_t p = static_cast<size_t>(t->n_points), m = static_cast<size_t>(t->n_marks);
            std::memset(t->x + p, 0, (points - p) * sizeof(float));
            std::memset(t->y + p, 0, (points - p) * sizeof(float));
            std::memset(t->marks + m, 0, (marks - m) * sizeof(sv_mark));
            if (t->loose != nullptr) {
                const size_t loose = static_cast<size_t>(r->w.star_marks[i]) + 1;
                const size_t l = static_cast<size_t>(t->n_loose);
                std::memset(t->loose + l, 0, (loose - l) * sizeof(sv_loose_mark));
            }
        }
    }
    for (int k = 0; k < n; ++k)
        piece_job_free(&jobs[k]);
    std::free(blocks);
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
int piece_fd(FILE *stream, long long offset, text_feed *feed, long long *data_bytes)
{
    // A text in memory is read through its feed: its pieces take no
    // descriptor, and 0 stands for one.
    const int fd = stream != nullptr ? ::fileno(stream) : 0;
    // A text still being written is cut by the length its header gives;
    // when it gives none, once it is written whole.
    if (feed != nullptr) {
        const long long whole = feed->expected >= 0 ? feed->expected : feed_wait(feed, LLONG_MAX);
        *data_bytes = whole - offset;
        return fd >= 0 && *data_bytes > 0 ? fd : -1;
    }
    struct stat info {
    };
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    *data_bytes = static_cast<long long>(info.st_size) - offset;
    return fd;
}
} // namespace compact
