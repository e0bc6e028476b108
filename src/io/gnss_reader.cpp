// The values of COMPACT2 and COMPACT3 files, after the record pass
// (gnss_records.cpp): each trace's arrays are sized by the lists of the
// records used, and the value lines are stored in pieces of records, in
// parallel on the worker threads for a long file. A piece writes each
// trace's points from the place the records before it can fill at most, so
// pieces never meet; the joining then closes the room that missing values
// left and settles the breaks where two pieces meet. With smoothing the
// values are stored in one piece, point by point.
//
// Sections: value tokens; storing a piece; joining the pieces; smoothing;
// one reading; entry points.
#include "io/gnss_reader.h"

#include "io/decimal.h"
#include "io/geometry_table.h"
#include "io/gnss_records.h"
#include "io/messages.h"
#include "io/plot_reader.h"
#include "io/smoothing.h"
#include "platform/memory.h"
#include "platform/workers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace gnss;

namespace
{

// ---- value tokens --------------------------------------------------------------

bool number_char(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '*';
}

// A value token cut into its leading marks [tok, lead), number part
// [lead, tail) and trailing marks [tail, end). A '*' in it, or no number part
// at all, makes it a missing value. A bad one is no finite number: the words
// nan, inf and infinity (any case, a sign allowed), or a number past single
// precision (1e39); it gives neither a point nor marks.
struct token {
    const char *lead;
    const char *tail;
    bool missing;
    float value;
    bool bad = false;
};

bool word_is(const char *p, const char *end, const char *word)
{
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(end - p) != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if ((p[i] | 0x20) != word[i])
            return false;
    return true;
}

bool not_finite_word(const char *tok, const char *end)
{
    if (tok < end && (*tok == '-' || *tok == '+'))
        ++tok;
    return word_is(tok, end, "nan") || word_is(tok, end, "inf") || word_is(tok, end, "infinity");
}

template <bool Fast> token read_token(const char *tok, const char *end)
{
    token t{tok, end, false, 0.0f};
    if (not_finite_word(tok, end)) {
        t.bad = true;
        return t;
    }
    while (t.lead < end && !number_char(*t.lead))
        ++t.lead;
    while (t.tail > t.lead && !number_char(t.tail[-1]))
        --t.tail;
    const int n = static_cast<int>(t.tail - t.lead);
    if (n == 0 || std::memchr(t.lead, '*', static_cast<size_t>(n)) != nullptr) {
        t.missing = true;
        return t;
    }
    if (!Fast || io_decimal_fast(t.lead, t.tail, &t.value) == 0)
        t.value = io_decimal_value(t.lead, n);
    t.bad = !std::isfinite(t.value);
    return t;
}

// The length of the plain number at tok, and its value; 0 when it is none.
// Columns of values differ in their digits before the point and in their
// signs from token to token, so a loop over the characters ends on a
// mispredicted branch for most of them; io_decimal_digits reads a token of
// up to 15 characters without one. It reads 32 bytes from tok and 8 before
// it: this is done only while the line holds the 32 bytes, and a value line
// never stands within 8 bytes of the text's start (the first line and the
// record line come before it). Other tokens, among them the last few of a
// line, take the character loop.
int plain_number(const char *tok, const char *end, float *value)
{
#if defined(__SSE2__)
    if (end - tok >= IO_READ_PAD) {
        // io_decimal_digits takes a mark character for a digit (it only looks
        // at the low four bits), so a token with any character other than a
        // digit, '-' or '.' before its end is left to the loop, which reads
        // the marks.
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(tok));
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)),
                                            _mm_cmplt_epi8(c, _mm_set1_epi8('9' + 1)));
        const __m128i sign_or_point = _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('-')),
                                                   _mm_cmpeq_epi8(c, _mm_set1_epi8('.')));
        const unsigned other =
            ~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digit, sign_or_point)));
        float v = 0.0f;
        const int n = io_decimal_digits(tok, &v);
        if (n > 0 && n <= 16 && (other & ((1u << n) - 1u)) == 0) {
            *value = v;
            return n;
        }
    }
#endif
    return io_decimal_fast(tok, end, value);
}

// The end of the token at p.
const char *token_end(const char *p, const char *end)
{
    while (p < end && !is_blank(*p))
        ++p;
    return p;
}

// ---- storing a piece ------------------------------------------------------------

struct piece_mark {
    int32_t trace;
    int32_t point; // within the piece's points of the trace
    char mark;
};
struct piece_loose {
    int32_t trace;
    float x;
    char mark;
};
// A point that begins a segment; `first` when it is the piece's first point
// of its trace, whose break the joining settles.
struct piece_break {
    int32_t trace;
    int32_t point;
    bool first;
};

struct piece {
    size_t r0 = 0, r1 = 0;                    // its records
    std::vector<int64_t> start;               // per trace: where its points begin in x and y
    std::vector<int32_t> count;               // per trace: the points it stored
    std::vector<int32_t> first_rec, last_rec; // per trace: the records of its first and last point
    std::vector<int64_t> final_start;         // per trace: where the joining put its points
    std::vector<piece_mark> marks;
    std::vector<piece_loose> loose;
    std::vector<piece_break> breaks;
    std::vector<std::pair<int32_t, int32_t>> short_lines; // line, tokens found
    int32_t bad_line = 0;                                 // the first bad token's line, 0: none
    std::string bad_text;                                 // and its text
};

void note_bad(piece &pc, int32_t line, const char *tok, const char *end)
{
    if (pc.bad_line != 0)
        return;
    pc.bad_line = line;
    pc.bad_text.assign(tok, std::min<size_t>(static_cast<size_t>(end - tok), 40));
}

struct reading {
    const record_pass *pass;
    plot_file *file;
    int every;
    double gap_s; // a step above this breaks a trace
    std::vector<piece> pieces;
};

// Whether a value at record r continues its trace's segment from the
// trace's previous value at record last: the value is on the record the
// decimation used before, not too long after it.
bool continues(const reading &rd, int64_t last, size_t r)
{
    if (last < 0 || static_cast<int64_t>(r) - rd.every != last)
        return false;
    const std::vector<record> &recs = rd.pass->records;
    return recs[r].t - recs[static_cast<size_t>(last)].t <= rd.gap_s;
}

void take_marks(piece &pc, int32_t trace, int32_t point, const char *tok, const token &t,
                const char *end)
{
    for (const char *m = tok; m < t.lead; ++m)
        pc.marks.push_back({trace, point, *m});
    for (const char *m = end; m > t.tail; --m)
        pc.marks.push_back({trace, point, m[-1]});
}

void take_loose(piece &pc, int32_t trace, float x, const char *tok, const token &t, const char *end)
{
    for (const char *m = tok; m < t.lead; ++m)
        pc.loose.push_back({trace, x, *m});
    for (const char *m = end; m > t.tail; --m)
        if (m[-1] != '*')
            pc.loose.push_back({trace, x, m[-1]});
}

// A record whose value line holds fewer tokens than its list names gives no
// values: what its first tokens stored is taken back. undo[j] holds the
// record of the previous point of the list's j-th SV, or -2 when its token
// was a missing value.
void take_back(piece &pc, const std::vector<int32_t> &list, size_t tokens, const int32_t *undo)
{
    for (size_t j = 0; j < tokens; ++j) {
        const size_t s = static_cast<size_t>(list[j]);
        if (undo[j] == -2)
            continue;
        pc.last_rec[s] = undo[j];
        if (--pc.count[s] == 0)
            pc.first_rec[s] = -1;
    }
}

template <bool Fast> void store_record(reading &rd, piece &pc, size_t r, int32_t *undo)
{
    const std::vector<record> &recs = rd.pass->records;
    const record &rec = recs[r];
    const std::vector<int32_t> &list = rd.pass->lists[static_cast<size_t>(rec.list)];
    const size_t marks_before = pc.marks.size(), loose_before = pc.loose.size(),
                 breaks_before = pc.breaks.size();
    const float x = static_cast<float>(rec.t);
    // A point continues its segment when its SV's previous point is on the
    // record the decimation used before, and that record is not too long
    // before this one.
    const int32_t before = static_cast<int32_t>(r) - rd.every;
    const bool step_ok = before >= 0 && rec.t - recs[static_cast<size_t>(before)].t <= rd.gap_s;
    sv_trace *traces = rd.file->traces;
    int32_t *count = pc.count.data(), *last = pc.last_rec.data();
    const int64_t *start = pc.start.data();
    const char *p = rec.values, *end = rec.values_end;
    for (size_t j = 0; j < list.size(); ++j) {
        while (p < end && is_blank(*p))
            ++p;
        if (p == end) {
            take_back(pc, list, j, undo);
            if (pc.bad_line == rec.line)
                pc.bad_line = 0; // the record is left out as a whole
            pc.marks.resize(marks_before);
            pc.loose.resize(loose_before);
            pc.breaks.resize(breaks_before);
            pc.short_lines.emplace_back(rec.line, static_cast<int32_t>(j));
            return;
        }
        const int32_t s = list[j];
        const char *tok = p;
        // The fast path: a token that is a plain number, read in one go.
        token t{tok, tok, false, 0.0f};
        const int n = Fast ? plain_number(tok, end, &t.value) : 0;
        if (n > 0 && (tok + n == end || is_blank(tok[n]))) {
            p = tok + n;
            t.tail = p;
        } else {
            p = token_end(tok, end);
            t = read_token<Fast>(tok, p);
        }
        if (t.bad) {
            undo[j] = -2;
            note_bad(pc, rec.line, tok, p);
            continue;
        }
        if (t.missing) {
            undo[j] = -2;
            take_loose(pc, s, x, tok, t, p);
            continue;
        }
        undo[j] = last[s];
        const int32_t k = count[s]++;
        const int64_t at = start[s] + k;
        traces[s].x[at] = x;
        traces[s].y[at] = t.value;
        if (k == 0) {
            pc.first_rec[static_cast<size_t>(s)] = static_cast<int32_t>(r);
            pc.breaks.push_back({s, 0, true});
        } else if (!step_ok || last[s] != before) {
            pc.breaks.push_back({s, k, false});
        }
        last[s] = static_cast<int32_t>(r);
        if (t.lead != tok || t.tail != p)
            take_marks(pc, s, k, tok, t, p);
    }
}

template <bool Fast> void store_piece(reading &rd, int k)
{
    piece &pc = rd.pieces[static_cast<size_t>(k)];
    size_t longest = 0;
    for (const std::vector<int32_t> &list : rd.pass->lists)
        longest = std::max(longest, list.size());
    std::vector<int32_t> undo(longest);
    for (size_t r = pc.r0; r < pc.r1; ++r)
        if (rd.pass->records[r].used)
            store_record<Fast>(rd, pc, r, undo.data());
}

// ---- joining the pieces ------------------------------------------------------------

// Moves each piece's points of one trace down to follow those of the piece
// before, notes where they went, and takes the ranges of its values.
void join_trace(reading &rd, int s)
{
    sv_trace &t = rd.file->traces[s];
    const size_t si = static_cast<size_t>(s);
    int64_t dest = 0;
    for (piece &pc : rd.pieces) {
        pc.final_start[si] = dest;
        const int32_t n = pc.count[si];
        if (n > 0 && pc.start[si] != dest) {
            std::memmove(t.x + dest, t.x + pc.start[si], static_cast<size_t>(n) * sizeof(float));
            std::memmove(t.y + dest, t.y + pc.start[si], static_cast<size_t>(n) * sizeof(float));
        }
        dest += n;
    }
    t.n_points = static_cast<int32_t>(dest);
    // The ranges for the autoscale, taken here where the traces are joined
    // in parallel, so that it need not visit the points again.
    t.x_range = value_range{};
    t.y_range = value_range{};
    io_range_take_all(&t.x_range, t.x, t.n_points);
    io_range_take_all(&t.y_range, t.y, t.n_points);
    t.range_points = t.n_points;
}

// The breaks, marks and loose marks of the pieces, in order, into the
// traces' arrays, sized to what they hold.
void join_lists(reading &rd)
{
    plot_file *file = rd.file;
    const size_t n = static_cast<size_t>(file->sv_count);
    std::vector<int32_t> breaks(n, 0), marks(n, 0), loose(n, 0);
    for (const piece &pc : rd.pieces) {
        for (const piece_break &b : pc.breaks)
            ++breaks[static_cast<size_t>(b.trace)];
        for (const piece_mark &m : pc.marks)
            ++marks[static_cast<size_t>(m.trace)];
        for (const piece_loose &m : pc.loose)
            ++loose[static_cast<size_t>(m.trace)];
    }
    for (size_t s = 0; s < n; ++s) {
        sv_trace &t = file->traces[s];
        t.breaks =
            static_cast<int32_t *>(safe_calloc(breaks[s] + 1, sizeof(int32_t), "trace breaks"));
        t.marks = static_cast<sv_mark *>(safe_calloc(marks[s] + 1, sizeof(sv_mark), "trace flags"));
        t.loose = static_cast<sv_loose_mark *>(
            safe_calloc(loose[s] + 1, sizeof(sv_loose_mark), "trace loose marks"));
    }
    // The record of each trace's last point so far, for the first point of
    // the next piece.
    std::vector<int32_t> last(n, -1);
    for (const piece &pc : rd.pieces) {
        for (const piece_break &b : pc.breaks) {
            const size_t s = static_cast<size_t>(b.trace);
            if (b.first && continues(rd, last[s], static_cast<size_t>(pc.first_rec[s])))
                continue;
            sv_trace &t = file->traces[s];
            t.breaks[t.n_breaks++] = static_cast<int32_t>(pc.final_start[s] + b.point);
        }
        for (const piece_mark &m : pc.marks) {
            sv_trace &t = file->traces[m.trace];
            t.marks[t.n_marks++] = {
                static_cast<int32_t>(pc.final_start[static_cast<size_t>(m.trace)] + m.point),
                m.mark};
        }
        for (const piece_loose &m : pc.loose) {
            sv_trace &t = file->traces[m.trace];
            t.loose[t.n_loose++] = {m.x, m.mark};
        }
        for (size_t s = 0; s < n; ++s)
            if (pc.count[s] > 0)
                last[s] = pc.last_rec[s];
    }
}

// ---- smoothing ---------------------------------------------------------------------

// With smoothing the values of a segment are gathered into points of up to
// smooth values each: the point's x is the time of its first value, its y
// the mean of its values. A break (a record without the SV's value, a long
// step) closes the open point, and the value after it begins the next.
template <bool Fast> void store_smoothed(reading &rd, int smooth)
{
    plot_file *file = rd.file;
    piece &pc = rd.pieces[0];
    const size_t n = static_cast<size_t>(file->sv_count);
    const float recip = static_cast<float>(1.0 / smooth);
    std::vector<int32_t> fill(n, 0), last(n, -1);
    for (size_t r = 0; r < rd.pass->records.size(); ++r) {
        const record &rec = rd.pass->records[r];
        if (!rec.used)
            continue;
        const std::vector<int32_t> &list = rd.pass->lists[static_cast<size_t>(rec.list)];
        // The tokens are counted first, so that a short line stores nothing.
        size_t tokens = 0;
        for (const char *p = rec.values; tokens < list.size(); ++tokens) {
            while (p < rec.values_end && is_blank(*p))
                ++p;
            if (p == rec.values_end)
                break;
            p = token_end(p, rec.values_end);
        }
        if (tokens < list.size()) {
            pc.short_lines.emplace_back(rec.line, static_cast<int32_t>(tokens));
            continue;
        }
        const float x = static_cast<float>(rec.t);
        const char *p = rec.values, *end = rec.values_end;
        for (const int32_t s : list) {
            const size_t si = static_cast<size_t>(s);
            while (is_blank(*p))
                ++p;
            const char *tok = p;
            p = token_end(p, end);
            const token t = read_token<Fast>(tok, p);
            if (t.bad) {
                note_bad(pc, rec.line, tok, p);
                continue;
            }
            if (t.missing) {
                take_loose(pc, s, x, tok, t, p);
                continue;
            }
            sv_trace &tr = file->traces[s];
            const bool on_run = continues(rd, last[si], r);
            if (fill[si] == 0 || !on_run) {
                io_close_group(&tr, fill[si], recip);
                if (!on_run)
                    pc.breaks.push_back({s, tr.n_points, false});
                tr.x[tr.n_points] = x;
                tr.y[tr.n_points] = 0.0f;
                ++tr.n_points;
                fill[si] = 0;
            }
            io_add_value(&tr, tr.n_points - 1, t.value, recip);
            fill[si] = fill[si] + 1 >= smooth ? 0 : fill[si] + 1;
            last[si] = static_cast<int32_t>(r);
            take_marks(pc, s, tr.n_points - 1, tok, t, p);
        }
    }
    for (size_t s = 0; s < n; ++s)
        io_close_group(&file->traces[s], fill[s], recip);
}

// ---- one reading -------------------------------------------------------------------

// The records cut into pieces of about the same bytes of value lines.
void cut_pieces(reading &rd, int wanted)
{
    const std::vector<record> &recs = rd.pass->records;
    size_t bytes = 0;
    for (const record &r : recs)
        bytes += static_cast<size_t>(r.values_end - r.values);
    const size_t k =
        std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(wanted), recs.size()));
    rd.pieces.resize(k);
    size_t r = 0, done = 0;
    for (size_t i = 0; i < k; ++i) {
        rd.pieces[i].r0 = r;
        const size_t goal = bytes / k * (i + 1);
        for (; r < recs.size() && (i + 1 == k || done < goal); ++r)
            done += static_cast<size_t>(recs[r].values_end - recs[r].values);
        rd.pieces[i].r1 = r;
    }
}

// Each piece's first place per trace: the values that the used records
// before it list (consecutive records of one list are counted as a run);
// the traces' arrays, as long as all the records list.
void size_traces(reading &rd)
{
    const size_t n = static_cast<size_t>(rd.file->sv_count);
    std::vector<int64_t> running(n, 0);
    const std::vector<record> &recs = rd.pass->records;
    for (piece &pc : rd.pieces) {
        pc.start = running;
        pc.count.assign(n, 0);
        pc.first_rec.assign(n, -1);
        pc.last_rec.assign(n, -1);
        pc.final_start.assign(n, 0);
        int32_t list = -1;
        int64_t run = 0;
        const auto flush = [&] {
            if (list >= 0)
                for (const int32_t s : rd.pass->lists[static_cast<size_t>(list)])
                    running[static_cast<size_t>(s)] += run;
        };
        for (size_t r = pc.r0; r < pc.r1; ++r) {
            if (!recs[r].used)
                continue;
            if (recs[r].list != list) {
                flush();
                list = recs[r].list;
                run = 0;
            }
            ++run;
        }
        flush();
    }
    for (size_t s = 0; s < n; ++s) {
        if (running[s] >= std::numeric_limits<int32_t>::max())
            io_out_of_memory("trace x values");
        const int count = static_cast<int>(running[s]) + 1;
        sv_trace &t = rd.file->traces[s];
        t.x = static_cast<float *>(safe_calloc(count, sizeof(float), "trace x values"));
        t.y = static_cast<float *>(safe_calloc(count, sizeof(float), "trace y values"));
    }
}

void set_file_name(plot_file *file, const char *path)
{
    const size_t length = std::strlen(path);
    const size_t kept = std::min<size_t>(length, FILE_NAME_MAX - 1);
    std::memcpy(file->file_name, path, kept);
    file->file_name[kept] = '\0';
    file->path = length > kept ? path : nullptr;
}

void start_file(plot_file *file, const record_pass &pass, const io_header &header, const char *path,
                const read_options &options)
{
    const int n = static_cast<int>(pass.ids.size());
    file->traces = static_cast<sv_trace *>(safe_calloc(n, sizeof(sv_trace), "trace header"));
    file->sv_count = n;
    for (int s = 0; s < n; ++s) {
        sv_trace &t = file->traces[s];
        t = sv_trace{};
        t.id = pass.ids[static_cast<size_t>(s)];
        t.sv_number = t.id.number;
    }
    file->format = header.format;
    file->gps_start_s = pass.gps_start_s;
    file->record_interval_s = pass.interval_s;
    file->smooth_count = options.smooth_n;
    set_file_name(file, path);
}

template <bool Fast> void piece_task(void *arg, int k)
{
    store_piece<Fast>(*static_cast<reading *>(arg), k);
}

void join_task(void *arg, int s)
{
    join_trace(*static_cast<reading *>(arg), s);
}

// Pieces worth their threads: about a megabyte of text each.
int pieces_for(size_t size)
{
    constexpr size_t PIECE_BYTES = 1 << 20;
    return static_cast<int>(std::min<size_t>(static_cast<size_t>(workers_count()),
                                             std::max<size_t>(1, size / PIECE_BYTES)));
}

template <bool Fast>
int read_gnss(const char *path, const char *text, size_t size, plot_file *file,
              const read_options &options, int pieces)
{
    io_header header;
    if (!io_read_gnss_header(path, text, size, &header))
        return -1;
    const int every = std::max(1, options.decimate_n);
    const int smooth = std::max(1, options.smooth_n);
    if (smooth > 1)
        pieces = 1;
    if (pieces > 1)
        workers_start(pieces); // they start while the records are read
    // On one or two processors the record pass leaves a processor idle: it
    // faults in the traces' arrays meanwhile, which take about a byte per
    // byte of text (a point's x and y for a value of eight or more
    // characters), fewer with decimation. The storing stops it.
    const bool prefault = Fast && workers_count() <= 2;
    if (prefault)
        memory_prefault_ahead(size / static_cast<size_t>(every));
    record_pass pass;
    const bool read = read_records(path, text, size, header, every, Fast ? pieces : 1, &pass);
    if (prefault)
        memory_prefault_stop();
    if (!read)
        return -1;
    start_file(file, pass, header, path, options);
    // The messages count what --systems keeps: the others go after reading.
    int kept = 0;
    for (int s = 0; s < file->sv_count; ++s)
        kept += io_system_kept(file->traces[s], options.systems) ? 1 : 0;
    io_say("%d SV's found\n", kept);
    reading rd{&pass,
               file,
               every,
               pass.interval_s > 0.0 ? 1.5 * pass.interval_s * every
                                     : std::numeric_limits<double>::infinity(),
               {}};
    cut_pieces(rd, pieces);
    size_traces(rd);
    if (smooth > 1) {
        store_smoothed<Fast>(rd, smooth);
    } else {
        if (rd.pieces.size() > 1)
            workers_run(static_cast<int>(rd.pieces.size()), piece_task<Fast>, &rd);
        else
            store_piece<Fast>(rd, 0);
        if (rd.pieces.size() > 1) {
            workers_run(file->sv_count, join_task, &rd);
        } else {
            for (int s = 0; s < file->sv_count; ++s)
                join_trace(rd, s);
        }
    }
    join_lists(rd);
    long long points = 0, marks = 0;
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
    for (int s = 0; s < file->sv_count; ++s) {
        if (!io_system_kept(file->traces[s], options.systems))
            continue;
        points += file->traces[s].n_points;
        marks += file->traces[s].n_marks;
    }
    io_say("%lld points and %lld flags\n", points, marks);
    io_say("Finished reading data\n");
    return 1;
}

} // namespace

// ---- entry points ----------------------------------------------------------------

int io_read_gnss(const char *path, const char *text, size_t size, plot_file *file,
                 const read_options &options)
{
    if (options.values != nullptr && options.smooth_n <= 1 && options.decimate_n <= 1 &&
        options.systems == nullptr)
        return io_read_gnss_values(path, text, size, file, options);
    return read_gnss<true>(path, text, size, file, options, pieces_for(size));
}

int io_read_gnss_reference(const char *path, const char *text, size_t size, plot_file *file,
                           const read_options &options)
{
    return read_gnss<false>(path, text, size, file, options, 1);
}

int io_read_gnss_pieces(const char *path, const char *text, size_t size, plot_file *file,
                        const read_options &options, int pieces)
{
    return read_gnss<true>(path, text, size, file, options, std::max(1, pieces));
}
