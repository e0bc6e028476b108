// Reading speed of the COMPACT reader on a generated day file of some 37 MB:
// 32 SVs in the SV line, about 26 in view, the set in view changing now and
// then (a full record line) and otherwise repeated ("-1"), three decimals,
// a few marks and missing values. A line count over the same file, as a
// line counting tool does it, gives the floor to compare with.
#include "io/compact_reader.h"
#include "io/plot_data.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

namespace
{

constexpr int SVS = 32;
constexpr int EPOCHS = 180000;

std::string generate_file()
{
    char dir_template[] = "/tmp/svplot-bench-XXXXXX";
    const char *dir = mkdtemp(dir_template);
    if (dir == nullptr)
        std::abort();
    const std::string path = std::string(dir) + "/day.cmp";
    FILE *f = std::fopen(path.c_str(), "w");
    if (f == nullptr)
        std::abort();
    std::fputs("COMPACT\nGenerated day file for the reader benchmark\nSVS", f);
    for (int s = 1; s <= SVS; ++s)
        std::fprintf(f, " %d:", s);
    std::fputs("\nValues in metres\n", f);

    std::mt19937 rng(7);
    bool in_view[SVS] = {};
    double level[SVS];
    for (int s = 0; s < SVS; ++s) {
        in_view[s] = s < 26;
        level[s] = static_cast<double>(rng() % 40000) / 1000.0 - 20.0;
    }
    for (int e = 0; e < EPOCHS; ++e) {
        bool changed = e == 0;
        if (rng() % 60 == 0) {
            // One SV sets and another rises.
            int s = static_cast<int>(rng() % SVS);
            while (!in_view[s])
                s = (s + 1) % SVS;
            in_view[s] = false;
            int t = static_cast<int>(rng() % SVS);
            while (in_view[t] || t == s)
                t = (t + 1) % SVS;
            in_view[t] = true;
            changed = true;
        }
        if (changed) {
            int n = 0;
            for (int s = 0; s < SVS; ++s)
                n += in_view[s];
            std::fprintf(f, "%d", n);
            for (int s = 0; s < SVS; ++s)
                if (in_view[s])
                    std::fprintf(f, " %d", s + 1);
            std::fputc('\n', f);
        } else {
            std::fputs("-1\n", f);
        }
        bool first = true;
        for (int s = 0; s < SVS; ++s) {
            if (!in_view[s])
                continue;
            level[s] += static_cast<double>(static_cast<int>(rng() % 201) - 100) / 10000.0;
            const unsigned pick = rng() % 5000;
            if (!first)
                std::fputc(' ', f);
            first = false;
            if (pick == 0)
                std::fputc('*', f);
            else if (pick < 4)
                std::fprintf(f, "%.3f%c", level[s], "MRX"[pick - 1]);
            else if (pick < 6)
                std::fprintf(f, "S%.3f", level[s]);
            else
                std::fprintf(f, "%.3f", level[s]);
        }
        std::fputc('\n', f);
    }
    std::fputs("END\n", f);
    std::fclose(f);
    static std::string made_dir = dir, made_file = path;
    std::atexit([] {
        std::remove(made_file.c_str());
        std::remove(made_dir.c_str());
    });
    return path;
}

// The file named by SVPLOT_BENCH_FILE (a generated 1-second day), else one
// made here.
const std::string &day_file()
{
    static const std::string path = [] {
        const char *given = std::getenv("SVPLOT_BENCH_FILE");
        return given != nullptr && given[0] != '\0' ? std::string(given) : generate_file();
    }();
    return path;
}

long long file_size(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "r");
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

void free_file(plot_file *file)
{
    io_free_traces(file);
    std::free(file);
}

void BM_ReadCompact(benchmark::State &state)
{
    const std::string &path = day_file();
    const read_options options{static_cast<int32_t>(state.range(0)), 1};
    // The reader's progress lines and warnings are not what is measured.
    std::fflush(stdout);
    const int saved_out = dup(1), saved_err = dup(2);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    for (auto _ : state) {
        FILE *f = std::fopen(path.c_str(), "r");
        auto *file = static_cast<plot_file *>(std::calloc(1, sizeof(plot_file)));
        const int result = io_rdfl(path.c_str(), f, file, options);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(file->traces[0].y);
        std::fclose(f);
        free_file(file);
    }
    std::fflush(stdout);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    close(null_fd);
    state.SetBytesProcessed(state.iterations() * file_size(path));
}
BENCHMARK(BM_ReadCompact)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

// Counting line feeds block by block: what a line counting tool does.
void BM_CountLines(benchmark::State &state)
{
    const std::string &path = day_file();
    static char block[1 << 17];
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        long long lines = 0;
        for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) {
            const char *p = block, *end = block + n;
            while ((p = static_cast<const char *>(
                        std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr) {
                ++lines;
                ++p;
            }
        }
        close(fd);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * file_size(path));
}
BENCHMARK(BM_CountLines)->Unit(benchmark::kMillisecond);

} // namespace
