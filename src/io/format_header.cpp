// The first line's format, and the header of a COMPACT2 or COMPACT3 text:
// header lines begin with a letter; those named T_SAMP, START_TIME_MJD and
// GPS_START_TIME are read, the others skipped; the first line that does not
// begin with a letter is the first record line.
#include "io/format_header.h"

#include "io/gps_time.h"
#include "io/messages.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A line of the text: from p up to its line feed (a carriage return before
// it dropped). Returns where the next line begins.
const char *line_at(const char *p, const char *end, size_t *length)
{
    const char *nl = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char *stop = nl != nullptr ? nl : end;
    const char *next = nl != nullptr ? nl + 1 : end;
    if (stop > p && stop[-1] == '\r')
        --stop;
    *length = static_cast<size_t>(stop - p);
    return next;
}

// The line after the keyword of a header line, NUL-terminated in out (cut
// to its size): what the number fields are read from.
void fields_of(const char *line, size_t length, size_t keyword, char *out, size_t size)
{
    const size_t n = std::min(length - keyword, size - 1);
    std::memcpy(out, line + keyword, n);
    out[n] = '\0';
}

bool keyword_is(const char *line, size_t length, const char *keyword)
{
    const size_t k = std::strlen(keyword);
    return length >= k && std::memcmp(line, keyword, k) == 0 &&
           (length == k || line[k] == ' ' || line[k] == '\t');
}

// A number field and the decimals it was written with.
bool read_number(const char **pos, double *value, int *decimals)
{
    char *end = nullptr;
    *value = std::strtod(*pos, &end);
    if (end == *pos || !std::isfinite(*value))
        return false;
    const char *point =
        static_cast<const char *>(std::memchr(*pos, '.', static_cast<size_t>(end - *pos)));
    if (decimals != nullptr)
        *decimals = point != nullptr ? static_cast<int>(end - point - 1) : 0;
    *pos = end;
    return true;
}

bool only_blanks(const char *p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p == '\0';
}

// START_TIME_MJD: the day's fraction is written with a few decimals, which
// give the time of day only to their resolution (6 decimals: 0.0864 s), so
// the time of day is rounded to the round step just above that resolution
// (6 decimals: 0.1 s), which gives "54466.000347" as 00:00:30.0.
bool mjd_start(const char *fields, double *gps_s)
{
    const char *pos = fields;
    double mjd = 0.0;
    int decimals = 0;
    if (!read_number(&pos, &mjd, &decimals) || !only_blanks(pos) || !gps_seconds_of_mjd(mjd, gps_s))
        return false;
    const double resolution = GPS_DAY_S * std::pow(10.0, -decimals);
    const double step = std::pow(10.0, std::ceil(std::log10(resolution)));
    const double midnight = gps_midnight(*gps_s + 1e-6);
    const double of_day = std::round((*gps_s - midnight) / step) * step;
    *gps_s = midnight + of_day;
    return true;
}

// GPS_START_TIME: year month day hour minute seconds (with a fraction).
bool civil_start(const char *fields, double *gps_s)
{
    const char *pos = fields;
    double f[6];
    for (double &v : f)
        if (!read_number(&pos, &v, nullptr))
            return false;
    if (!only_blanks(pos))
        return false;
    for (int i = 0; i < 5; ++i)
        if (f[i] != std::floor(f[i]) || std::fabs(f[i]) > 1e6)
            return false;
    return gps_seconds_of_civil(static_cast<int>(f[0]), static_cast<int>(f[1]),
                                static_cast<int>(f[2]), static_cast<int>(f[3]),
                                static_cast<int>(f[4]), f[5], gps_s);
}

bool fail(const char *path, int line, const char *what)
{
    io_warn("%s:%d: %s\n", path, line, what);
    return false;
}

} // namespace

const char *io_format_name(io_format format)
{
    switch (format) {
    case io_format::compact2:
        return "COMPACT2";
    case io_format::compact3:
        return "COMPACT3";
    default:
        return "COMPACT";
    }
}

io_format io_format_of_line(const char *line, size_t length)
{
    if (length > 0 && line[length - 1] == '\r')
        --length;
    if (length == 8 && std::memcmp(line, "COMPACT2", 8) == 0)
        return io_format::compact2;
    if (length == 8 && std::memcmp(line, "COMPACT3", 8) == 0)
        return io_format::compact3;
    return io_format::compact;
}

bool io_read_gnss_header(const char *path, const char *text, size_t size, io_header *out)
{
    const char *end = text + size;
    size_t length = 0;
    const char *p = line_at(text, end, &length);
    out->format = io_format_of_line(text, length);
    // The front end read the first line as a text, which a NUL byte ends.
    if (out->format == io_format::compact)
        return fail(path, 1, "the first line is neither COMPACT2 nor COMPACT3");
    bool have_interval = false, have_start = false;
    const char *start_key =
        out->format == io_format::compact2 ? "START_TIME_MJD" : "GPS_START_TIME";
    char fields[256];
    int number = 1;
    for (;;) {
        if (p >= end) {
            // A header without its keys says so before it says it has no data.
            const char *missing = out->format == io_format::compact2 && !have_interval
                                      ? "no T_SAMP line in the header"
                                  : !have_start ? (out->format == io_format::compact2
                                                       ? "no START_TIME_MJD line in the header"
                                                       : "no GPS_START_TIME line in the header")
                                                : "the file ends before its first record";
            return fail(path, number + 1, missing);
        }
        const char *line = p;
        ++number;
        p = line_at(p, end, &length);
        if (length == 0 || !is_letter(line[0])) {
            out->data_offset = static_cast<size_t>(line - text);
            out->data_line = number;
            break;
        }
        if (out->format == io_format::compact2 && keyword_is(line, length, "T_SAMP")) {
            fields_of(line, length, 6, fields, sizeof fields);
            const char *pos = fields;
            double v = 0.0;
            if (!read_number(&pos, &v, nullptr) || !only_blanks(pos) || !(v > 0.0) || v > 1e7)
                return fail(path, number, "T_SAMP does not read as a number of seconds above 0");
            out->interval_s = v;
            have_interval = true;
        } else if (keyword_is(line, length, start_key)) {
            fields_of(line, length, std::strlen(start_key), fields, sizeof fields);
            const bool ok = out->format == io_format::compact2
                                ? mjd_start(fields, &out->gps_start_s)
                                : civil_start(fields, &out->gps_start_s);
            if (!ok)
                return fail(path, number,
                            out->format == io_format::compact2
                                ? "START_TIME_MJD does not read as a date from 1980 to 2200"
                                : "GPS_START_TIME does not read as a possible date and time "
                                  "(year month day hour minute seconds)");
            have_start = true;
        }
    }
    if (out->format == io_format::compact2 && !have_interval)
        return fail(path, out->data_line, "no T_SAMP line in the header");
    if (!have_start)
        return fail(path, out->data_line,
                    out->format == io_format::compact2 ? "no START_TIME_MJD line in the header"
                                                       : "no GPS_START_TIME line in the header");
    return true;
}
