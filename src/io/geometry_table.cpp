// The values-only reading of a geometry file. After the record pass
// (gnss_records.h) the records are cut into pieces of about a megabyte of
// value lines, stored on the worker threads: a piece writes the slots of its
// own records in every trace's array, so pieces never meet and nothing is
// joined after. The tokens are read as the full reading reads them
// (gnss_reader.cpp), so that every value, every record left out and every
// message is the same; only the marks are counted, not kept.
//
// Sections: storing a piece; the reading; full readings and
// points.
#include "io/geometry_table.h"

#include "io/decimal.h"
#include "io/gnss_records.h"
#include "io/gnss_tokens.h"
#include "io/messages.h"
#include "platform/workers.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

using namespace gnss;

namespace
{

// ---- storing a piece ------------------------------------------------------------

struct piece {
    size_t r0 = 0, r1 = 0;        // its records
    std::vector<int32_t> slot;    // per trace: its next slot
    std::vector<float> low, high; // per trace: the range of its points' values
    bool short_record = false;    // a record left out (its values were in the range)
    long long points = 0, marks = 0;
    std::vector<std::pair<int32_t, int32_t>> short_lines; // line, tokens found
    int32_t bad_line = 0;                                 // the first bad token's line, 0: none
    std::string bad_text;
};

struct reading {
    const record_pass *pass;
    geometry_table *table;
    const char *text_end; // the end of the file's text
    std::vector<piece> pieces;
};

// A value line with fewer tokens (found) than its list names gives no
// values: the slots of all its SVs get non-numbers, the first `stored` of
// which the line's tokens took already.
void leave_out(reading &rd, piece &pc, const record &rec, const std::vector<int32_t> &list,
               size_t stored, size_t found)
{
    const float none = std::numeric_limits<float>::quiet_NaN();
    std::vector<geometry_trace> &traces = rd.table->traces;
    for (size_t k = 0; k < list.size(); ++k) {
        const size_t s = static_cast<size_t>(list[k]);
        const int32_t slot = k < stored ? pc.slot[s] - 1 : pc.slot[s]++;
        traces[s].values[slot] = none;
    }
    if (pc.bad_line == rec.line)
        pc.bad_line = 0; // the record is left out as a whole
    pc.short_record = true;
    pc.short_lines.emplace_back(rec.line, static_cast<int32_t>(found));
}

// The token [tok, p) as the character loop reads it, into its slot: a
// bad value, a missing value or a number with its marks.
void store_token(piece &pc, const record &rec, size_t s, float &slot, const char *tok,
                 const char *p)
{
    const token t = read_token<true>(tok, p);
    if (t.bad && pc.bad_line == 0) {
        pc.bad_line = rec.line;
        pc.bad_text.assign(tok, std::min<size_t>(static_cast<size_t>(p - tok), 40));
    }
    if (t.bad || t.missing) {
        slot = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    slot = t.value;
    pc.marks += (t.lead - tok) + (p - t.tail);
    pc.low[s] = std::min(pc.low[s], t.value);
    pc.high[s] = std::max(pc.high[s], t.value);
    ++pc.points;
}

// A line of blanks and plain numbers (see plain_starts), as the full
// reading takes it: each token by io_decimal_digits, or else by the
// character loop. False, with nothing stored, for any other line, or where
// the text after the line is too short to be read in blocks.
bool store_plain_line(reading &rd, piece &pc, const record &rec, const std::vector<int32_t> &list,
                      int32_t *starts)
{
    if (rd.text_end - rec.values_end < IO_READ_PAD)
        return false;
    const int wanted = static_cast<int>(list.size());
    const int found = plain_starts(rec.values, rec.values_end, wanted, starts);
    if (found < 0)
        return false;
    if (found < wanted) {
        leave_out(rd, pc, rec, list, 0, static_cast<size_t>(found));
        return true;
    }
    std::vector<geometry_trace> &traces = rd.table->traces;
    for (int j = 0; j < wanted; ++j) {
        const size_t s = static_cast<size_t>(list[static_cast<size_t>(j)]);
        float &slot = traces[s].values[pc.slot[s]++];
        const char *tok = rec.values + starts[j];
        float value = 0.0f;
        if (io_decimal_digits(tok, &value) > 0) {
            slot = value;
            pc.low[s] = std::min(pc.low[s], value);
            pc.high[s] = std::max(pc.high[s], value);
            ++pc.points;
        } else {
            store_token(pc, rec, s, slot, tok, token_end(tok, rec.values_end));
        }
    }
    return true;
}

// One record's values into the next slots of its SVs.
void store_record(reading &rd, piece &pc, size_t r, int32_t *starts)
{
    const record &rec = rd.pass->records[r];
    const std::vector<int32_t> &list = rd.pass->lists[static_cast<size_t>(rec.list)];
    if (store_plain_line(rd, pc, rec, list, starts))
        return;
    std::vector<geometry_trace> &traces = rd.table->traces;
    const long long points_before = pc.points, marks_before = pc.marks;
    const char *p = rec.values, *end = rec.values_end;
    for (size_t j = 0; j < list.size(); ++j) {
        while (p < end && is_blank(*p))
            ++p;
        if (p == end) {
            pc.points = points_before;
            pc.marks = marks_before;
            leave_out(rd, pc, rec, list, j, j);
            return;
        }
        const size_t s = static_cast<size_t>(list[j]);
        float &slot = traces[s].values[pc.slot[s]++];
        const char *tok = p;
        float value = 0.0f;
        const int n = plain_number(tok, end, &value);
        if (n > 0 && (tok + n == end || is_blank(tok[n]))) {
            p = tok + n;
        } else {
            p = token_end(tok, end);
            store_token(pc, rec, s, slot, tok, p);
            continue;
        }
        slot = value;
        pc.low[s] = std::min(pc.low[s], value);
        pc.high[s] = std::max(pc.high[s], value);
        ++pc.points;
    }
}

void store_piece(void *arg, int k)
{
    reading &rd = *static_cast<reading *>(arg);
    piece &pc = rd.pieces[static_cast<size_t>(k)];
    size_t longest = 0;
    for (const std::vector<int32_t> &list : rd.pass->lists)
        longest = std::max(longest, list.size());
    std::vector<int32_t> starts(longest);
    for (size_t r = pc.r0; r < pc.r1; ++r)
        if (rd.pass->records[r].used)
            store_record(rd, pc, r, starts.data());
}

// The records cut into pieces of about the same bytes of value lines.
void cut_pieces(reading &rd, int wanted)
{
    const std::vector<std::pair<size_t, size_t>> runs = cut_records(*rd.pass, wanted);
    rd.pieces.resize(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        rd.pieces[i].r0 = runs[i].first;
        rd.pieces[i].r1 = runs[i].second;
    }
}

// Every trace's slots (a slot per record that lists its SV) and their runs,
// and each piece's first slot per trace: consecutive records of one list are
// taken as a run.
void size_traces(reading &rd)
{
    const std::vector<record> &recs = rd.pass->records;
    std::vector<geometry_trace> &traces = rd.table->traces;
    const size_t n = traces.size();
    std::vector<int32_t> count(n, 0);
    for (piece &pc : rd.pieces) {
        pc.slot = count;
        pc.low.assign(n, std::numeric_limits<float>::infinity());
        pc.high.assign(n, -std::numeric_limits<float>::infinity());
        for (size_t r = pc.r0; r < pc.r1;) {
            if (!recs[r].used) {
                ++r;
                continue;
            }
            const int32_t list = recs[r].list;
            size_t e = r + 1;
            while (e < pc.r1 && recs[e].used && recs[e].list == list)
                ++e;
            const int32_t length = static_cast<int32_t>(e - r);
            for (const int32_t s : rd.pass->lists[static_cast<size_t>(list)]) {
                std::vector<geometry_run> &runs = traces[static_cast<size_t>(s)].runs;
                int32_t &c = count[static_cast<size_t>(s)];
                if (!runs.empty() &&
                    runs.back().record + runs.back().count == static_cast<int32_t>(r))
                    runs.back().count += length;
                else
                    runs.push_back({static_cast<int32_t>(r), c, length});
                c += length;
            }
            r = e;
        }
    }
    for (size_t s = 0; s < n; ++s) {
        traces[s].n = count[s];
        // Not filled here: each piece writes its own slots, so the pages
        // are first touched on the worker threads.
        traces[s].values.reset(new float[static_cast<size_t>(count[s])]);
    }
}

// Each trace's range, from those of the pieces, unless a record was left out.
void take_ranges(reading &rd)
{
    bool whole = true;
    for (const piece &pc : rd.pieces)
        whole = whole && !pc.short_record;
    std::vector<geometry_trace> &traces = rd.table->traces;
    for (size_t s = 0; s < traces.size() && whole; ++s) {
        geometry_trace &t = traces[s];
        t.has_range = true;
        t.low = std::numeric_limits<float>::infinity();
        t.high = -std::numeric_limits<float>::infinity();
        for (const piece &pc : rd.pieces) {
            t.low = std::min(t.low, pc.low[s]);
            t.high = std::max(t.high, pc.high[s]);
        }
    }
}

// ---- the reading -------------------------------------------------------------------

void start_file(plot_file *file, const record_pass &pass, const io_header &header, const char *path)
{
    file->traces = nullptr;
    file->sv_count = 0;
    file->format = header.format;
    file->gps_start_s = pass.gps_start_s;
    file->record_interval_s = pass.interval_s;
    file->smooth_count = 1;
    const size_t length = std::strlen(path);
    const size_t kept = std::min<size_t>(length, FILE_NAME_MAX - 1);
    std::memcpy(file->file_name, path, kept);
    file->file_name[kept] = '\0';
    file->path = length > kept ? path : nullptr;
}

void start_table(geometry_table *table, const record_pass &pass, const io_header &header)
{
    *table = geometry_table{};
    table->format = header.format;
    table->gps_start_s = pass.gps_start_s;
    table->record_interval_s = pass.interval_s;
    table->read = true;
    const size_t records = pass.records.size();
    table->record_times.resize(records);
    for (size_t r = 0; r < records; ++r)
        table->record_times[r] = static_cast<float>(pass.records[r].t);
    table->traces.resize(pass.ids.size());
    for (size_t s = 0; s < pass.ids.size(); ++s) {
        geometry_trace &t = table->traces[s];
        t.id = pass.ids[s];
        if (t.id.system == 0)
            t.id = sv_id{0, t.id.number};
    }
}

// The messages of the full reading after its storing pass, in its order.
void say_read(const char *path, const reading &rd)
{
    for (const piece &pc : rd.pieces)
        for (const auto &[line, found] : pc.short_lines)
            io_warn("%s:%d: the value line has %d values, fewer than its record names SVs; the "
                    "record is left out\n",
                    path, line, found);
    for (const piece &pc : rd.pieces)
        if (pc.bad_line != 0) {
            io_warn("%s:%d: the value %s is no finite number; such values are left out\n", path,
                    pc.bad_line, pc.bad_text.c_str());
            break;
        }
    long long points = 0, marks = 0;
    for (const piece &pc : rd.pieces) {
        points += pc.points;
        marks += pc.marks;
    }
    io_say("%lld points and %lld flags\n", points, marks);
    io_say("Finished reading data\n");
}

} // namespace

namespace
{

int read_values(const char *path, const char *text, size_t size, plot_file *file,
                const read_options &options, int pieces, int store_pieces);

} // namespace

int io_read_gnss_values(const char *path, const char *text, size_t size, plot_file *file,
                        const read_options &options)
{
    return read_values(path, text, size, file, options, pieces_for(size), store_pieces_for(size));
}

int io_read_gnss_values_pieces(const char *path, const char *text, size_t size, plot_file *file,
                               const read_options &options, int pieces)
{
    return read_values(path, text, size, file, options, pieces, pieces);
}

namespace
{

// The record walk in `pieces` pieces, the values stored in store_pieces.
int read_values(const char *path, const char *text, size_t size, plot_file *file,
                const read_options &options, int pieces, int store_pieces)
{
    io_header header;
    if (!io_read_gnss_header(path, text, size, &header))
        return -1;
    pieces = std::max(1, pieces);
    if (pieces > 1)
        workers_start(pieces); // they start while the records are read
    record_pass pass;
    if (!read_records(path, text, size, header, 1, pieces, &pass))
        return -1;
    start_file(file, pass, header, path);
    geometry_table *table = options.values;
    start_table(table, pass, header);
    io_say("%d SV's found\n", static_cast<int>(pass.ids.size()));
    reading rd{&pass, table, text + size, {}};
    cut_pieces(rd, std::max(1, store_pieces));
    size_traces(rd);
    if (rd.pieces.size() > 1)
        workers_run(static_cast<int>(rd.pieces.size()), store_piece, &rd);
    else
        store_piece(&rd, 0);
    take_ranges(rd);
    say_read(path, rd);
    return 1;
}

} // namespace

// ---- full readings and points --------------------------------------------------------

void io_geometry_table_of(const plot_file &file, geometry_table *out)
{
    *out = geometry_table{};
    out->format = file.format;
    out->gps_start_s = file.gps_start_s;
    out->record_interval_s = file.record_interval_s;
    out->traces.resize(static_cast<size_t>(std::max(file.sv_count, 0)));
    for (int32_t s = 0; s < file.sv_count; ++s) {
        const sv_trace &from = file.traces[s];
        geometry_trace &t = out->traces[static_cast<size_t>(s)];
        t.id = io_trace_id(from);
        t.n = from.n_points;
        const size_t n = static_cast<size_t>(std::max(from.n_points, 0));
        t.values.reset(new float[n]);
        t.own_times.reset(new float[n]);
        t.runs.push_back({0, 0, from.n_points});
        std::copy(from.y, from.y + n, t.values.get());
        std::copy(from.x, from.x + n, t.own_times.get());
    }
}

geometry_cursor io_cursor_of(const geometry_table &table, const geometry_trace &trace)
{
    const bool own = trace.own_times != nullptr;
    return {own ? trace.own_times.get() : table.record_times.data(),
            trace.values.get(),
            trace.runs.data(),
            trace.runs.empty() ? trace.runs.data() : &trace.runs.back(),
            trace.n,
            !own};
}
