// Compressed files read while they are decompressed (app_load_file
// overlapped): the messages, their order and the loaded data are those of
// the file decompressed first (the reference), also when the data turn out
// corrupt or over the input limit part-way.
#include "packed_text.h"
#include "test_support.h"

#include "app/load.h"
#include "io/compact_reader.h"
#include "io/messages.h"
#include "platform/decompress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

namespace
{

// A text of some megabytes, long enough to be counted and stored in pieces:
// twelve SVs, the list changing now and then, marks and '*' values.
std::string long_text(unsigned seed)
{
    std::mt19937 rng(seed);
    std::string text = "COMPACT\nOverlapped reading\nSVS";
    for (int s = 1; s <= 12; ++s) {
        text += ' ';
        text += std::to_string(s);
        text += ':';
    }
    text += '\n';
    int listed = 0;
    for (int r = 0; text.size() < 3u << 20; ++r) {
        if (r % 500 == 0) {
            listed = 6 + static_cast<int>(rng() % 7);
            text += std::to_string(listed);
            for (int j = 1; j <= listed; ++j) {
                text += ' ';
                text += std::to_string(j);
            }
        } else {
            text += "-1";
        }
        text += '\n';
        for (int j = 0; j < listed; ++j) {
            const unsigned k = rng() % 3000;
            if (j > 0)
                text += ' ';
            if (k == 0) {
                text += '*';
                continue;
            }
            text += std::to_string(static_cast<int>(rng() % 20000) - 10000);
            text += '.';
            text += std::to_string(100 + rng() % 900);
            if (k < 3)
                text += 'S';
        }
        text += '\n';
    }
    return text;
}

// A COMPACT3 text of about 1.5 MB (read whole by its reader once it is
// decompressed): twenty SVs of three systems, the list changing now and
// then, missing values and letters.
std::string gnss_text(unsigned seed)
{
    std::mt19937 rng(seed);
    std::string text =
        "COMPACT3\nCOMMENT overlapped reading\nGPS_START_TIME 2013  5 16 00 00  0.0000\n";
    static const char systems[] = "GRE";
    for (int r = 0; text.size() < 3u << 19; ++r) {
        const int listed = 10 + static_cast<int>((r / 200) % 11);
        text += std::to_string(30 * r) + ".0000 " + std::to_string(listed);
        for (int j = 0; j < listed; ++j) {
            text += ' ';
            text += systems[j % 3];
            text += std::to_string(10 + j);
        }
        text += '\n';
        for (int j = 0; j < listed; ++j) {
            const unsigned k = rng() % 2000;
            if (j > 0)
                text += ' ';
            if (k == 0) {
                text += '*';
                continue;
            }
            text += std::to_string(static_cast<int>(rng() % 20000) - 10000);
            text += '.';
            text += std::to_string(100 + rng() % 900);
            if (k < 3)
                text += 'R';
        }
        text += '\n';
    }
    return text;
}

// A zstd frame that tells its content size, as a function of one text.
std::string zstd_told(const std::string &text)
{
    return zstd_of(text, true);
}

// Several members or frames, one after the other, make one text.
std::string in_parts(std::string (*pack)(const std::string &), const std::string &text, int n)
{
    std::string out;
    for (int k = 0; k < n; ++k)
        out += pack(text.substr(text.size() * k / n, text.size() / n + 1));
    return out;
}

// A byte changed at a place of the data (a fraction of its length).
std::string damaged(std::string data, double at)
{
    data[static_cast<size_t>(static_cast<double>(data.size()) * at)] ^= 0x55;
    return data;
}

// Where block k of a zstd frame (from 0) begins, at its header, and the
// size of that block.
size_t block_at(const std::string &frame, int k, size_t *size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(frame.data());
    // The frame header: magic number, descriptor, window, dictionary, size.
    const unsigned d = p[4];
    const bool single = (d & 0x20) != 0;
    static const size_t dictionary[] = {0, 1, 2, 4}, content[] = {0, 2, 4, 8};
    size_t at =
        5 + (single ? 0 : 1) + dictionary[d & 3] + (d >> 6 == 0 && single ? 1 : content[d >> 6]);
    const auto block_size = [&] { return (p[at] | p[at + 1] << 8 | p[at + 2] << 16) >> 3; };
    for (int i = 0; i < k; ++i)
        at += 3 + block_size();
    *size = block_size();
    return at;
}

// A zstd frame with its third block overwritten in its middle, which the
// decompressor finds as it reaches that block: the stream, its output full
// with the first block, has decoded the second, not the third.
std::string third_block_wrecked(std::string frame)
{
    size_t size = 0;
    const size_t at = block_at(frame, 2, &size);
    EXPECT_LT(at + 3 + size, ZSTD_DStreamInSize()) << "within the first read";
    frame.replace(at + 3 + size / 2, 64, 64, '\xff');
    return frame;
}

// What one load said, and what it loaded.
struct load_result {
    io_message_log log;
    plot_file *file = nullptr;
    panel_view panel{};
};

load_result load(const std::string &path, long long limit, bool overlapped)
{
    load_result r;
    io_log_set(&r.log);
    r.file =
        app_load_file(path.c_str(), &r.panel, view_options{}, app_settings{}, limit, overlapped);
    io_log_set(nullptr);
    return r;
}

template <typename T> bool same_bits(const T *a, const T *b, int n)
{
    return n <= 0 || std::memcmp(a, b, sizeof(T) * static_cast<size_t>(n)) == 0;
}

void expect_same_data(const load_result &ra, const load_result &rb)
{
    const plot_file *a = ra.file, *b = rb.file;
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (a == nullptr)
        return;
    ASSERT_EQ(a->sv_count, b->sv_count);
    for (int i = 0; i < a->sv_count; ++i) {
        const sv_trace &s = a->traces[i], &t = b->traces[i];
        SCOPED_TRACE("trace " + std::to_string(i));
        ASSERT_EQ(s.n_points, t.n_points);
        ASSERT_EQ(s.n_marks, t.n_marks);
        EXPECT_EQ(s.sv_number, t.sv_number);
        EXPECT_TRUE(same_bits(s.x, t.x, s.n_points));
        EXPECT_TRUE(same_bits(s.y, t.y, s.n_points));
        EXPECT_TRUE(same_bits(s.marks, t.marks, s.n_marks));
    }
    // The panels' first views: the autoscale of the same points, the same units.
    EXPECT_EQ(ra.panel.on, rb.panel.on);
    EXPECT_TRUE(same_bits(&ra.panel.data_box, &rb.panel.data_box, 1));
    EXPECT_TRUE(same_bits(&ra.panel.x_axis, &rb.panel.x_axis, 1));
    EXPECT_TRUE(same_bits(&ra.panel.y_axis, &rb.panel.y_axis, 1));
}

void release(plot_file *file)
{
    if (file == nullptr)
        return;
    io_free_traces(file);
    std::free(file);
}

TEST(LoadInParallelWithItsDecompression, SaysAndLoadsWhatTheFileDecompressedFirstGives)
{
    const std::string text = long_text(11);
    // A limit of 1 TiB or more keeps the text in a memory file, below it in
    // memory reserved for it; both are read while they are written.
    for (const long long no_limit : {1ll << 36, 1ll << 41}) {
        SCOPED_TRACE("no limit: " + std::to_string(no_limit));
        const std::string five_frames = in_parts(zstd_told, text, 5);
        const std::string gnss = gnss_text(12);
        // Its blocks compress well: many of them fit in one read.
        std::string repeated = "compact\n";
        for (int k = 0; k < 16; ++k)
            repeated += text.substr(0, 1 << 16);
        const struct {
            const char *name;
            std::string data;
            long long limit;
            const char *said; // a line the reference says
        } cases[] = {
            {"zstd", zstd_told(text), no_limit, "Finished reading data"},
            {"zstd without its size", zstd_of(text, false), no_limit, "Finished reading data"},
            {"zstd in five frames", in_parts(zstd_told, text, 5), no_limit,
             "Finished reading data"},
            {"gzip", gzip_of(text), no_limit, "Finished reading data"},
            {"gzip in three members", in_parts(gzip_of, text, 3), no_limit,
             "Finished reading data"},
            {"zstd over the limit part-way", zstd_told(text), 2 << 20, "the input limit: skipped"},
            {"gzip over the limit part-way", gzip_of(text), 2 << 20, "the input limit: skipped"},
            {"zstd damaged near its end", damaged(zstd_told(text), 0.9), no_limit, "is corrupt"},
            {"gzip damaged near its end", damaged(gzip_of(text), 0.9), no_limit, "is corrupt"},
            {"zstd cut short", zstd_told(text).substr(0, 1 << 20), no_limit, "is corrupt"},
            // Frames decompressed in parallel, and from a frame that fails
            // on, by the stream.
            {"zstd frames, the fourth damaged", damaged(five_frames, 0.7), no_limit, "is corrupt"},
            {"zstd frames, cut in the fourth", five_frames.substr(0, five_frames.size() * 7 / 10),
             no_limit, "is corrupt"},
            {"zstd frames over the limit part-way", five_frames, 2 << 20,
             "the input limit: skipped"},
            {"zstd frames, one without its size",
             zstd_told(text.substr(0, 1 << 20)) + zstd_of(text.substr(1 << 20), false), no_limit,
             "Finished reading data"},
            {"zstd frames, no COMPACT line", zstd_told("compact\n") + five_frames, no_limit,
             "not COMPACT"},
            {"zstd frames, garbage after them", five_frames + "garbage", no_limit, "is corrupt"},
            {"zstd, no COMPACT line", zstd_told("compact\n" + text), no_limit, "not COMPACT"},
            // Damaged in the first read of the file, in a block after those
            // whose text already tells that the file is no COMPACT file.
            {"zstd, no COMPACT line, damaged early", third_block_wrecked(zstd_told(repeated)),
             no_limit, "not COMPACT"},
            {"zstd over the limit, damaged past it", damaged(zstd_told(text), 0.7), 2 << 20,
             "the input limit: skipped"},
            // Damaged short of the limit, in a frame that does not tell its
            // size or in one of several frames (none past the limit).
            {"zstd without its size, damaged short of the limit",
             damaged(zstd_of(text, false), 0.4), 2 << 20, "is corrupt"},
            {"zstd frames, damaged short of the limit", damaged(five_frames, 0.4), 2 << 20,
             "is corrupt"},
            {"zstd over the limit, without its size", zstd_of(text, false), 2 << 20,
             "the input limit: skipped"},
            {"gzip, empty", gzip_of(""), no_limit, "First line of data file is empty"},
            {"zstd, a short file", zstd_told("COMPACT\nSVS 2:\n1 2\n1.5\n-1\n2.5\n"), no_limit,
             "Finished reading data"},
            // COMPACT3, whose reader takes the whole text once it is there.
            {"COMPACT3 as zstd", zstd_told(gnss), no_limit, "Finished reading data"},
            {"COMPACT3 as zstd in five frames", in_parts(zstd_told, gnss, 5), no_limit,
             "Finished reading data"},
            {"COMPACT3 as gzip", gzip_of(gnss), no_limit, "Finished reading data"},
            {"COMPACT3 over the limit part-way", zstd_told(gnss), 1 << 20,
             "the input limit: skipped"},
            {"COMPACT3 damaged near its end", damaged(gzip_of(gnss), 0.9), no_limit, "is corrupt"},
        };
        const std::string dir = make_temp_dir();
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            const std::string path = dir + "/data";
            write_file(path, c.data);
            load_result first = load(path, c.limit, false);
            load_result overlapped = load(path, c.limit, true);
            EXPECT_NE(first.log.text.find(c.said), std::string::npos) << first.log.text;
            EXPECT_EQ(overlapped.log.text, first.log.text);
            EXPECT_EQ(overlapped.log.pieces, first.log.pieces); // the streams, in order
            expect_same_data(overlapped, first);
            release(first.file);
            release(overlapped.file);
        }
        std::filesystem::remove_all(dir);
    }
}

// The outline of a zstd file as the library walks its frames, in memory:
// the reference of zstd_outline_of.
zstd_outline library_outline(const std::string &data)
{
    zstd_outline o;
    int frames = 0;
    long long text = 0;
    for (size_t at = 0; at < data.size(); ++frames) {
        const size_t bytes = ZSTD_findFrameCompressedSize(data.data() + at, data.size() - at);
        if (ZSTD_isError(bytes))
            return o;
        const unsigned long long told =
            ZSTD_getFrameContentSize(data.data() + at, data.size() - at);
        text =
            told >= ZSTD_CONTENTSIZE_ERROR || text < 0 ? -1 : text + static_cast<long long>(told);
        at += bytes;
    }
    if (!data.empty()) {
        o.frames = frames;
        o.text = text;
    }
    return o;
}

std::string skippable(const std::string &content)
{
    std::string frame = "\x50\x2a\x4d\x18";
    for (int i = 0; i < 4; ++i)
        frame += static_cast<char>(content.size() >> (8 * i) & 0xff);
    return frame + content;
}

TEST(ZstdOutline, CountsTheFramesAndTheirTextAsTheLibraryWalksThem)
{
    const std::string text = long_text(13).substr(0, 1 << 20);
    const std::string frame = zstd_told(text);
    // A block type of 3 is reserved, in the second block's header.
    std::string reserved_block = frame;
    size_t size = 0;
    const size_t second = block_at(frame, 1, &size);
    reserved_block[second] = static_cast<char>(reserved_block[second] | 6);
    const struct {
        const char *name;
        std::string data;
    } cases[] = {
        {"one frame", frame},
        {"one frame without its size", zstd_of(text, false)},
        {"an empty frame", zstd_told("")},
        {"five frames", in_parts(zstd_told, text, 5)},
        {"frames, one without its size", zstd_told("COMPACT\n") + zstd_of(text, false)},
        {"a skippable frame between two", zstd_told("COMPACT\n") + skippable("note") + frame},
        {"cut short", frame.substr(0, frame.size() / 2)},
        {"cut in its check sum", frame.substr(0, frame.size() - 2)},
        {"garbage after it", frame + "garbage"},
        {"a reserved block", reserved_block},
        {"a short file", "\x28\xb5\x2f"},
    };
    const std::string dir = make_temp_dir();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/data";
        write_file(path, c.data);
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const zstd_outline got = zstd_outline_of(fd, static_cast<long long>(c.data.size()));
        ::close(fd);
        const zstd_outline want = library_outline(c.data);
        EXPECT_EQ(got.frames, want.frames);
        EXPECT_EQ(got.text, want.text);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
