/*
 * Gives the fuzz targets a silenced process, a scratch working folder, input streams and checks on
 * a loaded plot_file. fuzz_init must run first, because fuzz_in_temp_dir enters and leaves through
 * the folder name and descriptor it stores. Capturing swaps the global stdout, so each
 * fuzz_capture_stdout must be paired with fuzz_captured_stdout before the next one starts. A
 * failed setup step or check aborts, which libFuzzer reports as a crash.
 */
#include "fuzz_support.h"

#include "app/settings.h"
#include "io/compact_reader.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{

// An open descriptor rather than a path, so the destructor of fuzz_in_temp_dir can return with
// fchdir whatever the working folder is by then.
int start_dir = -1;
std::string temp_dir;

const fuzz_read_settings read_settings[] = {
    {1, 1}, {2, 1}, {3, 1}, {1, 2}, {1, 3}, {2, 2}, {3, 2}, {5, 7},
};

} // namespace

void fuzz_init()
{
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    // The sanitizers and libFuzzer write their reports to descriptor 2 or to
    // their own copy of the stream, so only the program's messages go.
    if (std::getenv("SVPLOT_FUZZ_VERBOSE") == nullptr) {
        FILE *null_err = std::fopen("/dev/null", "w");
        if (null_err != nullptr)
            stderr = null_err;
    }
    // mkdtemp overwrites the six X's in place, so temp_dir holds the real folder name only after
    // that call.
    temp_dir =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/svplot-fuzz-XXXXXX";
    start_dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mkdtemp(temp_dir.data()) == nullptr || start_dir < 0)
        std::abort();
    std::atexit([] { rmdir(temp_dir.c_str()); });
}

fuzz_in_temp_dir::fuzz_in_temp_dir()
{
    if (chdir(temp_dir.c_str()) != 0)
        std::abort();
}

fuzz_in_temp_dir::~fuzz_in_temp_dir()
{
    if (fchdir(start_dir) != 0)
        std::abort();
}

FILE *fuzz_stream(const uint8_t *data, size_t size)
{
    // fmemopen refuses a zero-sized buffer; an empty file is still a file.
    FILE *stream =
        size > 0 ? fmemopen(const_cast<uint8_t *>(data), size, "r") : std::fopen("/dev/null", "r");
    if (stream == nullptr)
        std::abort();
    return stream;
}

void fuzz_free_file(plot_file *file)
{
    io_free_traces(file);
    safe_free(file);
}

fuzz_read_settings fuzz_pick_read_settings(uint8_t byte)
{
    // The modulo keeps any byte inside the table: 7 picks {5, 7} and 8 wraps round to {1, 1}.
    return read_settings[byte % (sizeof read_settings / sizeof read_settings[0])];
}

void fuzz_check_file(const plot_file *file)
{
    if (file->sv_count < 1 || file->traces == nullptr)
        std::abort();
    for (int i = 0; i < file->sv_count; ++i) {
        const sv_trace &t = file->traces[i];
        if (t.n_points < 0 || t.n_marks < 0)
            std::abort();
        if ((t.n_points > 0 && (t.x == nullptr || t.y == nullptr)) ||
            (t.n_marks > 0 && t.marks == nullptr))
            std::abort();
        // A trace without points may hold no marks, since no index is below 0 points.
        for (int m = 0; m < t.n_marks; ++m)
            if (t.marks[m].point_index < 0 || t.marks[m].point_index >= t.n_points)
                std::abort();
    }
}

namespace
{
char *captured = nullptr;
size_t captured_size = 0;
FILE *quiet_stdout = nullptr;
} // namespace

void fuzz_capture_stdout()
{
    quiet_stdout = stdout;
    stdout = open_memstream(&captured, &captured_size);
    if (stdout == nullptr)
        std::abort();
}

std::string fuzz_captured_stdout()
{
    // Closing comes first: it flushes the stream and brings captured and captured_size up to date.
    // The buffer stays allocated after that and is freed here once copied.
    std::fclose(stdout);
    stdout = quiet_stdout;
    std::string text(captured, captured_size);
    std::free(captured);
    captured = nullptr;
    return text;
}

void fuzz_check_counts(const plot_file *file, const std::string &text)
{
    // COMPACT2 and COMPACT3 files print no counts line per SV.
    if (file->format != io_format::compact)
        return;
    const char *out = text.c_str();
    int sv = 0;
    for (const char *line = out; *line != '\0'; line = std::strchr(line, '\n') + 1) {
        int used = 0, alloc = 0, flags = 0, number = 0;
        if (std::sscanf(line, "%d points (%d allocated) and %d flags for SV%d", &used, &alloc,
                        &flags, &number) == 4) {
            if (sv >= file->sv_count)
                std::abort();
            // Counts lines are matched to traces in order. After "9 points (4 allocated) and 2
            // flags for SV7" the next trace must have 4 points, at most 2 marks and sv_number 7;
            // the first number is not compared.
            const sv_trace &t = file->traces[sv++];
            if (t.n_points != alloc || t.n_marks > flags || number != t.sv_number)
                std::abort();
        }
        // Without this, a last line that lacks a line feed would make the loop step add 1 to a
        // null pointer.
        if (std::strchr(line, '\n') == nullptr)
            break;
    }
    // Too few counts lines fail as well as too many.
    if (sv != file->sv_count)
        std::abort();
}
