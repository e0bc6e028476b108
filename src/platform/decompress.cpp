// gzip and zstd data decompressed into a text sink.
//
// Sections: helpers; gzip and zstd on one thread (the stream: the
// reference; zstd in place, into the sink's memory, which leaves to the
// stream what it cannot tell exactly); zstd frames in parallel; packing, the
// outline of a zstd file, and the sink.
#include "platform/decompress.h"

#include "platform/text_feed.h"
#include "platform/workers.h"
#include "platform/write_all.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>
// For ZSTD_d_stableOutBuffer, a decompression parameter the library keeps
// among its advanced ones; set through the stable ZSTD_DCtx_setParameter.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zstd_errors.h>

namespace
{

// ---- helpers ---------------------------------------------------------------

constexpr size_t CHUNK = 256 * 1024;

// The feed is told of the text this far behind the writer, until the text
// ends (text_done): a reader right behind the decompressor reads lines that
// are still in its cache, as the window it copies matches from, and slows
// it by a quarter to a half (zstd: 9.1 against 7.4 ms on a day's text);
// a MiB behind, it does not.
constexpr long long READ_LAG = 1 << 20;

// What a sink that takes no more stands for.
unpack_status stopped(const text_sink *out)
{
    return out->now == text_sink::state::no_memory ? unpack_status::no_memory
                                                   : unpack_status::stopped;
}

// Where a decompressor puts its next output, and how much: straight into the
// sink's memory (one byte past the limit at most, which tells that the text
// goes past it), or into its own buffer.
unsigned char *output_room(text_sink *out, std::vector<unsigned char> &own, size_t *room)
{
    if (out->memory == nullptr) {
        *room = own.size();
        return own.data();
    }
    *room = static_cast<size_t>(
        std::min<long long>(static_cast<long long>(own.size()), out->limit + 1 - out->written));
    return out->memory + out->written;
}

// The room for output that is dropped (skip bytes of it, at least): the
// decompressor's own buffer, as large as output_room would make it.
unsigned char *skipped_room(const text_sink *out, std::vector<unsigned char> &own, long long skip,
                            size_t *room)
{
    *room = own.size();
    if (out->memory != nullptr) {
        // What the stream has made so far, skipped text included, is where
        // the sink would stand without the skipping.
        const long long made = out->written - skip;
        *room = static_cast<size_t>(
            std::min<long long>(static_cast<long long>(own.size()), out->limit + 1 - made));
    }
    return own.data();
}

// One read of up to n bytes, retried when a signal cuts it; -1 on an error.
ssize_t read_some(int fd, unsigned char *into, size_t n)
{
    for (;;) {
        const ssize_t got = ::read(fd, into, n);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// The rest of the input after a gzip member that begins with a zero byte:
// sound when it holds zero bytes only, to its end.
unpack_status only_zeros(int in, const unsigned char *held, size_t n, unsigned char *buffer,
                         size_t size)
{
    for (;;) {
        for (size_t i = 0; i < n; ++i)
            if (held[i] != 0)
                return unpack_status::corrupt;
        const ssize_t got = read_some(in, buffer, size);
        if (got <= 0)
            return got == 0 ? unpack_status::ok : unpack_status::corrupt;
        held = buffer;
        n = static_cast<size_t>(got);
    }
}

// ---- gzip and zstd on one thread -------------------------------------------

unpack_status unpack_gzip(int in, text_sink *out)
{
    std::vector<unsigned char> input(CHUNK), output(CHUNK);
    z_stream z{};
    // 16 + MAX_WBITS: gzip header and trailer, whose CRC and length are checked.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return unpack_status::no_memory;
    unpack_status result = unpack_status::corrupt;
    bool member_open = false; // inside a member that has not ended yet
    bool output_full = false; // the last call may have more to give
    for (;;) {
        if (z.avail_in == 0 && !output_full) {
            const ssize_t got = read_some(in, input.data(), input.size());
            if (got < 0)
                break;
            if (got == 0) {
                // The end of the file: sound only between members.
                if (!member_open)
                    result = unpack_status::ok;
                break;
            }
            z.next_in = input.data();
            z.avail_in = static_cast<uInt>(got);
        }
        // Zero bytes after the last member are padding (as of a tape
        // block), which gzip itself reads past; anything else there must
        // begin a member.
        if (!member_open && z.avail_in > 0 && z.next_in[0] == 0) {
            result = only_zeros(in, z.next_in, z.avail_in, input.data(), input.size());
            break;
        }
        member_open = true;
        size_t room = 0;
        unsigned char *to = output_room(out, output, &room);
        z.next_out = to;
        z.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_MEM_ERROR) {
            result = unpack_status::no_memory;
            break;
        }
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            break; // Z_DATA_ERROR: bad data or a wrong check sum
        output_full = z.avail_out == 0;
        const size_t made = room - z.avail_out;
        if (made > 0 && !text_put(out, to, made)) {
            result = stopped(out);
            break;
        }
        if (rc == Z_STREAM_END) {
            member_open = false;
            // Another member may follow; it must begin as a gzip member does.
            if (inflateReset(&z) != Z_OK)
                break;
        }
    }
    inflateEnd(&z);
    return result;
}

// The stream: the reference. skip bytes of its text are dropped, not handed
// to the sink (they are there already: see unpack_zstd); its output room
// stays as it is without them, so that it ends exactly as it would.
unpack_status unpack_zstd_stream(int in, text_sink *out, long long skip)
{
    ZSTD_DCtx *z = ZSTD_createDCtx();
    if (z == nullptr)
        return unpack_status::no_memory;
    // Frames made with a long window (zstd --long, up to 2 GiB) are read as
    // the zstd tool reads them; the window is allocated only as the frame
    // asks for it.
    ZSTD_DCtx_setParameter(z, ZSTD_d_windowLogMax, 31);
    std::vector<unsigned char> input(ZSTD_DStreamInSize()), output(ZSTD_DStreamOutSize());
    unpack_status result = unpack_status::corrupt;
    size_t last = 0; // 0 once a frame has ended and nothing of the next is read
    for (;;) {
        const ssize_t got = read_some(in, input.data(), input.size());
        if (got < 0)
            break;
        if (got == 0) {
            if (last == 0)
                result = unpack_status::ok;
            break;
        }
        ZSTD_inBuffer from{input.data(), static_cast<size_t>(got), 0};
        bool failed = false;
        bool output_full = false; // a full output buffer may leave more to flush
        do {
            size_t room = 0;
            unsigned char *at =
                skip > 0 ? skipped_room(out, output, skip, &room) : output_room(out, output, &room);
            ZSTD_outBuffer to{at, room, 0};
            last = ZSTD_decompressStream(z, &to, &from);
            const size_t dropped = static_cast<size_t>(std::min<long long>(skip, to.pos));
            skip -= static_cast<long long>(dropped);
            if (ZSTD_isError(last)) {
                if (ZSTD_getErrorCode(last) == ZSTD_error_memory_allocation)
                    result = unpack_status::no_memory;
                failed = true;
            } else if (to.pos > dropped && !text_put(out, at + dropped, to.pos - dropped)) {
                result = stopped(out);
                failed = true;
            }
            output_full = to.pos == to.size;
        } while (!failed && (from.pos < from.size || output_full));
        if (failed)
            break;
    }
    ZSTD_freeDCtx(z);
    return result;
}

// The fast way into the sink's memory: the decompressor is told that its
// output stays where it is from call to call (a stable output buffer), so it
// writes the text straight to its place and keeps no window of its own: no
// copy from a window, no window's cache misses, no window allocated. It goes
// a read at a time, and the sink (and the feed) sees the text after each.
// It gives up (false) on any error of the decompressor, having handed the
// sink only text that the stream gives too: the calls differ in size from
// the stream's, and the stream, which ends at the first byte the sink
// refuses, then says how the text ends. Else *result is how it ended.
bool unpack_zstd_in_place(int in, text_sink *out, unpack_status *result)
{
    ZSTD_DCtx *z = ZSTD_createDCtx();
    if (z == nullptr)
        return false;
    ZSTD_DCtx_setParameter(z, ZSTD_d_windowLogMax, 31);
    std::vector<unsigned char> input(ZSTD_DStreamInSize());
    // The whole room, limit + 1 bytes, from the first call to the last: a
    // text longer than that is an error (given up), one byte past the limit
    // is refused by the sink.
    ZSTD_outBuffer to{out->memory, static_cast<size_t>(out->limit) + 1,
                      static_cast<size_t>(out->written)};
    bool done = ZSTD_isError(ZSTD_DCtx_setParameter(z, ZSTD_d_stableOutBuffer, 1));
    bool given_up = done;
    size_t last = 0; // 0 once a frame has ended and nothing of the next is read
    while (!done) {
        const ssize_t got = read_some(in, input.data(), input.size());
        if (got <= 0) {
            *result = got == 0 && last == 0 ? unpack_status::ok : unpack_status::corrupt;
            break;
        }
        ZSTD_inBuffer from{input.data(), static_cast<size_t>(got), 0};
        do {
            const size_t before_in = from.pos, before_out = to.pos;
            last = ZSTD_decompressStream(z, &to, &from);
            // A call that takes nothing and gives nothing is left to the
            // stream too, which never loops on it.
            given_up = ZSTD_isError(last) || (from.pos == before_in && to.pos == before_out);
            const size_t made = to.pos - static_cast<size_t>(out->written);
            if (!given_up && made > 0 && !text_put(out, out->memory + out->written, made)) {
                *result = stopped(out);
                done = true;
            }
            done = done || given_up;
        } while (!done && from.pos < from.size);
    }
    ZSTD_freeDCtx(z);
    return !given_up;
}

// Decompresses from in's place to its end. Into the sink's memory, the
// fast way first; when it gives up, the stream from the same place, which
// drops the text the fast way has already handed to the sink.
unpack_status unpack_zstd(int in, text_sink *out)
{
    const off_t start = out->memory != nullptr ? ::lseek(in, 0, SEEK_CUR) : -1;
    if (start < 0)
        return unpack_zstd_stream(in, out, 0);
    const long long before = out->written;
    unpack_status result = unpack_status::corrupt;
    if (unpack_zstd_in_place(in, out, &result))
        return result;
    if (::lseek(in, start, SEEK_SET) != start)
        return unpack_status::corrupt;
    return unpack_zstd_stream(in, out, out->written - before);
}

// ---- zstd frames in parallel -----------------------------------------------

// A zstd file of several frames that each tell their content size, with the
// text in the sink's memory, is decompressed a frame a thread, each frame
// straight into its place; the frames are handed to the sink in order as
// they end, so the sink looks at the text as it does on one thread. A frame
// that fails (or makes other than the size it told) and all after it are
// decompressed again on one thread, by the stream above, which then says
// how the text ends: the parallel frames only ever give what it gives.
struct zstd_frame {
    size_t from = 0, bytes = 0; // in the compressed file
    long long text_at = 0;      // its text's place in the whole text
    long long text_bytes = 0;
    std::atomic<int> state{0}; // 0 waiting, 1 decompressed, -1 failed
};

struct zstd_frames {
    const unsigned char *data = nullptr; // the compressed file, mapped
    size_t size = 0;
    std::deque<zstd_frame> frames;
    std::atomic<size_t> next{0}; // the next frame a thread takes
    std::atomic<bool> stop{false};
    std::mutex lock;   // over handing frames to the sink
    size_t handed = 0; // frames handed to the sink
    text_sink *out = nullptr;
};

// The frames of the file, when there are at least two and every one tells
// its content size, and their text fits the sink's limit; false otherwise.
bool find_frames(zstd_frames *f, long long limit)
{
    long long text = 0;
    for (size_t at = 0; at < f->size;) {
        const size_t bytes = ZSTD_findFrameCompressedSize(f->data + at, f->size - at);
        const unsigned long long told = ZSTD_getFrameContentSize(f->data + at, f->size - at);
        if (ZSTD_isError(bytes) || told >= ZSTD_CONTENTSIZE_ERROR ||
            told > static_cast<unsigned long long>(limit - text))
            return false;
        zstd_frame &frame = f->frames.emplace_back();
        frame.from = at;
        frame.bytes = bytes;
        frame.text_at = text;
        frame.text_bytes = static_cast<long long>(told);
        text += frame.text_bytes;
        at += bytes;
    }
    return f->frames.size() >= 2;
}

// Hands the frames that have ended, in order, to the sink; stops the others
// once it takes no more.
void hand_frames(zstd_frames *f)
{
    std::lock_guard<std::mutex> hold(f->lock);
    while (f->handed < f->frames.size() && !f->stop.load()) {
        zstd_frame &frame = f->frames[f->handed];
        if (frame.state.load(std::memory_order_acquire) != 1)
            return;
        ++f->handed;
        if (frame.text_bytes > 0 && !text_put(f->out, f->out->memory + frame.text_at,
                                              static_cast<size_t>(frame.text_bytes)))
            f->stop.store(true);
    }
}

void frames_main(zstd_frames *f)
{
    ZSTD_DCtx *z = ZSTD_createDCtx();
    if (z != nullptr)
        ZSTD_DCtx_setParameter(z, ZSTD_d_windowLogMax, 31);
    for (size_t k = f->next.fetch_add(1); z != nullptr && k < f->frames.size() && !f->stop.load();
         k = f->next.fetch_add(1)) {
        zstd_frame &frame = f->frames[k];
        const size_t made = ZSTD_decompressDCtx(z, f->out->memory + frame.text_at,
                                                static_cast<size_t>(frame.text_bytes),
                                                f->data + frame.from, frame.bytes);
        const bool sound = !ZSTD_isError(made) && made == static_cast<size_t>(frame.text_bytes);
        frame.state.store(sound ? 1 : -1, std::memory_order_release);
        if (!sound)
            f->stop.store(true); // the frames after it go by the stream
        hand_frames(f);
    }
    ZSTD_freeDCtx(z);
}

// Decompresses the frames in parallel; false when the file is not such a
// file (nothing is done then). Otherwise *result is how it ended, with the
// frames from the first that failed on decompressed by the stream.
bool unpack_zstd_frames(int in, text_sink *out, unpack_status *result)
{
    struct stat info {
    };
    const int threads = std::min(workers_count(), 8);
    if (out->memory == nullptr || threads < 2 || ::fstat(in, &info) != 0 || info.st_size <= 0)
        return false;
    zstd_frames f;
    f.size = static_cast<size_t>(info.st_size);
    void *mapped = ::mmap(nullptr, f.size, PROT_READ, MAP_PRIVATE, in, 0);
    if (mapped == MAP_FAILED)
        return false;
    f.data = static_cast<const unsigned char *>(mapped);
    f.out = out;
    if (!find_frames(&f, out->limit - out->written)) {
        ::munmap(mapped, f.size);
        return false;
    }
    std::vector<std::thread> helpers;
    const int n = std::min<int>(threads, static_cast<int>(f.frames.size()));
    for (int i = 1; i < n; ++i) {
        try {
            helpers.emplace_back(frames_main, &f);
        } catch (const std::system_error &) {
            break;
        }
    }
    frames_main(&f);
    for (std::thread &t : helpers)
        t.join();
    ::munmap(mapped, f.size);
    if (f.handed == f.frames.size())
        *result = unpack_status::ok;
    else if (out->now != text_sink::state::taking)
        *result = stopped(out);
    else // a frame failed: it and the frames after it by the stream
        *result = ::lseek(in, static_cast<off_t>(f.frames[f.handed].from), SEEK_SET) >= 0
                      ? unpack_zstd(in, out)
                      : unpack_status::corrupt;
    return true;
}

} // namespace

// ---- packing, the outline of a zstd file, and the sink ---------------------

packing packing_of(const unsigned char *head, size_t n)
{
    if (n >= 2 && head[0] == 0x1f && head[1] == 0x8b)
        return packing::gzip;
    if (n >= 4 && head[0] == 0x28 && head[1] == 0xb5 && head[2] == 0x2f && head[3] == 0xfd)
        return packing::zstd;
    // A skippable frame (magic 50..5f 2a 4d 18) may come first: writers that
    // compress in parallel put one there to hold the sizes of their frames.
    if (n >= 4 && (head[0] & 0xf0) == 0x50 && head[1] == 0x2a && head[2] == 0x4d && head[3] == 0x18)
        return packing::zstd;
    return packing::none;
}

const char *packing_name(packing kind)
{
    return kind == packing::zstd ? "zstd" : "gzip";
}

namespace
{

unsigned read_le(const unsigned char *p, int n)
{
    unsigned v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// The end of the zstd frame at in's place at, by its block headers; -1 when
// they cannot be read or are not sound.
long long frame_end(int in, long long at, long long bytes, bool *told, unsigned long long *text)
{
    unsigned char h[ZSTD_FRAMEHEADERSIZE_MAX] = {};
    const ssize_t got = ::pread(in, h, sizeof h, at);
    if (got < 8)
        return -1;
    const unsigned magic = read_le(h, 4);
    if ((magic & ZSTD_MAGIC_SKIPPABLE_MASK) == ZSTD_MAGIC_SKIPPABLE_START) {
        *told = true;
        *text = 0;
        return at + 8 + read_le(h + 4, 4);
    }
    const size_t header = ZSTD_frameHeaderSize(h, static_cast<size_t>(got));
    *text = ZSTD_getFrameContentSize(h, static_cast<size_t>(got));
    if (magic != ZSTD_MAGICNUMBER || ZSTD_isError(header) || *text == ZSTD_CONTENTSIZE_ERROR)
        return -1;
    *told = *text != ZSTD_CONTENTSIZE_UNKNOWN;
    at += static_cast<long long>(header);
    bool last = false;
    while (!last && at < bytes) {
        unsigned char b[3];
        if (::pread(in, b, 3, at) != 3)
            return -1;
        const unsigned v = read_le(b, 3), type = v >> 1 & 3;
        if (type == 3)
            return -1; // reserved
        last = (v & 1) != 0;
        at += 3 + (type == 1 ? 1 : v >> 3); // an RLE block holds its one byte
    }
    // A frame cut short has no last block; a check sum may follow the last.
    return !last ? -1 : at + ((h[4] & 4) != 0 ? 4 : 0);
}

} // namespace

zstd_outline zstd_outline_of(int fd, long long bytes)
{
    zstd_outline o;
    int frames = 0;
    long long text = 0;
    long long at = 0;
    while (at >= 0 && at < bytes) {
        bool told = false;
        unsigned long long size = 0;
        at = frame_end(fd, at, bytes, &told, &size);
        ++frames;
        if (!told || text < 0 || size > static_cast<unsigned long long>(LLONG_MAX - text))
            text = -1;
        else
            text += static_cast<long long>(size);
    }
    if (at == bytes && bytes > 0) {
        o.frames = frames;
        o.text = text;
    }
    return o;
}

unpack_status unpack_file(packing kind, int in, text_sink *out, bool one_frame)
{
    unpack_status result = unpack_status::ok;
    if (kind == packing::zstd && !one_frame && unpack_zstd_frames(in, out, &result))
        return result;
    return kind == packing::zstd ? unpack_zstd(in, out) : unpack_gzip(in, out);
}

bool text_put(text_sink *sink, const void *data, size_t n)
{
    if (sink->now != text_sink::state::taking)
        return false;
    const auto *p = static_cast<const unsigned char *>(data);
    // The first line must be COMPACT, COMPACT2 or COMPACT3 (a carriage
    // return is dropped, as the reader drops it): the first byte that differs
    // tells. head counts the bytes of "COMPACT" matched, then 8 once the line
    // has ended, 9 after its 2 or 3.
    static const char name[] = "COMPACT";
    size_t take = n;
    for (size_t i = 0; i < n && sink->head != 8; ++i) {
        const unsigned char c = p[i];
        if (c == '\r')
            continue;
        int next = -1;
        if (sink->head < 7)
            next = c == static_cast<unsigned char>(name[sink->head]) ? sink->head + 1 : -1;
        else if (c == '\n')
            next = 8;
        else if (sink->head == 7 && (c == '2' || c == '3'))
            next = 9;
        if (next < 0) {
            sink->now = text_sink::state::not_compact;
            take = i + 1;
            break;
        }
        sink->head = next;
    }
    if (static_cast<long long>(take) > sink->limit - sink->written) {
        sink->now = text_sink::state::too_large;
        return false;
    }
    if (sink->memory != nullptr) {
        if (p != sink->memory + sink->written)
            std::memcpy(sink->memory + sink->written, p, take);
    } else if (!write_all_at(sink->fd, p, take, sink->written)) {
        sink->now = text_sink::state::no_memory;
        return false;
    }
    sink->written += static_cast<long long>(take);
    if (sink->feed != nullptr && sink->written > READ_LAG)
        feed_grew(sink->feed, sink->written - READ_LAG);
    return sink->now == text_sink::state::taking;
}

void text_done(text_sink *sink)
{
    if (sink->feed != nullptr)
        feed_grew(sink->feed, sink->written);
}
