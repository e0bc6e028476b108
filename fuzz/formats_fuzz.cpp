// Fuzz target of the COMPACT2 and COMPACT3 reader. The first byte chooses
// the reading (-S, -D), the number of pieces of the fast reading, and a head
// put before the bytes (none, "COMPACT2", "COMPACT3", "COMPACT3" with a start
// time). The input is read the fast way, in pieces and the reference way;
// all three must give the same result, messages and data, to the bit, and
// the data must keep the model's rules.
#include "fuzz_support.h"
#include "io/gnss_reader.h"
#include "io/read_options.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

void expect_same(int result_a, const std::string &out_a, const plot_file *a, int result_b,
                 const std::string &out_b, const plot_file *b)
{
    if (result_a != result_b || out_a != out_b)
        std::abort();
    if (result_a != 1)
        return;
    if (a->sv_count != b->sv_count || a->gps_start_s != b->gps_start_s ||
        a->record_interval_s != b->record_interval_s)
        std::abort();
    for (int i = 0; i < a->sv_count; ++i) {
        const sv_trace &s = a->traces[i], &t = b->traces[i];
        if (s.id != t.id || s.n_points != t.n_points || s.n_marks != t.n_marks ||
            s.n_breaks != t.n_breaks || s.n_loose != t.n_loose ||
            std::memcmp(s.x, t.x, sizeof(float) * static_cast<size_t>(s.n_points)) != 0 ||
            std::memcmp(s.y, t.y, sizeof(float) * static_cast<size_t>(s.n_points)) != 0 ||
            std::memcmp(s.breaks, t.breaks, sizeof(int32_t) * static_cast<size_t>(s.n_breaks)) != 0)
            std::abort();
        for (int k = 0; k < s.n_marks; ++k)
            if (s.marks[k].point_index != t.marks[k].point_index ||
                s.marks[k].mark_char != t.marks[k].mark_char)
                std::abort();
    }
}

// Breaks ascend within the points, and x ascends along every trace.
void check_breaks(const plot_file *file)
{
    for (int i = 0; i < file->sv_count; ++i) {
        const sv_trace &t = file->traces[i];
        for (int k = 0; k < t.n_breaks; ++k)
            if (t.breaks[k] < 0 || t.breaks[k] >= t.n_points ||
                (k > 0 && t.breaks[k] <= t.breaks[k - 1]))
                std::abort();
        if (t.n_points > 0 && (t.n_breaks == 0 || t.breaks[0] != 0))
            std::abort();
        for (int p = 1; p < t.n_points; ++p)
            if (!(t.x[p] >= t.x[p - 1]))
                std::abort();
    }
}

int read(int how, const std::string &text, plot_file *file, const read_options &options, int pieces,
         std::string *out)
{
    fuzz_capture_stdout();
    int result = -1;
    if (how == 0)
        result = io_read_gnss("fuzz.m12", text.data(), text.size(), file, options);
    else if (how == 1)
        result = io_read_gnss_pieces("fuzz.m12", text.data(), text.size(), file, options, pieces);
    else
        result = io_read_gnss_reference("fuzz.m12", text.data(), text.size(), file, options);
    *out = fuzz_captured_stdout();
    return result;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return -1;
    const fuzz_in_temp_dir in_temp_dir;
    const fuzz_read_settings rs = fuzz_pick_read_settings(data[0] & 7);
    const read_options options{rs.smooth, rs.decimate};
    static const char *const heads[] = {"", "COMPACT2\n", "COMPACT3\n",
                                        "COMPACT3\nGPS_START_TIME 2013 5 16 0 0 0\n"};
    std::string text = heads[(data[0] >> 3) & 3];
    text.append(reinterpret_cast<const char *>(data + 1), size - 1);
    if (text.compare(0, 7, "COMPACT") != 0 || text.size() < 8 || (text[7] != '2' && text[7] != '3'))
        return 0; // the front end gives anything else to the COMPACT reader
    const int pieces = 2 + ((data[0] >> 5) & 7);
    plot_file *files[3];
    std::string outs[3];
    int results[3];
    for (int how = 0; how < 3; ++how) {
        files[how] = static_cast<plot_file *>(safe_calloc(1, sizeof(plot_file), "fuzz file"));
        results[how] = read(how, text, files[how], options, pieces, &outs[how]);
    }
    if (results[0] == 1) {
        fuzz_check_file(files[0]);
        check_breaks(files[0]);
    }
    expect_same(results[0], outs[0], files[0], results[2], outs[2], files[2]);
    expect_same(results[1], outs[1], files[1], results[2], outs[2], files[2]);
    for (plot_file *f : files)
        fuzz_free_file(f);
    return 0;
}
