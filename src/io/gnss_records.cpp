// The record pass of COMPACT2 and COMPACT3 files: a walk over the lines
// (memchr for each line feed) that reads each record line and steps over its
// value line, which the storing pass reads.
//
// Sections: fields of a record line; the names; the walk; sorting the names.
#include "io/gnss_records.h"

#include "io/messages.h"
#include "io/smoothing.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <unordered_map>

namespace gnss
{
namespace
{

// ---- fields of a record line ------------------------------------------------

const char *skip_blanks(const char *p, const char *end)
{
    while (p < end && is_blank(*p))
        ++p;
    return p;
}

bool ends_field(const char *p, const char *end)
{
    return p == end || is_blank(*p);
}

// An integer field: an optional '-', digits, then a blank or the end.
bool int_field(const char **pos, const char *end, long long *value)
{
    const char *p = *pos;
    const bool negative = p < end && *p == '-';
    p += negative;
    const char *digits = p;
    long long v = 0;
    while (p < end && *p >= '0' && *p <= '9' && p - digits < 12)
        v = 10 * v + (*p++ - '0');
    if (p == digits || !ends_field(p, end))
        return false;
    *value = negative ? -v : v;
    *pos = p;
    return true;
}

// The seconds of a COMPACT3 record: a decimal number, then a blank.
bool seconds_field(const char **pos, const char *end, double *value)
{
    const auto [stop, error] = std::from_chars(*pos, end, *value, std::chars_format::fixed);
    if (error != std::errc() || !ends_field(stop, end) || !(*value >= 0.0 && *value < 1e9))
        return false;
    *pos = stop;
    return true;
}

// ---- the names ---------------------------------------------------------------

// A name: a capital letter, a blank in place of a leading zero, one to three
// digits ("G05", "R 1", "C111"), then a blank or the end.
bool name_field(const char **pos, const char *end, sv_id *id)
{
    const char *p = *pos;
    const char *start = p;
    if (p == end || *p < 'A' || *p > 'Z')
        return false;
    ++p;
    if (p < end && *p == ' ' && p + 1 < end && p[1] >= '0' && p[1] <= '9')
        ++p;
    while (p < end && !is_blank(*p) && p - start < 5)
        ++p;
    if (!ends_field(p, end) || !sv_id_parse(start, static_cast<int>(p - start), id))
        return false;
    *pos = p;
    return true;
}

struct name_table {
    std::vector<sv_id> ids; // by slot, in the order first met
    std::unordered_map<int32_t, int32_t> slot_of;

    int32_t slot(sv_id id)
    {
        const int32_t key = id.system * 1000 + id.number;
        const auto [it, added] = slot_of.emplace(key, static_cast<int32_t>(ids.size()));
        if (added)
            ids.push_back(id);
        return it->second;
    }
};

// ---- the walk ------------------------------------------------------------------

struct walker {
    const char *path;
    const char *p;
    const char *end;
    int32_t line = 0; // the number of the line at p

    // The next line (without line feed and carriage return); false at the end.
    bool next(const char **begin, const char **stop)
    {
        if (p >= end)
            return false;
        const char *nl =
            static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        *begin = p;
        *stop = nl != nullptr ? nl : end;
        p = nl != nullptr ? nl + 1 : end;
        if (*stop > *begin && (*stop)[-1] == '\r')
            --*stop;
        ++line;
        return true;
    }
};

void say(const char *path, int line, const char *what)
{
    io_warn("%s:%d: %s\n", path, line, what);
}

// The names of a record line after its count, into the list; what is wrong
// with them, or null.
const char *read_names(const char *pos, const char *end, long long count, name_table *names,
                       std::vector<int32_t> *list, std::vector<int32_t> *seen, int32_t stamp)
{
    list->clear();
    for (pos = skip_blanks(pos, end); pos < end; pos = skip_blanks(pos, end)) {
        sv_id id{};
        if (!name_field(&pos, end, &id))
            return "a name of the record line is not a system letter and a number";
        const int32_t slot = names->slot(id);
        if (seen->size() <= static_cast<size_t>(slot))
            seen->resize(static_cast<size_t>(slot) + 1, -1);
        if ((*seen)[static_cast<size_t>(slot)] == stamp)
            return "the record line names an SV twice";
        (*seen)[static_cast<size_t>(slot)] = stamp;
        list->push_back(slot);
    }
    if (static_cast<long long>(list->size()) != count)
        return "the record line's count does not match its names";
    return nullptr;
}

// ---- sorting the names -----------------------------------------------------------

// The traces in the order of their identities, and the lists in trace indices.
void sort_names(const name_table &names, record_pass *out)
{
    std::vector<int32_t> order(names.ids.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int32_t>(i);
    std::sort(order.begin(), order.end(),
              [&](int32_t a, int32_t b) { return sv_id_before(names.ids[a], names.ids[b]); });
    std::vector<int32_t> trace_of(order.size());
    out->ids.resize(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        trace_of[static_cast<size_t>(order[k])] = static_cast<int32_t>(k);
        out->ids[k] = names.ids[static_cast<size_t>(order[k])];
    }
    for (std::vector<int32_t> &list : out->lists)
        for (int32_t &s : list)
            s = trace_of[static_cast<size_t>(s)];
}

} // namespace

bool read_records(const char *path, const char *text, size_t size, const io_header &header,
                  int every, record_pass *out)
{
    walker w{path, text + header.data_offset, text + size, header.data_line - 1};
    const bool three = header.format == io_format::compact3;
    name_table names;
    std::vector<int32_t> list, seen;
    // The list that "-1" repeats: -1 the empty list, -2 unknown (after a
    // record line that did not read), else an index of out->lists.
    int32_t current = -1;
    double first_t = 0.0, last_t = 0.0, min_step = 0.0;
    long long index = 0;
    const char *begin = nullptr, *stop = nullptr;
    while (w.next(&begin, &stop)) {
        const int32_t line = w.line;
        const char *pos = skip_blanks(begin, stop);
        if (pos == stop)
            continue; // a blank line between records is passed over
        double t = static_cast<double>(index) * header.interval_s;
        if (three && !seconds_field(&pos, stop, &t)) {
            say(path, line, "the record line's seconds do not read");
            return false;
        }
        long long count = 0;
        pos = skip_blanks(pos, stop);
        if (!int_field(&pos, stop, &count) || count < -1) {
            say(path, line, "the record line's count does not read");
            return false;
        }
        const char *fault = nullptr;
        if (count == 0) {
            current = -1;
        } else if (count > 0) {
            fault = read_names(pos, stop, count, &names, &list, &seen, line);
            if (fault == nullptr) {
                out->lists.push_back(list);
                current = static_cast<int32_t>(out->lists.size()) - 1;
            } else {
                current = -2;
            }
        } else if (skip_blanks(pos, stop) != stop) {
            fault = "the record line has more after its count of -1";
        }
        record r{t, current >= 0 ? current : -1, 0, nullptr, nullptr, false};
        if (current != -1) {
            // The value line that follows the record line.
            if (!w.next(&r.values, &r.values_end)) {
                say(path, line, "the file ends before the record's value line");
                break;
            }
            r.line = w.line;
        }
        if (fault == nullptr && three && !out->records.empty() && !(t > last_t)) {
            fault = "the record's seconds are not after those of the record before";
        }
        if (fault != nullptr) {
            say(path, line, fault);
            if (three && !out->records.empty() && !(t > last_t))
                continue; // the time would not ascend: the record is left out
            r.list = -1;
        }
        if (out->records.empty()) {
            first_t = t;
        } else if (three) {
            const double step = t - last_t;
            min_step = min_step == 0.0 ? step : std::min(min_step, step);
        }
        last_t = t;
        r.t = t - first_t;
        out->records.push_back(r);
        ++index;
    }
    if (names.ids.empty()) {
        say(path, w.line, "no record of the file names an SV");
        return false;
    }
    out->gps_start_s = header.gps_start_s + first_t;
    out->interval_s = three ? min_step : header.interval_s;
    int decim_count = 1;
    for (record &r : out->records) {
        const int listed =
            r.list >= 0 ? static_cast<int>(out->lists[static_cast<size_t>(r.list)].size()) : 0;
        r.used = io_record_used(&decim_count, every, listed);
    }
    sort_names(names, out);
    return true;
}

} // namespace gnss
