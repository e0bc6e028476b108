// The COMPACT reader on any bytes. Whatever the file, the read must stay
// inside its buffers and arrays, end, and leave a plot_file whose marks sit on
// stored points.
//
// The counts lines that the reader prints are checked too: every SV gets
// exactly the points counted for it and no more marks than were counted.
//
// Input: byte 0, then the file.
//   byte 0, low 3 bits: the -S and -D values, from a small set.
//   byte 0, bit 6: the file is also written to a real file and read with the
//     storing pass cut into 2 + (bits 4 and 5) pieces in parallel; both reads
//     must give the same messages and the same data, to the bit.
//   byte 0, bit 3: the file is read with gaps and labels, also the reference
//     way, and all reads must give the same messages and data (segment
//     starts and the marks left without a point included); the segment
//     starts must rise from 0 within the points.
//   byte 0, bit 7: the reader fetches the file in blocks of 64 KB, and a
//     small input never reaches the end of the first one. With this bit the
//     file's first line is followed by header lines that fill the first
//     block but for 16 × byte 1 bytes, so that the rest of the file (from
//     byte 2 on) straddles the block boundary.
#include "fuzz_support.h"

#include "io/compact_reader.h"
#include "io/line_io.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// The same result, messages and data from two reads.
void expect_same(int result_a, const std::string &out_a, const plot_file *a, int result_b,
                 const std::string &out_b, const plot_file *b)
{
    if (result_a != result_b || out_a != out_b)
        std::abort();
    if (result_a != 1)
        return;
    if (a->sv_count != b->sv_count)
        std::abort();
    for (int i = 0; i < a->sv_count; ++i) {
        const sv_trace &s = a->traces[i], &t = b->traces[i];
        if (s.n_points != t.n_points || s.n_marks != t.n_marks ||
            std::memcmp(s.x, t.x, sizeof(float) * static_cast<size_t>(s.n_points)) != 0 ||
            std::memcmp(s.y, t.y, sizeof(float) * static_cast<size_t>(s.n_points)) != 0)
            std::abort();
        for (int k = 0; k < s.n_marks; ++k)
            if (s.marks[k].point_index != t.marks[k].point_index ||
                s.marks[k].mark_char != t.marks[k].mark_char)
                std::abort();
    }
}

std::string padded(const uint8_t *data, size_t size, size_t left_in_block)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const size_t first_end = std::min(text.find('\n'), text.size());
    std::string file = text.substr(0, first_end) + "\n";
    const size_t target = static_cast<size_t>(IO_BLOCK_SIZE) > file.size() + left_in_block
                              ? IO_BLOCK_SIZE - left_in_block
                              : file.size();
    // Header lines of 2 to 900 characters, each beginning with a letter.
    while (file.size() + 2 <= target) {
        const size_t left = target - file.size();
        const size_t n = left <= 900 ? left : left - 900 >= 2 ? 900 : 898;
        file += "H" + std::string(n - 2, 'h') + "\n";
    }
    if (first_end < text.size())
        file += text.substr(first_end + 1);
    return file;
}

// The segment starts and the marks of missing values left without a point
// of two reads with gaps are the same, and the starts are in order.
void expect_same_gaps(const plot_file *a, const plot_file *b)
{
    for (int i = 0; i < a->sv_count; ++i) {
        const sv_trace &s = a->traces[i], &t = b->traces[i];
        if (s.breaks == nullptr || t.breaks == nullptr || s.n_breaks != t.n_breaks ||
            s.n_loose != t.n_loose)
            std::abort();
        if (s.n_points > 0 && (s.n_breaks < 1 || s.breaks[0] != 0))
            std::abort();
        for (int k = 0; k < s.n_breaks; ++k)
            if (s.breaks[k] != t.breaks[k] || s.breaks[k] >= s.n_points ||
                (k > 0 && s.breaks[k] <= s.breaks[k - 1]))
                std::abort();
        for (int k = 0; k < s.n_loose; ++k)
            if (std::memcmp(&s.loose[k].epoch, &t.loose[k].epoch, sizeof(float)) != 0 ||
                s.loose[k].mark_char != t.loose[k].mark_char)
                std::abort();
        if (std::memcmp(s.label, t.label, sizeof s.label) != 0)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || ((data[0] & 0x80) && size < 2))
        return -1;
    const fuzz_in_temp_dir in_temp_dir;
    const fuzz_read_settings rs = fuzz_pick_read_settings(data[0] & 7);
    read_options options{rs.smooth, rs.decimate};
    const bool gaps = (data[0] & 0x08) != 0;
    options.gaps = gaps;
    options.labels = gaps;

    std::string file_text;
    const uint8_t *bytes = data + 1;
    size_t n = size - 1;
    if (data[0] & 0x80) {
        file_text = padded(data + 2, size - 2, 16u * data[1]);
        bytes = reinterpret_cast<const uint8_t *>(file_text.data());
        n = file_text.size();
    }

    FILE *stream = fuzz_stream(bytes, n);
    auto *file = static_cast<plot_file *>(safe_calloc(1, sizeof(plot_file), "fuzz file"));
    fuzz_capture_stdout();
    const int result = io_rdfl("fuzz.cmp", stream, file, options);
    const std::string out = fuzz_captured_stdout();
    if (result == 1) {
        fuzz_check_file(file);
        fuzz_check_counts(file, out);
    }
    if (gaps) {
        std::rewind(stream);
        auto *reference = static_cast<plot_file *>(safe_calloc(1, sizeof(plot_file), "fuzz file"));
        fuzz_capture_stdout();
        const int reference_result = io_rdfl_reference("fuzz.cmp", stream, reference, options);
        const std::string reference_out = fuzz_captured_stdout();
        expect_same(result, out, file, reference_result, reference_out, reference);
        if (result == 1)
            expect_same_gaps(file, reference);
        fuzz_free_file(reference);
    }
    if (data[0] & 0x40) {
        FILE *real = std::fopen("pieces.cmp", "w+");
        if (real == nullptr)
            std::abort();
        if (n > 0 && std::fwrite(bytes, 1, n, real) != n)
            std::abort();
        std::rewind(real);
        auto *split = static_cast<plot_file *>(safe_calloc(1, sizeof(plot_file), "fuzz file"));
        io_pieces_probe probe{2 + ((data[0] >> 4) & 3), nullptr, nullptr, 0};
        fuzz_capture_stdout();
        const int split_result = io_rdfl_pieces("fuzz.cmp", real, split, options, &probe);
        const std::string split_out = fuzz_captured_stdout();
        expect_same(result, out, file, split_result, split_out, split);
        if (gaps && result == 1)
            expect_same_gaps(file, split);
        std::fclose(real);
        fuzz_free_file(split);
    }
    std::fclose(stream);
    fuzz_free_file(file);
    return 0;
}
