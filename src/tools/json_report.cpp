// svplot-inspect: takes the options and files of svplot, loads the files as
// svplot does and prints what was loaded as one JSON document on standard
// output. The loading messages go to standard error.
//
// Sections: the output buffer (numbers, strings and their escapes); the
// document's parts (axes, the time base and x ticks, labels and segment
// starts of the view options, the numbers of --stats, traces, files); main,
// which reports a document that could not be written whole.
#include "app/load.h"
#include "app/options.h"
#include "app/placement.h"
#include "app/run.h"
#include "app/settings.h"
#include "app/stats_table.h"
#include "io/gps_time.h"
#include "io/plot_data.h"
#include "platform/input_file.h"
#include "platform/write_all.h"
#include "scale/stats.h"
#include "scale/time_ticks.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

// The document is built in one growing buffer; numbers are converted in
// place.
struct json_out {
    std::string text;
    size_t used = 0;

    char *room(size_t n)
    {
        if (used + n > text.size())
            text.resize(std::max(text.size() * 2, used + n + 4096));
        return text.data() + used;
    }

    template <size_t N> void raw(const char (&s)[N])
    {
        std::memcpy(room(N - 1), s, N - 1);
        used += N - 1;
    }

    void byte(char c)
    {
        *room(1) = c;
        ++used;
    }

    void bytes(const char *s, size_t n)
    {
        std::memcpy(room(n), s, n);
        used += n;
    }

    void integer(long long v)
    {
        char *at = room(24);
        used += static_cast<size_t>(std::to_chars(at, at + 24, v).ptr - at);
    }

    // The shortest text that reads back as the same float; null when the
    // value is no finite number.
    void number(float v)
    {
        if (!std::isfinite(v)) {
            raw("null");
            return;
        }
        // Whole numbers (epochs) print as the integer, which is the same text
        // when it ends in a digit other than 0 or has fewer than five digits.
        if (v >= -16777216.0f && v <= 16777216.0f) {
            const long n = static_cast<long>(v);
            if (static_cast<float>(n) == v && !(n == 0 && std::signbit(v)) &&
                (n % 10 != 0 || (n > -10000 && n < 10000))) {
                integer(n);
                return;
            }
        }
        char *at = room(32);
        used += static_cast<size_t>(std::to_chars(at, at + 32, v).ptr - at);
    }

    // A double as the shortest text that reads back as it; null when it is
    // no finite number.
    void real(double v)
    {
        if (!std::isfinite(v)) {
            raw("null");
            return;
        }
        char *at = room(32);
        used += static_cast<size_t>(std::to_chars(at, at + 32, v).ptr - at);
    }

    void string(const char *s, size_t n);
    void string(const char *s)
    {
        string(s, std::strlen(s));
    }
};

// Length of the valid UTF-8 sequence that starts at s[0], 0 when there is none.
size_t utf8_length(const unsigned char *s, size_t n)
{
    const unsigned char c = s[0];
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF; // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (n < len || s[1] < lo || s[1] > hi)
        return 0;
    for (size_t i = 2; i < len; ++i)
        if (s[i] < 0x80 || s[i] > 0xBF)
            return 0;
    return len;
}

void json_out::string(const char *s, size_t n)
{
    static const char hex[] = "0123456789abcdef";
    const auto *u = reinterpret_cast<const unsigned char *>(s);
    byte('"');
    for (size_t i = 0; i < n;) {
        const unsigned char c = u[i];
        if (c == '"' || c == '\\') {
            byte('\\');
            byte(static_cast<char>(c));
            ++i;
        } else if (c >= 0x20 && c < 0x80) {
            byte(static_cast<char>(c));
            ++i;
        } else if (c >= 0x80) {
            const size_t len = utf8_length(u + i, n - i);
            if (len > 0) {
                bytes(s + i, len);
                i += len;
                continue;
            }
            // A byte outside valid UTF-8 stands for itself.
            raw("\\u00");
            byte(hex[c >> 4]);
            byte(hex[c & 15]);
            ++i;
        } else {
            switch (c) {
            case '\n':
                raw("\\n");
                break;
            case '\r':
                raw("\\r");
                break;
            case '\t':
                raw("\\t");
                break;
            case '\b':
                raw("\\b");
                break;
            case '\f':
                raw("\\f");
                break;
            default:
                raw("\\u00");
                byte(hex[c >> 4]);
                byte(hex[c & 15]);
            }
            ++i;
        }
    }
    byte('"');
}

void write_axis(json_out *j, const axis_units &a)
{
    j->raw("{\"title\": ");
    j->string(a.title, strnlen(a.title, sizeof a.title));
    j->raw(", \"base_unit\": ");
    j->integer(a.base_unit);
    j->raw(", \"display_unit\": ");
    j->integer(a.display_unit);
    j->raw(", \"units\": [");
    const int entries = sizeof a.units / sizeof a.units[0];
    for (int i = 0; i < entries; ++i) {
        const unit_entry &u = a.units[i];
        const size_t len = strnlen(u.name, sizeof u.name);
        if (len == 4 && std::memcmp(u.name, "last", 4) == 0)
            break;
        if (i > 0)
            j->raw(", ");
        j->raw("{\"name\": ");
        j->string(u.name, len);
        j->raw(", \"factor\": ");
        j->number(u.factor);
        j->raw("}");
    }
    j->raw("], \"minor_start\": ");
    j->number(a.minor_start);
    j->raw(", \"minor_end\": ");
    j->number(a.minor_end);
    j->raw(", \"minor_step\": ");
    j->number(a.minor_step);
    j->raw(", \"major_start\": ");
    j->number(a.major_start);
    j->raw(", \"major_end\": ");
    j->number(a.major_end);
    j->raw(", \"major_step\": ");
    j->number(a.major_step);
    j->raw(", \"label_format\": ");
    j->string(a.label_format, strnlen(a.label_format, sizeof a.label_format));
    j->raw("}");
}

void write_floats(json_out *j, const float *v, int n)
{
    j->raw("[");
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            j->raw(", ");
        j->number(v[i]);
    }
    j->raw("]");
}

// With the view options: the time base of a file and the x ticks as they are
// drawn (null without a time axis).
void write_time(json_out *j, const plot_file &f)
{
    const time_base base = plt_time_base(&f);
    if (!time_base_on(base)) {
        j->raw(", \"time\": null, \"x_ticks\": null");
        return;
    }
    if (plot_file_gps(&f)) {
        // The file's own clock: the day and time of its first record, and
        // the interval of its records.
        char date[11];
        gps_date_text(f.gps_start_s, date);
        j->raw(", \"time\": {\"scale\": \"GPS\", \"date\": ");
        j->string(date);
        j->raw(", \"start_s\": ");
        j->number(static_cast<float>(f.gps_start_s - gps_midnight(f.gps_start_s)));
        j->raw(", \"interval_s\": ");
        j->number(static_cast<float>(f.record_interval_s));
    } else {
        j->raw(", \"time\": {\"start_s\": ");
        j->number(static_cast<float>(base.start_s));
        j->raw(", \"interval_s\": ");
        j->number(static_cast<float>(base.interval_s));
    }
    const time_ticks ticks = time_axis_ticks(f.data_box.x_low, f.data_box.x_high, base);
    j->raw("}, \"x_ticks\": {\"title\": ");
    j->string(time_axis_title(ticks, base).c_str());
    j->raw(", \"major_s\": ");
    j->number(static_cast<float>(ticks.major_s));
    j->raw(", \"minor_s\": ");
    j->number(static_cast<float>(ticks.minor_s));
    j->raw(", \"ticks\": [");
    for (size_t k = 0; k < ticks.ticks.size(); ++k) {
        const time_tick &t = ticks.ticks[k];
        if (k > 0)
            j->raw(", ");
        j->raw("{\"epoch\": ");
        j->number(static_cast<float>(t.epoch));
        j->raw(", \"label\": ");
        if (t.labelled)
            j->string(t.label.c_str());
        else
            j->raw("null");
        j->raw("}");
    }
    j->raw("]}");
}

// With the view options: the trace's label (null when it has none), the
// points that begin a segment (null when read without gaps), and the marks
// of missing values that no point took, each with its epoch.
void write_trace_view(json_out *j, const sv_trace &t)
{
    j->raw(", \"label\": ");
    if (t.label[0] != '\0')
        j->string(t.label, strnlen(t.label, sizeof t.label));
    else
        j->raw("null");
    j->raw(", \"breaks\": ");
    if (t.breaks == nullptr) {
        j->raw("null");
    } else {
        j->raw("[");
        for (int k = 0; k < t.n_breaks; ++k) {
            if (k > 0)
                j->raw(", ");
            j->integer(t.breaks[k]);
        }
        j->raw("]");
    }
}

// With --stats: the trace's numbers (the moments null when it has no value).
void write_stats(json_out *j, const series_stats &s)
{
    j->raw(", \"stats\": {\"points\": ");
    j->integer(s.points);
    j->raw(", \"segments\": ");
    j->integer(s.segments);
    j->raw(", \"marks\": ");
    j->integer(s.marks);
    const double none = s.values > 0 ? 0.0 : NAN;
    j->raw(", \"mean\": ");
    j->real(s.mean + none);
    j->raw(", \"sd\": ");
    j->real(s.sd + none);
    j->raw(", \"rms\": ");
    j->real(s.rms + none);
    j->raw(", \"min\": ");
    j->real(s.min + none);
    j->raw(", \"max\": ");
    j->real(s.max + none);
    j->raw("}");
}

// With --stats and --elevation: the count and RMS of every 5-degree band.
void write_bands(json_out *j, const std::vector<elevation_band> &bands)
{
    j->raw(", \"elevation_bands\": [");
    for (size_t k = 0; k < bands.size(); ++k) {
        if (k > 0)
            j->raw(", ");
        j->raw("{\"low\": ");
        j->integer(static_cast<long long>(k) * 5);
        j->raw(", \"high\": ");
        j->integer(static_cast<long long>(k) * 5 + 5);
        j->raw(", \"count\": ");
        j->integer(bands[k].count);
        j->raw(", \"rms\": ");
        j->real(plt_band_rms(bands[k]));
        j->raw("}");
    }
    j->raw("]");
}

// What --stats adds to a file's part of the document.
struct file_numbers {
    bool stats = false;
    double step = 0.0; // x between two points of a pass (app_pass_step)
    const std::vector<elevation_band> *bands = nullptr; // null: no bands
};

void write_trace(json_out *j, const sv_trace &t, bool view, bool named, const file_numbers &numbers)
{
    j->raw("{\"sv_number\": ");
    j->integer(t.sv_number);
    if (named) {
        char name[SV_NAME_MAX];
        j->raw(", \"name\": ");
        j->string(name, static_cast<size_t>(io_trace_name(t, name)));
    }
    j->raw(", \"on\": ");
    j->integer(t.on);
    j->raw(", \"n_points\": ");
    j->integer(t.n_points);
    j->raw(", \"x\": ");
    write_floats(j, t.x, t.n_points);
    j->raw(", \"y\": ");
    write_floats(j, t.y, t.n_points);
    j->raw(", \"marks\": [");
    for (int k = 0; k < t.n_marks; ++k) {
        if (k > 0)
            j->raw(", ");
        j->raw("{\"point_index\": ");
        j->integer(t.marks[k].point_index);
        j->raw(", \"mark_char\": ");
        j->string(&t.marks[k].mark_char, 1);
        j->raw("}");
    }
    if (view) {
        for (int k = 0; k < t.n_loose; ++k) {
            if (k + t.n_marks > 0)
                j->raw(", ");
            j->raw("{\"point_index\": null, \"epoch\": ");
            j->number(t.loose[k].epoch);
            j->raw(", \"mark_char\": ");
            j->string(&t.loose[k].mark_char, 1);
            j->raw("}");
        }
    }
    j->raw("]");
    if (view)
        write_trace_view(j, t);
    if (numbers.stats)
        write_stats(j, plt_trace_stats(t, numbers.step));
    j->raw("}");
}

// Whether the whole text is valid UTF-8.
bool valid_utf8(const char *s, size_t n)
{
    const auto *u = reinterpret_cast<const unsigned char *>(s);
    for (size_t i = 0; i < n;) {
        if (u[i] < 0x80) {
            ++i;
            continue;
        }
        const size_t len = utf8_length(u + i, n - i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

void write_file(json_out *j, const plot_file &f, bool view, const file_numbers &numbers)
{
    const char *name = plot_file_path(&f);
    const size_t name_len = std::strlen(name);
    j->raw("{\"file_name\": ");
    j->string(name, name_len);
    if (!valid_utf8(name, name_len)) {
        // The text above shows a byte outside UTF-8 as the character of that
        // number, which another name may also give: the bytes themselves, in
        // hex, let a script open the file.
        static const char hex[] = "0123456789abcdef";
        j->raw(", \"file_name_bytes\": \"");
        for (size_t i = 0; i < name_len; ++i) {
            const unsigned char c = static_cast<unsigned char>(name[i]);
            j->byte(hex[c >> 4]);
            j->byte(hex[c & 15]);
        }
        j->byte('"');
    }
    j->raw(", \"sv_count\": ");
    j->integer(f.sv_count);
    j->raw(", \"smooth_count\": ");
    j->integer(f.smooth_count);
    j->raw(", \"cur_sv\": ");
    j->integer(f.p_returns_to);
    j->raw(", \"data_box\": {\"x_high\": ");
    j->number(f.data_box.x_high);
    j->raw(", \"x_low\": ");
    j->number(f.data_box.x_low);
    j->raw(", \"y_high\": ");
    j->number(f.data_box.y_high);
    j->raw(", \"y_low\": ");
    j->number(f.data_box.y_low);
    j->raw("}, \"x_axis\": ");
    write_axis(j, f.x_axis);
    j->raw(", \"y_axis\": ");
    write_axis(j, f.y_axis);
    // A COMPACT2 or COMPACT3 file has its format, its own time and names,
    // and its traces' breaks, whatever the options.
    const bool gps = plot_file_gps(&f);
    if (gps) {
        j->raw(", \"format\": ");
        j->string(io_format_name(f.format));
    }
    if (view || gps)
        write_time(j, f);
    j->raw(", \"traces\": [");
    for (int i = 0; i < f.sv_count; ++i) {
        if (i > 0)
            j->raw(", ");
        write_trace(j, f.traces[i], view || gps, gps, numbers);
    }
    j->raw("]");
    if (numbers.bands != nullptr)
        write_bands(j, *numbers.bands);
    j->raw("}");
}

} // namespace

int main(int argc, char **argv)
{
    // The real standard output keeps the JSON; what svplot prints while
    // loading goes to standard error, line by line as it comes.
    app_guard_process();
    const int json_fd = ::dup(1);
    ::dup2(2, 1);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    plot_list list = nullptr;
    plot_list_new(&list);
    run_flags flags{};
    app_settings settings;
    app_option_pass(argc, argv, &flags, &settings);
    const long long input_limit = platform_input_limit();
    app_load_files(argc, argv, &list, flags.view, settings, input_limit);

    // --stats: the numbers of the series as loaded; with --elevation the
    // bands of the points placed against it (the traces stay as loaded).
    std::vector<std::vector<elevation_band>> bands;
    if (flags.geometry.stats && flags.geometry.elevation != nullptr) {
        geometry_options g;
        g.elevation = flags.geometry.elevation;
        geometry_files files;
        app_start_geometry(g, flags.view, input_limit, &files);
        placement_store store;
        placement_plan plan;
        if (app_prepare_placement(list, &files, &store, &plan) != placement_kind::none) {
            for (size_t f = 0; f < plan.traces.size(); ++f) {
                plot_file placed = *list[f];
                placed.traces = plan.traces[f].data();
                placed.sv_count = static_cast<int32_t>(plan.traces[f].size());
                bands.push_back(plt_elevation_bands(placed));
            }
        }
    }
    file_numbers numbers;
    numbers.stats = flags.geometry.stats;

    json_out j;
    size_t points = 0;
    for (int f = 0; list[f] != nullptr; ++f)
        for (int i = 0; i < list[f]->sv_count; ++i)
            points += static_cast<size_t>(list[f]->traces[i].n_points);
    j.room(4096 + points * 24);
    j.raw("{\"files\": [");
    for (int f = 0; list[f] != nullptr; ++f) {
        if (flags.all)
            for (int i = 0; i < list[f]->sv_count; ++i)
                list[f]->traces[i].on = 1;
        if (f > 0)
            j.raw(", ");
        numbers.bands =
            static_cast<size_t>(f) < bands.size() ? &bands[static_cast<size_t>(f)] : nullptr;
        numbers.step = app_pass_step(*list[f], settings[smooth_n], settings[decimate_n]);
        write_file(&j, *list[f], flags.view.any, numbers);
    }
    j.raw("]}\n");
    std::fflush(stdout);
    // A document cut short must not pass for a whole one.
    if (!write_all(json_fd, j.text.data(), j.used) || ::close(json_fd) != 0) {
        std::fprintf(stderr, "svplot-inspect: could not write the JSON document: %s\n",
                     std::strerror(errno));
        return STDOUT_FAILED;
    }
    return 0;
}
