// The record pass of COMPACT2 and COMPACT3 files: a walk over the lines
// (memchr for each line feed) that reads each record line and steps over its
// value line, which the storing pass reads.
//
// Sections: fields of a record line; the names; the walk; sorting the
// names; the walk of one piece; the walk in pieces.
#include "io/gnss_records.h"

#include "io/messages.h"
#include "io/smoothing.h"
#include "platform/workers.h"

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
const char *read_names_once(const char *pos, const char *end, long long count, name_table *names,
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

// As read_names_once; a line that is left out adds no name, so that its SVs
// do not become traces without a point.
const char *read_names(const char *pos, const char *end, long long count, name_table *names,
                       std::vector<int32_t> *list, std::vector<int32_t> *seen, int32_t stamp)
{
    const size_t known = names->ids.size();
    const char *fault = read_names_once(pos, end, count, names, list, seen, stamp);
    if (fault != nullptr) {
        for (size_t k = known; k < names->ids.size(); ++k)
            names->slot_of.erase(names->ids[k].system * 1000 + names->ids[k].number);
        names->ids.resize(known);
    }
    return fault;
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

// ---- the walk of one piece ------------------------------------------------------

// What the walk of a piece of the text found: its records with their raw
// times (a COMPACT3 record's seconds; for COMPACT2 their place gives the
// time), its lists in the piece's own name slots, the lines it walked.
struct piece_walk {
    const char *from = nullptr; // its first record line
    const char *to = nullptr;   // it stops at the first record line from here on
    const char *stopped = nullptr;
    std::vector<record> records;
    std::vector<std::vector<int32_t>> lists;
    name_table names;
    int32_t lines = 0;   // lines walked from `from` to `stopped`
    bool faults = false; // a fault was met (the walk in parallel then stops)
    bool fatal = false;  // the file cannot be read on
};

// Walks the records from p->from. Reporting (the walk in one piece), each
// fault is said with its line number and the walk goes on where it can;
// else the first fault ends the walk, which the walk in one piece then
// redoes. line0 is the number of the line before p->from.
template <bool Reporting>
void walk_piece(const char *path, const char *end, const io_header &header, int32_t line0,
                piece_walk *p)
{
    walker w{path, p->from, end, line0};
    const bool three = header.format == io_format::compact3;
    std::vector<int32_t> list, seen;
    // The list that "-1" repeats: -1 the empty list, -2 unknown (after a
    // record line that did not read), else an index of p->lists.
    int32_t current = -1;
    double last_t = 0.0;
    const char *begin = nullptr, *stop = nullptr;
    const auto fault_at = [&](int32_t line, const char *what) {
        p->faults = true;
        if (Reporting)
            say(path, line, what);
    };
    for (;;) {
        const char *at = w.p;
        if (at >= p->to || !w.next(&begin, &stop)) {
            p->stopped = at < end ? at : end;
            break;
        }
        const int32_t line = w.line;
        const char *pos = skip_blanks(begin, stop);
        if (pos == stop)
            continue; // a blank line between records is passed over
        double t = 0.0;
        long long count = 0;
        if (three && !seconds_field(&pos, stop, &t)) {
            fault_at(line, "the record line's seconds do not read");
            p->fatal = true;
            return;
        }
        pos = skip_blanks(pos, stop);
        if (!int_field(&pos, stop, &count) || count < -1) {
            fault_at(line, "the record line's count does not read");
            p->fatal = true;
            return;
        }
        const char *fault = nullptr;
        if (count == 0) {
            current = -1;
        } else if (count > 0) {
            fault = read_names(pos, stop, count, &p->names, &list, &seen, line);
            if (fault == nullptr) {
                p->lists.push_back(list);
                current = static_cast<int32_t>(p->lists.size()) - 1;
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
                fault_at(line, "the file ends before the record's value line");
                p->stopped = end;
                break;
            }
            r.line = w.line;
        }
        const bool back = three && !p->records.empty() && !(t > last_t);
        if (fault == nullptr && back)
            fault = "the record's seconds are not after those of the record before";
        if (fault != nullptr) {
            fault_at(line, fault);
            if (!Reporting)
                return;
            if (back)
                continue; // the time would not ascend: the record is left out
            r.list = -1;
        }
        last_t = t;
        p->records.push_back(r);
    }
    p->lines = w.line - line0;
}

// ---- the walk in pieces ------------------------------------------------------------

// Whether the line [begin, stop) is a record line that lists SVs, such as a
// piece can begin with: (seconds,) a count above 0 and as many names. A
// value line reads so only by accident, which the joining of the pieces
// finds.
bool list_record(const char *begin, const char *stop, bool three)
{
    const char *pos = skip_blanks(begin, stop);
    double t = 0.0;
    long long count = 0;
    if (three && !seconds_field(&pos, stop, &t))
        return false;
    pos = skip_blanks(pos, stop);
    if (!int_field(&pos, stop, &count) || count <= 0)
        return false;
    for (pos = skip_blanks(pos, stop); pos < stop; pos = skip_blanks(pos, stop)) {
        sv_id id{};
        if (!name_field(&pos, stop, &id))
            return false;
        --count;
    }
    return count == 0;
}

// The first list record line at or after the line that follows cut, before
// limit; null when there is none.
const char *sync_point(const char *cut, const char *limit, bool three)
{
    const char *p =
        static_cast<const char *>(std::memchr(cut, '\n', static_cast<size_t>(limit - cut)));
    while (p != nullptr && ++p < limit) {
        const char *nl =
            static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(limit - p)));
        const char *stop = nl != nullptr ? nl : limit;
        const char *line_end = stop > p && stop[-1] == '\r' ? stop - 1 : stop;
        if (list_record(p, line_end, three))
            return p;
        p = nl;
    }
    return nullptr;
}

struct pieces_job {
    const char *path;
    const char *end;
    const io_header *header;
    std::vector<piece_walk> *walks;
};

void walk_task(void *arg, int k)
{
    pieces_job &j = *static_cast<pieces_job *>(arg);
    walk_piece<false>(j.path, j.end, *j.header, 0, &(*j.walks)[static_cast<size_t>(k)]);
}

// The walk cut into pieces that begin at list records; false when it does
// not come out as the walk in one piece would (a fault, or pieces that do
// not meet where they were cut), which then walks the file.
bool walk_in_pieces(const char *path, const char *text, size_t size, const io_header &header,
                    int pieces, piece_walk *out)
{
    const char *start = text + header.data_offset, *end = text + size;
    const bool three = header.format == io_format::compact3;
    std::vector<const char *> starts{start};
    const size_t bytes = static_cast<size_t>(end - start);
    for (int k = 1; k < pieces; ++k) {
        const char *cut = start + bytes / static_cast<size_t>(pieces) * static_cast<size_t>(k);
        if (cut <= starts.back())
            continue;
        const char *limit =
            start + bytes / static_cast<size_t>(pieces) * static_cast<size_t>(k + 1);
        if (const char *sync = sync_point(cut, k + 1 == pieces ? end : limit, three))
            starts.push_back(sync);
    }
    if (starts.size() < 2)
        return false;
    std::vector<piece_walk> walks(starts.size());
    for (size_t k = 0; k < walks.size(); ++k) {
        walks[k].from = starts[k];
        walks[k].to = k + 1 < walks.size() ? starts[k + 1] : end;
    }
    pieces_job job{path, end, &header, &walks};
    workers_run(static_cast<int>(walks.size()), walk_task, &job);
    for (size_t k = 0; k < walks.size(); ++k)
        if (walks[k].faults || walks[k].stopped != walks[k].to)
            return false;
    // Joined: the names into one table, the lists and records after each
    // other, the line numbers counted on.
    piece_walk &all = *out;
    all = piece_walk{};
    int32_t lines = header.data_line - 1;
    size_t records = 0;
    for (const piece_walk &w : walks)
        records += w.records.size();
    all.records.reserve(records);
    for (piece_walk &w : walks) {
        std::vector<int32_t> slot(w.names.ids.size());
        for (size_t i = 0; i < slot.size(); ++i)
            slot[i] = all.names.slot(w.names.ids[i]);
        const int32_t first_list = static_cast<int32_t>(all.lists.size());
        for (std::vector<int32_t> &list : w.lists) {
            for (int32_t &s : list)
                s = slot[static_cast<size_t>(s)];
            all.lists.push_back(std::move(list));
        }
        const size_t first_record = all.records.size();
        all.records.insert(all.records.end(), w.records.begin(), w.records.end());
        for (size_t r = first_record; r < all.records.size(); ++r) {
            record &rec = all.records[r];
            if (rec.list >= 0)
                rec.list += first_list;
            if (rec.values != nullptr)
                rec.line += lines;
        }
        lines += w.lines;
    }
    // Across the cuts the times must ascend too.
    for (size_t r = 1; three && r < all.records.size(); ++r)
        if (!(all.records[r].t > all.records[r - 1].t))
            return false;
    all.lines = lines;
    return true;
}

} // namespace

bool read_records(const char *path, const char *text, size_t size, const io_header &header,
                  int every, int pieces, record_pass *out)
{
    piece_walk all;
    if (pieces < 2 || !walk_in_pieces(path, text, size, header, pieces, &all)) {
        all = piece_walk{};
        all.from = text + header.data_offset;
        all.to = text + size;
        walk_piece<true>(path, text + size, header, header.data_line - 1, &all);
        all.lines += header.data_line - 1;
        if (all.fatal)
            return false;
    }
    if (all.names.ids.empty()) {
        say(path, all.lines, "no record of the file names an SV");
        return false;
    }
    const bool three = header.format == io_format::compact3;
    out->records = std::move(all.records);
    out->lists = std::move(all.lists);
    const double first_t = out->records.empty() ? 0.0 : out->records[0].t;
    double min_step = 0.0;
    for (size_t r = 0; r < out->records.size(); ++r) {
        record &rec = out->records[r];
        if (!three)
            rec.t = static_cast<double>(r) * header.interval_s;
        else if (r > 0) {
            const double step = rec.t - out->records[r - 1].t - 0.0;
            min_step = min_step == 0.0 ? step : std::min(min_step, step);
        }
    }
    for (record &rec : out->records)
        rec.t -= first_t;
    out->gps_start_s = header.gps_start_s + first_t;
    out->interval_s = three ? min_step : header.interval_s;
    int decim_count = 1;
    for (record &r : out->records) {
        const int listed =
            r.list >= 0 ? static_cast<int>(out->lists[static_cast<size_t>(r.list)].size()) : 0;
        r.used = io_record_used(&decim_count, every, listed);
    }
    sort_names(all.names, out);
    return true;
}

std::vector<std::pair<size_t, size_t>> cut_records(const record_pass &pass, int wanted)
{
    const std::vector<record> &recs = pass.records;
    size_t bytes = 0;
    for (const record &r : recs)
        bytes += static_cast<size_t>(r.values_end - r.values);
    const size_t k =
        std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(wanted), recs.size()));
    std::vector<std::pair<size_t, size_t>> runs(k);
    size_t r = 0, done = 0;
    for (size_t i = 0; i < k; ++i) {
        runs[i].first = r;
        const size_t goal = bytes / k * (i + 1);
        for (; r < recs.size() && (i + 1 == k || done < goal); ++r)
            done += static_cast<size_t>(recs[r].values_end - recs[r].values);
        runs[i].second = r;
    }
    return runs;
}

// Pieces worth their threads: about a megabyte of text each.
int pieces_for(size_t size)
{
    constexpr size_t PIECE_BYTES = 1 << 20;
    return static_cast<int>(std::min<size_t>(static_cast<size_t>(workers_count()),
                                             std::max<size_t>(1, size / PIECE_BYTES)));
}

// Pieces of the storing: a few for each thread, so that a thread slowed
// down (by the faulting in of its pages, which the threads contend for)
// leaves the pieces it has not begun to the others, and all end at about
// the same time.
int store_pieces_for(size_t size)
{
    constexpr size_t PIECE_BYTES = 256 << 10;
    constexpr size_t PER_THREAD = 4;
    const size_t threads = static_cast<size_t>(workers_count());
    if (threads < 2)
        return 1;
    return static_cast<int>(
        std::min<size_t>(threads * PER_THREAD, std::max<size_t>(1, size / PIECE_BYTES)));
}

} // namespace gnss
