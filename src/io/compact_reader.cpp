// Loading a COMPACT file: the header read into a value (the SV line and the
// line reader after it), then the named steps of one reading from that
// value (reader_passes.cpp holds the passes, reader_pieces.cpp the pieces),
// and the check that the reading is that of one version of the file.
//
// Sections: the SV line and the file name; records and traces; the steps of
// a load; one version of the file; entry points.
#include "io/compact_reader.h"

#include "io/gaps.h"
#include "io/messages.h"
#include "io/reader_state.h"
#include "io/smoothing.h"
#include "io/sv_labels.h"
#include "platform/memory.h"
#include "platform/text_feed.h"
#include "platform/workers.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace compact;

namespace
{

// ---- the SV line and the file name -----------------------------------------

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

// With labels: the labels of the SV line, before the SV numbers change it.
void read_sv_labels(const char *line, plot_file *file)
{
    auto *labels = static_cast<char(*)[SV_LABEL_MAX]>(
        safe_calloc(file->sv_count, SV_LABEL_MAX, "io_rdfl temp"));
    io_sv_labels(line, file->sv_count, labels);
    for (int i = 0; i < file->sv_count; ++i)
        std::memcpy(file->traces[i].label, labels[i], SV_LABEL_MAX);
    safe_free(labels);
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

// ---- records and traces ----------------------------------------------------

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

// ---- the steps of a load ---------------------------------------------------

// Where the records of a file begin, and how its storing pass is cut.
struct record_start {
    long long offset; // the first record line's place in the file
    float epoch;      // the first epoch: the first record line's count
    int fd;           // the descriptor the pieces read; -1: one piece
    int *piece_ints;  // the per-SV arrays of the pieces, in one block
};

io_file_version version_of(FILE *stream, const text_feed *feed);

// The header: the COMPACT line, header lines up to the SV line. False after
// saying why the file was rejected.
bool read_compact_header(const char *path, FILE *stream, text_feed *feed, io_compact_header *h)
{
    // Bytes that the stream already holds in its buffer (a look at the
    // first line fills it) may be of a version older than the one taken
    // here: they are dropped, so that every byte read is read after it.
    if (stream != nullptr && feed == nullptr)
        std::fflush(stream);
    h->version = version_of(stream, feed);
    // The threads of the passes in pieces start while the header is read, so
    // that they wait for the pieces when the counting pass begins: a thread
    // takes tens of microseconds to start, one after another.
    if (h->version.known)
        workers_start(pieces_for(static_cast<long long>(h->version.info.st_size), 0));
    h->start = stream != nullptr ? std::ftell(stream) : 0;
    h->ok = false;
    h->sv_line.clear();
    h->sv_count = 0;
    h->block.assign(BLOCK_SPACE, 0);
    io_stream_init(&h->in, stream, h->block.data() + IO_READ_PAD_BEFORE, IO_BLOCK_SIZE);
    h->in.feed = feed;
    char buf_space[BUF_SPACE] = {};
    char *buf = buf_space + IO_READ_PAD_BEFORE;
    const int first_length = io_get_line(&h->in, buf, IO_LINE_MAX);
    if (first_length == 0) {
        io_say("First line of data file is empty!\nFile: %s\n", path);
        return false;
    }
    if (first_length != 7 || std::memcmp(buf, "COMPACT", 7) != 0) {
        io_say("File is not COMPACT format, can not read\nFile: %s\n", path);
        return false;
    }
    while (std::strncmp(buf, "EPOCH", 5) != 0 && std::strncmp(buf, "SVS", 3) != 0) {
        io_get_line(&h->in, buf, IO_LINE_MAX);
        if (h->in.at_end) {
            io_say("No EPOCH or SVS line\nFile: %s\n", path);
            return false;
        }
    }
    const int sv_count = io_count_svs(buf);
    if (sv_count == 0) {
        io_say("No SVS poairs in the header line!\nFile %s\n", path);
        return false;
    }
    io_say("%d SV's found\n", sv_count);
    h->sv_line = buf;
    h->sv_count = sv_count;
    h->ok = true;
    return true;
}

// The traces and working arrays of the header's SVs; the reading goes on
// from the header's line reader.
void start_traces(read_state *r, const io_compact_header &header, const read_options &options)
{
    char *buf = r->buf;
    std::memcpy(buf, header.sv_line.c_str(), header.sv_line.size() + 1);
    const int sv_count = header.sv_count;
    plot_file *file = r->file;
    file->traces = static_cast<sv_trace *>(safe_calloc(sv_count, sizeof(sv_trace), "trace header"));
    alloc_work(&r->w, sv_count);
    if (options.gaps)
        alloc_gap_work(&r->w, sv_count);
    r->w.every = r->every;
    file->sv_count = sv_count;
    if (options.labels)
        read_sv_labels(buf, file);
    read_sv_numbers(buf, file);
    // A label that names a satellite ("05:G05") gives the SV its identity;
    // without labels an SV is its number, as the SV line gives it.
    for (int i = 0; i < sv_count; ++i) {
        sv_trace &t = file->traces[i];
        t.id = sv_id_of_entry(t.sv_number, options.labels ? t.label : nullptr);
    }
}

// Further header lines begin with a letter; the first line that does not is
// the first record line, where both passes start. False (after saying so)
// when the file ends first.
template <bool Fast>
bool find_first_record(const char *path, read_state *r, const char **line, int *length,
                       record_start *start)
{
    do {
        *line = next_line<Fast, false>(&r->in, r->buf, length, nullptr);
        if (r->in.at_end) {
            io_say("No data lines found\nFile: %s\n", path);
            return false;
        }
    } while (is_letter((*line)[0]));
    start->offset = r->in.line_at;
    start->epoch = static_cast<float>(leading_int(*line));
    r->file->first_epoch = start->epoch;
    return true;
}

// The file record before the counting pass: the smoothing count as given,
// the file's name.
void start_file(read_state *r, const read_options &options, const char *path)
{
    plot_file *file = r->file;
    for (int i = 0; i < file->sv_count; ++i)
        r->w.star_warn[i] = 1;
    file->smooth_count = options.smooth_n;
    set_file_name(file, path);
}

// The storing pass without smoothing can be cut into pieces stored in
// parallel: a value then makes a point of its own, so no point gathers values
// from two pieces. As many pieces as the file's size and the machine make
// worth while, or as the probe asks for (one for the reference reading, for
// smoothing and for streams that are no regular file); the counting pass
// notes where they begin.
template <bool Fast> void plan_pieces(read_state *r, FILE *stream, int pieces, record_start *start)
{
    long long data_bytes = 0;
    start->fd =
        Fast && r->smooth == 1 ? piece_fd(stream, start->offset, r->in.feed, &data_bytes) : -1;
    if (start->fd < 0)
        return;
    r->pieces_wanted = pieces_for(data_bytes, pieces);
    if (r->pieces_wanted <= 1)
        return;
    const int k = r->pieces_wanted;
    const int sv_count = r->file->sv_count;
    r->pieces = static_cast<piece_start *>(safe_calloc(k, sizeof(piece_start), "io_rdfl temp"));
    start->piece_ints =
        static_cast<int *>(safe_calloc(4 * k * sv_count, sizeof(int), "io_rdfl temp"));
    for (int i = 0; i < k; ++i) {
        r->pieces[i].rec_index = start->piece_ints + (4 * i) * sv_count;
        r->pieces[i].points = start->piece_ints + (4 * i + 1) * sv_count;
        r->pieces[i].marks = start->piece_ints + (4 * i + 2) * sv_count;
        r->pieces[i].loose = start->piece_ints + (4 * i + 3) * sv_count;
    }
    r->cut_bytes = std::max<long long>(data_bytes / k, 1);
    r->next_cut = start->offset;
    // Counted in one piece (one or two processors), or waiting for its text
    // as it is decompressed, the file leaves processors idle: one faults in
    // the traces' arrays meanwhile, which take about a byte per byte of data
    // (a point's x and y for a value of about eight characters), fewer with
    // decimation. The storing pass stops it.
    if (!count_in_pieces_wanted(r) || r->in.feed != nullptr)
        memory_prefault_ahead(static_cast<size_t>(data_bytes / r->every));
    workers_start(k); // they start while the counting pass runs
}

// The traces' arrays, as large as the counting pass found them, and the
// counts said per SV and in all.
void size_traces(read_state *r)
{
    const work_arrays &w = r->w;
    long long total_used = 0, total_alloc = 0, total_marks = 0;
    for (int i = 0; i < r->file->sv_count; ++i) {
        sv_trace *t = &r->file->traces[i];
        t->x = static_cast<float *>(
            safe_calloc(w.alloc_count[i] + 1, sizeof(float), "trace x values"));
        t->y = static_cast<float *>(
            safe_calloc(w.alloc_count[i] + 1, sizeof(float), "trace y values"));
        t->marks = static_cast<sv_mark *>(
            safe_calloc(w.mark_count[i] + 1, sizeof(sv_mark), "trace flags"));
        if (w.missing != nullptr) {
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
}

// Storing pass, from the same first record line: in the pieces planned, or
// in one piece (also when the pieces did not fit together). Returns 1, or -1
// after saying why the data end early.
template <bool Fast>
int store_data(const char *path, read_state *r, const record_start &start, io_pieces_probe *probe)
{
    if (!io_stream_seek(&r->in, start.offset)) {
        io_say("Could not rewind file\nFile: %s\n", path);
        return -1;
    }
    io_say("Will now read data points into memory\n");
    int result = 0;
    if (r->piece_count > 1)
        result = store_in_pieces(r, start.fd);
    if (probe != nullptr)
        probe->stored_in = result != 0 ? r->piece_count : 1;
    if (result == 0) {
        piece_start from{};
        from.offset = start.offset;
        from.epoch = start.epoch;
        from.decim_count = 1;
        from.rec_index = r->w.rec_index;
        long long done = 0;
        result = storing_pass<Fast>(r, from, LLONG_MAX, &done);
    }
    if (result != 1) {
        io_say("Empty data line found!\n");
        return result;
    }
    const float recip = static_cast<float>(1.0 / static_cast<double>(r->smooth));
    for (int i = 0; i < r->file->sv_count; ++i) {
        sv_trace *t = &r->file->traces[i];
        io_close_group(t, r->w.group_fill[i], recip);
        if (r->w.missing != nullptr) {
            if (r->smooth == 1)
                io_breaks_from_epochs(t, r->every);
            io_settle_loose_marks(t);
        }
    }
    io_say("Finished reading data\n");
    return 1;
}

// One reading of the file after its header: the counting pass, the traces
// sized, the storing pass.
template <bool Fast>
int read_once(const char *path, FILE *stream, const io_compact_header &header, plot_file *file,
              const read_options &options, io_pieces_probe *probe)
{
    read_state r{};
    r.file = file;
    r.smooth = options.smooth_n > 0 ? options.smooth_n : 1;
    r.every = options.decimate_n > 0 ? options.decimate_n : 1;
    r.next_cut = LLONG_MAX;
    r.in = header.in; // its block stays the header's, and it reads through the feed
    char buf_space[BUF_SPACE] = {};
    r.buf = buf_space + IO_READ_PAD_BEFORE;

    start_traces(&r, header, options);
    const char *line = nullptr;
    int length = 0;
    record_start start{0, 0.0f, -1, nullptr};
    if (!find_first_record<Fast>(path, &r, &line, &length, &start)) {
        free_work(&r.w);
        return -1;
    }
    start_file(&r, options, path);
    io_say("Will now count data points in file\n");
    plan_pieces<Fast>(&r, stream, probe != nullptr ? probe->pieces : 0, &start);
    if (!Fast || !count_in_pieces(&r, start.fd, start.offset, start.epoch))
        counting_pass<Fast>(&r, line, length, start.epoch);
    // A text whose decompression failed is not stored: the file is reported
    // as corrupt or too large, and what the reading said is dropped.
    if (options.feed != nullptr && options.feed->failed.load()) {
        safe_free(start.piece_ints);
        safe_free(r.pieces);
        free_work(&r.w);
        return -1;
    }
    if (r.epochs_stall)
        io_warn("Epochs past 16777216 lose their spacing\nFile: %s\n", path);
    size_traces(&r);
    if (probe != nullptr && probe->between != nullptr)
        probe->between(probe->arg);
    const int result = store_data<Fast>(path, &r, start, probe);
    safe_free(start.piece_ints);
    safe_free(r.pieces);
    free_work(&r.w);
    return result;
}

// ---- one version of the file -----------------------------------------------

// What tells one version of a file from another: its identity, size,
// modification and change times, and a checksum of its start. The change
// time moves on every write, also when the modification time is put back
// (as copies that keep times do); the checksum catches a rewrite within one
// tick of a coarse clock. A write sets the change time as it begins, so a
// rewrite in place under way when the version is taken goes on without
// moving it: it is seen at the file's end, which such a rewrite reaches
// last, by a checksum of the end as well. Unknown for a stream without a descriptor, for
// anything but a regular file and for a text still being decompressed (a
// memory file that only grows, and that nothing else writes).
using file_version = io_file_version;

constexpr size_t HEAD_SUM_BYTES = 16 * 1024;

// FNV-1a of HEAD_SUM_BYTES of the file from `from`: cheap, and enough to
// tell a start or an end rewritten in place.
uint64_t bytes_sum(int fd, off_t from)
{
    char bytes[4096];
    uint64_t sum = 1469598103934665603ull;
    for (size_t at = 0; at < HEAD_SUM_BYTES;) {
        const ssize_t got = ::pread(fd, bytes, sizeof bytes, from + static_cast<off_t>(at));
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i)
            sum = (sum ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
        at += static_cast<size_t>(got);
    }
    return sum;
}

io_file_version version_of(FILE *stream, const text_feed *feed)
{
    file_version v{};
    if (feed != nullptr)
        return v;
    const int fd = ::fileno(stream);
    // Only a regular file has versions: the times of a pipe or a device
    // change as it is written, not as what it reads back changes.
    v.known = fd >= 0 && ::fstat(fd, &v.info) == 0 && S_ISREG(v.info.st_mode);
    if (v.known) {
        v.head_sum = bytes_sum(fd, 0);
        const off_t size = v.info.st_size;
        v.tail_sum = size > off_t{HEAD_SUM_BYTES} ? bytes_sum(fd, size - off_t{HEAD_SUM_BYTES}) : 0;
    }
    return v;
}

bool same_time(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool same_version(const file_version &a, const file_version &b)
{
    if (!a.known || !b.known)
        return a.known == b.known;
    return a.info.st_dev == b.info.st_dev && a.info.st_ino == b.info.st_ino &&
           a.info.st_size == b.info.st_size && same_time(a.info.st_mtim, b.info.st_mtim) &&
           same_time(a.info.st_ctim, b.info.st_ctim) && a.head_sum == b.head_sum &&
           a.tail_sum == b.tail_sum;
}

// A stream of its own over the file, at start: a new reading must not take
// bytes that the stream of the last one holds in its buffer (the header
// among them) for the file's new bytes.
FILE *stream_again(FILE *stream, long start)
{
    const int fd = ::dup(::fileno(stream));
    if (fd < 0)
        return nullptr;
    FILE *again = ::fdopen(fd, "r");
    if (again == nullptr) {
        ::close(fd);
        return nullptr;
    }
    if (std::fseek(again, start, SEEK_SET) != 0) {
        std::fclose(again);
        return nullptr;
    }
    return again;
}

// Reads the file after its header, and reads it once more, header and all,
// when it changed while it was read (the data would mix two versions); a
// file that changes again is skipped.
template <bool Fast>
int read_compact(const char *path, FILE *stream, io_compact_header header, plot_file *file,
                 const read_options &options, io_pieces_probe *probe)
{
    const long start = header.start;
    FILE *reading = stream;
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0)
            read_compact_header(path, reading, options.feed, &header);
        const int result =
            header.ok ? read_once<Fast>(path, reading, header, file, options, probe) : -1;
        const bool same = same_version(header.version, version_of(reading, options.feed));
        if (reading != stream)
            std::fclose(reading);
        if (same)
            return result;
        io_free_traces(file);
        *file = plot_file{};
        reading = attempt == 0 && start >= 0 ? stream_again(stream, start) : nullptr;
        if (reading == nullptr) {
            io_warn("File '%s' changed while it was read, skipped\n", path);
            return -1;
        }
        io_warn("File '%s' changed while it was read, reading it again\n", path);
    }
}

template <bool Fast>
int read_whole(const char *path, FILE *stream, plot_file *file, const read_options &options,
               io_pieces_probe *probe)
{
    io_compact_header header;
    read_compact_header(path, stream, options.feed, &header);
    return read_compact<Fast>(path, stream, std::move(header), file, options, probe);
}

} // namespace

// ---- entry points ----------------------------------------------------------

bool io_read_compact_header(const char *path, FILE *stream, io_compact_header *out, text_feed *feed)
{
    return read_compact_header(path, stream, feed, out);
}

int io_rdfl_records(const char *path, FILE *stream, io_compact_header &&header, plot_file *file,
                    const read_options &options)
{
    return read_compact<true>(path, stream, std::move(header), file, options, nullptr);
}

int io_rdfl_records_reference(const char *path, FILE *stream, io_compact_header &&header,
                              plot_file *file, const read_options &options)
{
    return read_compact<false>(path, stream, std::move(header), file, options, nullptr);
}

int io_rdfl(const char *path, FILE *stream, plot_file *file, const read_options &options)
{
    return read_whole<true>(path, stream, file, options, nullptr);
}

int io_rdfl_reference(const char *path, FILE *stream, plot_file *file, const read_options &options)
{
    return read_whole<false>(path, stream, file, options, nullptr);
}

int io_rdfl_pieces(const char *path, FILE *stream, plot_file *file, const read_options &options,
                   io_pieces_probe *probe)
{
    return read_whole<true>(path, stream, file, options, probe);
}
