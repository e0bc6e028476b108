#include "io/compact_reader.h"

#include "io/messages.h"
#include "io/reader_state.h"
#include "io/smoothing.h"
#include "platform/workers.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <sys/stat.h>

using namespace compact;

namespace
{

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

namespace
{

// Header, then the per-SV counts and the arrays sized by the counting pass.
// The storing pass takes as many pieces as the file's size and the machine
// make worth while, or as the probe asks for (one for readings other than
// Fast, for smoothing and for streams that are no regular file).
template <bool Fast>
int read_once(const char *path, FILE *stream, plot_file *file, const read_options &options,
              io_pieces_probe *probe)
{
    const int pieces = probe != nullptr ? probe->pieces : 0;
    read_state r{};
    r.file = file;
    r.smooth = options.smooth_n > 0 ? options.smooth_n : 1;
    r.every = options.decimate_n > 0 ? options.decimate_n : 1;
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
    file->sv_count = sv_count;
    read_sv_numbers(buf, file);

    // Further header lines begin with a letter; the first line that does not
    // is the first record line. Both passes start there.
    const char *line = nullptr;
    int length = 0;
    do {
        line = next_line<Fast, false>(&r.in, buf, &length, nullptr);
        if (r.in.at_end) {
            io_say("No data lines found\nFile: %s\n", path);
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
    file->smooth_count = options.smooth_n;
    set_file_name(file, path);
    io_say("Will now count data points in file\n");

    // The storing pass without smoothing can be cut into pieces that are
    // stored side by side: a value then makes a point of its own, so no
    // point gathers values from two pieces.
    long long data_bytes = 0;
    const int fd = Fast && r.smooth == 1 ? piece_fd(stream, first_record, &data_bytes) : -1;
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

    counting_pass<Fast>(&r, line, length, first_epoch);
    if (r.epochs_stall)
        io_warn("Epochs past 16777216 lose their spacing\nFile: %s\n", path);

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
            result = storing_pass<Fast>(&r, start, LLONG_MAX, &done);
        }
        if (result == 1) {
            const float recip = static_cast<float>(1.0 / static_cast<double>(r.smooth));
            for (int i = 0; i < sv_count; ++i)
                io_close_group(&file->traces[i], w.group_fill[i], recip);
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

// What tells one version of a file from another: its identity, size and
// modification time. Unknown for a stream without a descriptor.
struct file_version {
    bool known;
    struct stat info;
};

file_version version_of(FILE *stream)
{
    file_version v{};
    const int fd = ::fileno(stream);
    v.known = fd >= 0 && ::fstat(fd, &v.info) == 0;
    return v;
}

bool same_version(const file_version &a, const file_version &b)
{
    if (!a.known || !b.known)
        return a.known == b.known;
    return a.info.st_dev == b.info.st_dev && a.info.st_ino == b.info.st_ino &&
           a.info.st_size == b.info.st_size && a.info.st_mtim.tv_sec == b.info.st_mtim.tv_sec &&
           a.info.st_mtim.tv_nsec == b.info.st_mtim.tv_nsec;
}

// Reads the file, and reads it once more when it changed while it was read
// (the data would mix two versions); a file that changes again is skipped.
template <bool Fast>
int read_compact(const char *path, FILE *stream, plot_file *file, const read_options &options,
                 io_pieces_probe *probe)
{
    const long start = std::ftell(stream);
    for (int attempt = 0;; ++attempt) {
        const file_version before = version_of(stream);
        const int result = read_once<Fast>(path, stream, file, options, probe);
        if (same_version(before, version_of(stream)))
            return result;
        io_free_traces(file);
        *file = plot_file{};
        if (attempt == 1 || start < 0 || std::fseek(stream, start, SEEK_SET) != 0) {
            io_warn("File '%s' changed while it was read, skipped\n", path);
            return -1;
        }
        std::clearerr(stream);
        io_warn("File '%s' changed while it was read, reading it again\n", path);
    }
}

} // namespace

int io_rdfl(const char *path, FILE *stream, plot_file *file, const read_options &options)
{
    return read_compact<true>(path, stream, file, options, nullptr);
}

int io_rdfl_reference(const char *path, FILE *stream, plot_file *file, const read_options &options)
{
    return read_compact<false>(path, stream, file, options, nullptr);
}

int io_rdfl_pieces(const char *path, FILE *stream, plot_file *file, const read_options &options,
                   io_pieces_probe *probe)
{
    return read_compact<true>(path, stream, file, options, probe);
}
