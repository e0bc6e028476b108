/*
 * Prints fixed-width statistics tables on standard output, one block per file. The x step of a
 * pass is worked out first and handed to plt_file_stats, whose per-trace results are printed in
 * trace order and joined into the closing ALL row. A second table lists count and RMS per
 * elevation band.
 */
#include "app/stats_table.h"

#include "gfx/title_wrap.h"
#include "scale/stats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// A value that the table's six decimals show as zero, written without a
// sign: a mean of -4e-7 or a minimum of -0 reads 0.000000, not -0.000000.
double unsigned_zero(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", v);
    // Comparing the printed text follows printf's own rounding: -4e-7 prints as -0.000000 and
    // becomes 0, while -6e-7 prints as -0.000001 and is kept.
    return std::strcmp(text, "-0.000000") == 0 ? 0.0 : v;
}

void print_row(const char *name, const series_stats &s)
{
    // The column widths must match those of the heading line in app_print_stats.
    std::printf("%-8s %9lld %8lld %6lld %14.6f %14.6f %14.6f %14.6f %14.6f\n", name,
                static_cast<long long>(s.points), static_cast<long long>(s.segments),
                static_cast<long long>(s.marks), unsigned_zero(s.mean), s.sd, s.rms,
                unsigned_zero(s.min), unsigned_zero(s.max));
}

const char *base_unit_name(const plot_file &file)
{
    // An index outside the ten units takes the nearest end: 12 gives entry 9, -1 gives entry 0.
    const int base = std::clamp(file.y_axis.base_unit, 0, 9);
    return file.y_axis.units[base].name;
}

} // namespace

double app_pass_step(const plot_file &file, int smooth, int every)
{
    // With a 30 s record interval, smooth 10 and every 2, the step is 600 seconds; without GPS
    // time or a positive interval it is 20 epochs.
    const double record =
        plot_file_gps(&file) && file.record_interval_s > 0.0 ? file.record_interval_s : 1.0;
    return record * smooth * every;
}

void app_print_stats(plot_list list, int smooth, int every)
{
    for (int f = 0; list[f] != nullptr; ++f) {
        const plot_file &file = *list[f];
        const double step = app_pass_step(file, smooth, every);
        std::printf("Statistics of %s (values in %s)\n", plot_file_path(&file),
                    base_unit_name(file));
        std::printf("%-8s %9s %8s %6s %14s %14s %14s %14s %14s\n", "SV", "points", "segments",
                    "marks", "mean", "sd", "rms", "min", "max");
        series_stats all;
        const std::vector<series_stats> per_trace = plt_file_stats(file, step);
        for (int t = 0; t < file.sv_count; ++t) {
            const series_stats &s = per_trace[static_cast<size_t>(t)];
            char name[16];
            plt_sv_name(file.traces[t], name);
            print_row(name, s);
            all = plt_join_stats(all, s);
        }
        print_row("ALL", all);
    }
}

void app_print_bands(const plot_file &file)
{
    std::printf("Elevation bands of %s (values in %s)\n", plot_file_path(&file),
                base_unit_name(file));
    std::printf("%-8s %9s %14s\n", "band", "count", "rms");
    const std::vector<elevation_band> bands = plt_elevation_bands(file);
    for (size_t k = 0; k < bands.size(); ++k) {
        char name[16];
        // Bands are named by position: k = 3 prints as 15-20.
        std::snprintf(name, sizeof name, "%d-%d", static_cast<int>(k) * 5,
                      static_cast<int>(k) * 5 + 5);
        std::printf("%-8s %9lld %14.6f\n", name, static_cast<long long>(bands[k].count),
                    plt_band_rms(bands[k]));
    }
}
