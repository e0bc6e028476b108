// The COMPACT reader on any bytes. The first byte picks the -S and -D values
// from a small set; the rest is the file. Whatever the file, the read must stay
// inside its buffers and arrays, end, and leave a plot_file whose marks sit on
// stored points.
#include "fuzz_support.h"

#include "app/settings.h"
#include "io/compact_reader.h"

#include <cstdio>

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
    fuzz_reset_settings();
    const fuzz_read_settings rs = fuzz_pick_read_settings(data[0]);
    plot_settings[smooth_n] = rs.smooth;
    plot_settings[decimate_n] = rs.decimate;

    FILE *stream = fuzz_stream(data + 1, size - 1);
    auto *file = static_cast<plot_file *>(safe_calloc(1, sizeof(plot_file), "fuzz file"));
    if (io_rdfl("fuzz.cmp", stream, file) == 1)
        fuzz_check_file(file);
    std::fclose(stream);
    fuzz_free_file(file);
    return 0;
}
