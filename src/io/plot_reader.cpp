// The format front end: the first line names the format; a COMPACT file's
// header is read into a value that its record passes take, from its stream, a COMPACT2 or COMPACT3
// file from its whole text in memory (read whole, a regular file in pieces on the worker threads).
#include "io/plot_reader.h"

#include "io/compact_reader.h"
#include "io/format_header.h"
#include "io/gnss_reader.h"
#include "io/messages.h"
#include "platform/file_text.h"
#include "platform/text_feed.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{

// The format of the stream's first line; the stream is left at its start.
// A text still being decompressed is waited for until it holds that line's
// bytes; one in memory (a null stream) is read from there.
io_format peek_format(FILE *stream, text_feed *feed)
{
    char line[16] = {};
    bool read = false;
    const long long held = feed != nullptr ? feed_wait(feed, sizeof line - 1) : 0;
    if (feed != nullptr && feed->data != nullptr) {
        const size_t n = static_cast<size_t>(std::clamp<long long>(held, 0, sizeof line - 1));
        std::memcpy(line, feed->data, n);
        if (char *nl = static_cast<char *>(std::memchr(line, '\n', n)))
            nl[1] = '\0';
        read = n > 0;
    } else {
        const long start = std::ftell(stream);
        read = std::fgets(line, sizeof line, stream) != nullptr;
        std::fseek(stream, start < 0 ? 0 : start, SEEK_SET);
        std::clearerr(stream);
    }
    if (!read)
        return io_format::compact;
    size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n')
        --n;
    return io_format_of_line(line, n);
}

// The whole text of the stream from its start: a regular file read into
// memory of our own on the worker threads (a mapping of it would raise
// SIGBUS if the file were cut short meanwhile), anything else read whole.
// `complete` is false when the file came out shorter than it was.
struct whole_text {
    const char *data = nullptr;
    size_t size = 0;
    bool own_pages = false; // from platform_read_file_text (text), else malloc
    bool borrowed = false;  // a decompressed text's memory, the feed's
    file_text text;
    bool complete = true;
    bool ok = false;
};

whole_text text_of(FILE *stream, text_feed *feed)
{
    whole_text t;
    // A text still being decompressed is read once it is whole; in memory,
    // where it lies.
    const long long held = feed != nullptr ? feed_wait(feed, LLONG_MAX) : 0;
    if (feed != nullptr && feed->data != nullptr) {
        t.data = reinterpret_cast<const char *>(feed->data);
        t.size = static_cast<size_t>(std::max<long long>(held, 0));
        t.borrowed = true;
        t.ok = true;
        return t;
    }
    const int fd = ::fileno(stream);
    struct stat info {
    };
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        const file_text read = platform_read_file_text(fd, static_cast<size_t>(info.st_size));
        if (read.data != nullptr) {
            t.data = read.data;
            t.size = read.size;
            t.text = read;
            t.own_pages = true;
            t.complete = read.complete;
            t.ok = true;
            return t;
        }
    }
    std::rewind(stream);
    size_t capacity = 1 << 16;
    char *block = static_cast<char *>(std::malloc(capacity));
    size_t n = 0;
    while (block != nullptr) {
        n += std::fread(block + n, 1, capacity - n, stream);
        if (n < capacity)
            break;
        capacity *= 2;
        char *bigger = static_cast<char *>(std::realloc(block, capacity));
        if (bigger == nullptr)
            std::free(block);
        block = bigger;
    }
    if (block == nullptr)
        io_out_of_memory(nullptr);
    t.data = block;
    t.size = n;
    t.ok = !std::ferror(stream);
    return t;
}

void release(const whole_text &t)
{
    if (t.borrowed)
        return;
    if (t.own_pages)
        platform_release_file_text(t.text);
    else
        std::free(const_cast<char *>(t.data));
}

// A Ctrl-Z may end a text file: the text ends before those at its end.
size_t text_size(const whole_text &t)
{
    size_t n = t.size;
    while (n > 0 && t.data[n - 1] == 0x1A)
        --n;
    return n;
}

// What tells one version of a regular file from another.
struct version {
    bool known = false;
    struct stat info {
    };
};

// Unknown for a text still being decompressed, which nothing else writes.
version version_of(FILE *stream, const text_feed *feed)
{
    version v;
    if (feed != nullptr)
        return v;
    const int fd = ::fileno(stream);
    v.known = fd >= 0 && ::fstat(fd, &v.info) == 0 && S_ISREG(v.info.st_mode);
    return v;
}

bool same_version(const version &a, const version &b)
{
    if (!a.known || !b.known)
        return a.known == b.known;
    return a.info.st_ino == b.info.st_ino && a.info.st_size == b.info.st_size &&
           a.info.st_mtim.tv_sec == b.info.st_mtim.tv_sec &&
           a.info.st_mtim.tv_nsec == b.info.st_mtim.tv_nsec;
}

// A COMPACT2 or COMPACT3 text, read once more when the file changed while it
// was read (the data would mix two versions); a file that changes again is
// skipped, with the messages of COMPACT files.
template <bool Reference>
int read_gnss_text(const char *path, FILE *stream, plot_file *file, const read_options &options)
{
    for (int attempt = 0;; ++attempt) {
        // The messages of a reading that is given up are dropped with it.
        io_held_messages held;
        io_hold_begin(&held);
        const version before = version_of(stream, options.feed);
        const whole_text t = text_of(stream, options.feed);
        int result = -1;
        // A text cut short is not read: the file changed, whatever its
        // size and time say now.
        const bool cut_short = t.ok && !t.complete;
        // A text whose decompression failed is not read: the file is
        // reported as corrupt or too large instead.
        const bool failed = options.feed != nullptr && options.feed->failed.load();
        if (failed)
            result = -1;
        else if (!t.ok)
            io_warn("%s: the file could not be read\n", path);
        else if (cut_short)
            result = -1;
        else if (Reference)
            result = io_read_gnss_reference(path, t.data, text_size(t), file, options);
        else
            result = io_read_gnss(path, t.data, text_size(t), file, options);
        release(t);
        const bool kept = !cut_short && same_version(before, version_of(stream, options.feed));
        io_hold_end(&held, kept);
        if (kept)
            return result;
        io_free_traces(file);
        *file = plot_file{};
        if (attempt == 1) {
            io_warn("File '%s' changed while it was read, skipped\n", path);
            return -1;
        }
        io_warn("File '%s' changed while it was read, reading it again\n", path);
    }
}

template <bool Reference>
int read_plot(const char *path, FILE *stream, plot_file *file, const read_options &options)
{
    int result = -1;
    if (peek_format(stream, options.feed) == io_format::compact) {
        // The header as a value, which the record passes take.
        io_compact_header header;
        io_read_compact_header(path, stream, &header, options.feed);
        result = Reference
                     ? io_rdfl_records_reference(path, stream, std::move(header), file, options)
                     : io_rdfl_records(path, stream, std::move(header), file, options);
    } else {
        result = read_gnss_text<Reference>(path, stream, file, options);
    }
    if (result == 1 && options.systems != nullptr && !io_keep_systems(path, file, options.systems))
        result = -1;
    return result;
}

} // namespace

int io_read_plot(const char *path, FILE *stream, plot_file *file, const read_options &options)
{
    return read_plot<false>(path, stream, file, options);
}

int io_read_plot_reference(const char *path, FILE *stream, plot_file *file,
                           const read_options &options)
{
    return read_plot<true>(path, stream, file, options);
}

bool io_system_kept(const sv_trace &trace, const char *systems)
{
    const sv_id id = io_trace_id(trace);
    return systems == nullptr || id.system == 0 || std::strchr(systems, id.system) != nullptr;
}

bool io_keep_systems(const char *path, plot_file *file, const char *systems)
{
    int kept = 0;
    for (int i = 0; i < file->sv_count; ++i) {
        sv_trace &t = file->traces[i];
        if (io_system_kept(t, systems)) {
            file->traces[kept++] = t;
            continue;
        }
        safe_free(t.x);
        safe_free(t.y);
        safe_free(t.marks);
        safe_free(t.breaks);
        safe_free(t.loose);
    }
    file->sv_count = kept;
    if (kept == 0) {
        io_warn("%s: no SV of the systems %s\n", path, systems);
        io_free_traces(file);
        return false;
    }
    return true;
}
