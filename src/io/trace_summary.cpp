// The summaries of a trace: level 0 from the points, each level above from
// the one below it.
//
// Sections: an entry as defined (io_summary_of_points, by a sort); level 0
// in two passes; the levels above from their parts; the summary of a trace;
// a range of y from the entries; the traces of a list on the worker threads.
#include "io/trace_summary.h"

#include "io/plot_data.h"
#include "platform/workers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// A distance as a float no less than it.
float up(double d)
{
    float f = static_cast<float>(d);
    if (static_cast<double>(f) < d)
        f = std::nextafter(f, INF);
    return f;
}

summary_entry unusable()
{
    summary_entry e{};
    e.x_lo = e.x_hi = NaN;
    return e;
}

// The tails and core ends of a block of n values from v, ascending, of
// which the first four and the last four are those of the block (the
// values between may be only some of the block's).
void tails_of_sorted(summary_entry &e, const float *v, int m, int n)
{
    for (int k = 0; k < SUMMARY_TAILS; ++k) {
        e.low[k] = k < n ? v[k] : INF;
        // The k-th highest is a tail unless it is among the lowest three.
        e.high[k] = n - 1 - k >= SUMMARY_TAILS ? v[m - 1 - k] : -INF;
    }
    if (n >= 2 * SUMMARY_TAILS + 1) {
        e.core_lo = v[SUMMARY_TAILS];
        e.core_hi = v[m - 1 - SUMMARY_TAILS];
    } else {
        e.core_lo = INF;
        e.core_hi = -INF;
    }
    e.y_lo = v[0];
    e.y_hi = v[m - 1];
}

} // namespace

// -------------------------------------------------------- an entry as defined

summary_entry io_summary_of_points(const float *x, const float *y, int n)
{
    if (n <= 0)
        return unusable();
    float xl = INF, xh = -INF;
    float room[SUMMARY_LEAF];
    std::vector<float> more;
    if (n > SUMMARY_LEAF)
        more.resize(static_cast<size_t>(n));
    float *v = n > SUMMARY_LEAF ? more.data() : room;
    std::copy(y, y + n, v);
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            return unusable();
        xl = std::min(xl, x[i]);
        xh = std::max(xh, x[i]);
    }
    std::sort(v, v + n);
    summary_entry e{};
    e.x_lo = xl;
    e.x_hi = xh;
    tails_of_sorted(e, v, n, n);
    double gap = 0;
    for (int i = SUMMARY_TAILS + 1; i < n - SUMMARY_TAILS; ++i)
        gap = std::max(gap, double(v[i]) - double(v[i - 1]));
    e.core_gap = up(gap);
    e.y_last = y[n - 1];
    return e;
}

namespace
{

// -------------------------------------------------------------------- level 0

// The entry of a block of SUMMARY_LEAF points, in two passes over them and
// none of sorting: the ranges and the lowest and highest four values, then
// the values of the core in buckets of a sixty-fourth of its range, ordered
// as the values. Neighbours in one bucket lie no further apart than its
// values' span, and in two buckets one after the other no further than the
// second's lowest from the first's highest, so that the widest of these is
// a bound on the core's gaps, a bucket's width above them at most.
summary_entry leaf_entry(const float *x, const float *y)
{
    constexpr int N = SUMMARY_LEAF, T = SUMMARY_TAILS + 1;
    float xl = INF, xh = -INF;
    float lo[T], hi[T];
    std::fill(lo, lo + T, INF);
    std::fill(hi, hi + T, -INF);
    bool finite = true;
    for (int i = 0; i < N; ++i) {
        const float a = x[i], v = y[i];
        finite = finite && std::isfinite(a) && std::isfinite(v);
        xl = std::min(xl, a);
        xh = std::max(xh, a);
        if (v < lo[T - 1]) {
            int k = T - 1;
            for (; k > 0 && lo[k - 1] > v; --k)
                lo[k] = lo[k - 1];
            lo[k] = v;
        }
        if (v > hi[T - 1]) {
            int k = T - 1;
            for (; k > 0 && hi[k - 1] < v; --k)
                hi[k] = hi[k - 1];
            hi[k] = v;
        }
    }
    if (!finite)
        return unusable();
    summary_entry e{};
    e.x_lo = xl;
    e.x_hi = xh;
    e.y_lo = lo[0];
    e.y_hi = hi[0];
    for (int k = 0; k < SUMMARY_TAILS; ++k) {
        e.low[k] = lo[k];
        e.high[k] = hi[k];
    }
    e.core_lo = lo[T - 1];
    e.core_hi = hi[T - 1];
    e.y_last = y[N - 1];
    if (!(e.core_hi > e.core_lo)) {
        e.core_gap = 0;
        return e;
    }
    constexpr int B = SUMMARY_LEAF;
    float b_lo[B], b_hi[B];
    std::fill(b_lo, b_lo + B, INF);
    std::fill(b_hi, b_hi + B, -INF);
    const double from = e.core_lo, scale = B / (double(e.core_hi) - from);
    for (int i = 0; i < N; ++i) {
        const float v = y[i];
        if (!(v >= e.core_lo && v <= e.core_hi))
            continue;
        const int b = std::min(B - 1, static_cast<int>((double(v) - from) * scale));
        b_lo[b] = std::min(b_lo[b], v);
        b_hi[b] = std::max(b_hi[b], v);
    }
    double gap = 0, reach = e.core_lo;
    for (int b = 0; b < B; ++b) {
        if (b_lo[b] > b_hi[b])
            continue;
        gap = std::max(gap, double(b_lo[b]) - reach);
        gap = std::max(gap, double(b_hi[b]) - double(b_lo[b]));
        reach = b_hi[b];
    }
    e.core_gap = up(gap);
    return e;
}

// ----------------------------------------------------------- the levels above

// An entry from its parts, each of n values. The ranges, tails and core ends
// are those of the block; the core gap a bound from the parts': where values
// of one part lie within the range of another's, they only split its gaps,
// so that sorted, the values of all of them are no further apart than the
// widest gap of a part or of the space between parts.
summary_entry join_entries(const summary_entry *parts, int count, long long n)
{
    float cand[SUMMARY_FAN * (2 * SUMMARY_TAILS + 2)];
    int m = 0;
    float xl = INF, xh = -INF;
    for (int k = 0; k < count; ++k) {
        const summary_entry &c = parts[k];
        if (!(c.x_lo == c.x_lo))
            return unusable();
        xl = std::min(xl, c.x_lo);
        xh = std::max(xh, c.x_hi);
        for (int t = 0; t < SUMMARY_TAILS; ++t) {
            cand[m++] = c.low[t];
            cand[m++] = c.high[t];
        }
        if (c.core_lo <= c.core_hi) {
            cand[m++] = c.core_lo;
            cand[m++] = c.core_hi; // parts have more than 2 * 3 + 2 values
        }
    }
    // The lowest four and the highest four of the block are among these.
    std::sort(cand, cand + m);
    m = static_cast<int>(std::find(cand, cand + m, INF) - cand);
    const int first = static_cast<int>(std::upper_bound(cand, cand + m, -INF) - cand);
    summary_entry e{};
    e.x_lo = xl;
    e.x_hi = xh;
    e.y_last = parts[count - 1].y_last;
    tails_of_sorted(e, cand + first, m - first, static_cast<int>(std::min<long long>(n, 1 << 30)));
    // The ends as the values taken one by one give them (io_range_join):
    // of a zero and a negative zero, the first.
    e.y_lo = parts[0].y_lo;
    e.y_hi = parts[0].y_hi;
    for (int k = 1; k < count; ++k) {
        if (parts[k].y_lo < e.y_lo)
            e.y_lo = parts[k].y_lo;
        if (parts[k].y_hi > e.y_hi)
            e.y_hi = parts[k].y_hi;
    }

    // The sweep over the parts' cores and single values within the block's core.
    struct item {
        float lo, hi, gap;
    };
    item items[SUMMARY_FAN * (2 * SUMMARY_TAILS + 1)];
    int n_items = 0;
    auto keep = [&](float lo, float hi, float gap) {
        if (lo >= e.core_lo && hi <= e.core_hi)
            items[n_items++] = {lo, hi, gap};
    };
    for (int k = 0; k < count; ++k) {
        const summary_entry &c = parts[k];
        for (int t = 0; t < SUMMARY_TAILS; ++t) {
            keep(c.low[t], c.low[t], 0);
            keep(c.high[t], c.high[t], 0);
        }
        if (c.core_lo <= c.core_hi)
            keep(c.core_lo, c.core_hi, c.core_gap);
    }
    std::sort(items, items + n_items, [](const item &a, const item &b) { return a.lo < b.lo; });
    double gap = 0, reach = -INFINITY;
    for (int i = 0; i < n_items; ++i) {
        if (i > 0 && items[i].lo > reach)
            gap = std::max(gap, double(items[i].lo) - reach);
        gap = std::max(gap, double(items[i].gap));
        reach = std::max(reach, double(items[i].hi));
    }
    e.core_gap = up(gap);
    return e;
}

} // namespace

// ----------------------------------------------------- the summary of a trace

void io_summarise(trace_summary &s, const float *x, const float *y, int32_t n)
{
    s.x = x;
    s.y = y;
    s.n_points = n;
    s.levels.clear();
    std::vector<summary_entry> level;
    level.reserve(static_cast<size_t>(n / SUMMARY_LEAF));
    for (long long k = 0; (k + 1) * SUMMARY_LEAF <= n; ++k)
        level.push_back(leaf_entry(x + k * SUMMARY_LEAF, y + k * SUMMARY_LEAF));
    long long size = SUMMARY_LEAF;
    while (!level.empty()) {
        s.levels.push_back(std::move(level));
        const std::vector<summary_entry> &below = s.levels.back();
        if (below.size() < SUMMARY_FAN)
            break;
        size *= SUMMARY_FAN;
        level.clear();
        for (size_t k = 0; (k + 1) * SUMMARY_FAN <= below.size(); ++k)
            level.push_back(join_entries(&below[k * SUMMARY_FAN], SUMMARY_FAN, size));
    }
}

namespace
{

// ------------------------------------------------------- the traces of a list

// The traces to summarise and where their summaries go, for the workers.
struct summarise_job {
    std::vector<sv_trace *> traces;
    std::deque<trace_summary> *store = nullptr;
    size_t at = 0;
};

void summarise_one(void *arg, int k)
{
    summarise_job &job = *static_cast<summarise_job *>(arg);
    const sv_trace &t = *job.traces[static_cast<size_t>(k)];
    io_summarise((*job.store)[job.at + static_cast<size_t>(k)], t.x, t.y, t.n_points);
}

} // namespace

void io_summarise_list(plot_list list, std::deque<trace_summary> *store, int min_points)
{
    summarise_job job;
    for (plot_list it = list; it != nullptr && *it != nullptr; ++it)
        for (int k = 0; k < (*it)->sv_count; ++k)
            if ((*it)->traces[k].n_points >= min_points && (*it)->traces[k].summary == nullptr)
                job.traces.push_back(&(*it)->traces[k]);
    if (job.traces.empty())
        return;
    // The store's entries do not move as it grows at its end.
    job.store = store;
    job.at = store->size();
    store->resize(job.at + job.traces.size());
    workers_start(workers_count());
    workers_run(static_cast<int>(job.traces.size()), summarise_one, &job);
    for (size_t k = 0; k < job.traces.size(); ++k)
        job.traces[k]->summary = &(*store)[job.at + k];
}

// --------------------------------------------------------------- a range of y

void io_summary_range(const trace_summary &s, long long first, long long end, value_range *range)
{
    const int n_levels = static_cast<int>(s.levels.size());
    long long i = first;
    while (i < end) {
        int level = n_levels - 1;
        int bits = SUMMARY_LEAF_BITS + SUMMARY_FAN_BITS * level;
        while (level >= 0 && ((i & ((1LL << bits) - 1)) != 0 || i + (1LL << bits) > end)) {
            --level;
            bits -= SUMMARY_FAN_BITS;
        }
        // A block with values that are not finite is looked at by its parts.
        while (level >= 0 && !(s.levels[size_t(level)][size_t(i >> bits)].x_lo ==
                               s.levels[size_t(level)][size_t(i >> bits)].x_lo)) {
            --level;
            bits -= SUMMARY_FAN_BITS;
        }
        if (level >= 0) {
            const summary_entry &b = s.levels[size_t(level)][size_t(i >> bits)];
            value_range part;
            part.low = b.y_lo;
            part.high = b.y_hi;
            part.seen = true;
            io_range_join(range, part);
            i += 1LL << bits;
            continue;
        }
        // The points up to the next block's start.
        const long long next = std::min(end, (i / SUMMARY_LEAF + 1) * SUMMARY_LEAF);
        io_range_take_all(range, s.y + i, static_cast<int>(next - i));
        i = next;
    }
}
