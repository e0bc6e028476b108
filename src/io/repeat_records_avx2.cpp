// io_take_repeat_records for processors with AVX2: compiled with -mavx2 and
// called only where the processor has it.
//
// The bytes ahead are sorted once, a stretch at a time: the line feeds as
// bits, and where the first byte lies that no value line of digits may hold.
// A record then costs a look at its record line and a search for the next
// line-feed bit.
#include "io/repeat_records.h"

#include <cstdint>
#include <immintrin.h>

namespace
{

// A record is at most "-1\n" and 999 characters and a line feed: one taken
// from a stretch's first byte always ends within it.
constexpr int STRETCH = 2048;
constexpr int WORDS = STRETCH / 64;

// The bytes from base on: their line feeds (bit i of word w for base + 64w +
// i), up to limit. The limit is the first byte that is no blank, digit, '-',
// '.' or line feed, or the block's end (hard: no record runs past it), or
// the stretch's end (a record that runs past it is looked at again from a
// stretch of its own).
struct stretch {
    int base;
    int limit;
    bool hard;
    uint64_t lf[WORDS];
};

// The bytes of one half of 64 that may stand in a digits-only value line or
// end it, and its line feeds.
inline void sort32(const char *at, uint32_t *good, uint32_t *lf)
{
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
    const __m256i off = _mm256_sub_epi8(c, _mm256_set1_epi8('-'));
    // '-' to '9' but '/', a blank, a line feed.
    const __m256i in_span =
        _mm256_cmpeq_epi8(_mm256_min_epu8(off, _mm256_set1_epi8('9' - '-')), off);
    const __m256i number =
        _mm256_andnot_si256(_mm256_cmpeq_epi8(c, _mm256_set1_epi8('/')), in_span);
    const __m256i ends = _mm256_cmpeq_epi8(c, _mm256_set1_epi8('\n'));
    const __m256i ok =
        _mm256_or_si256(_mm256_or_si256(number, _mm256_cmpeq_epi8(c, _mm256_set1_epi8(' '))), ends);
    *good = static_cast<uint32_t>(_mm256_movemask_epi8(ok));
    *lf = static_cast<uint32_t>(_mm256_movemask_epi8(ends));
}

// Reads past len by less than 32 bytes: a half is loaded only where it
// begins within the block.
void sort_stretch(stretch *st, const char *block, int len, int base)
{
    const int room = len - base;
    int end = room < STRETCH ? room : STRETCH;
    st->base = base;
    st->hard = room <= STRETCH;
    const char *at = block + base;
    int w = 0;
    // Whole words: the bad bytes of eight words at a time are looked for
    // once, and the words again only where there is one.
    uint64_t bad = 0;
    for (; w * 64 + 64 <= end; ++w) {
        uint32_t good[2], lf[2];
        sort32(at + w * 64, &good[0], &lf[0]);
        sort32(at + w * 64 + 32, &good[1], &lf[1]);
        st->lf[w] = uint64_t{lf[0]} | uint64_t{lf[1]} << 32;
        bad = ~(uint64_t{good[0]} | uint64_t{good[1]} << 32);
        if (bad != 0)
            break;
    }
    if (bad == 0 && w * 64 < end) {
        // The last word, part of it in the stretch.
        uint32_t good[2] = {0, 0}, lf[2] = {0, 0};
        for (int h = 0; h < 2 && w * 64 + 32 * h < end; ++h)
            sort32(at + w * 64 + 32 * h, &good[h], &lf[h]);
        const uint64_t in = (uint64_t{1} << (end - w * 64)) - 1;
        st->lf[w] = (uint64_t{lf[0]} | uint64_t{lf[1]} << 32) & in;
        bad = ~(uint64_t{good[0]} | uint64_t{good[1]} << 32) & in;
    }
    if (bad != 0) {
        // Nothing at or past the byte is taken: the bits stop before it.
        const int b = __builtin_ctzll(bad);
        st->lf[w] &= (uint64_t{1} << b) - 1;
        end = w * 64 + b;
        st->hard = true;
    }
    st->limit = base + end;
}

// The first line feed at or after block position v, before the limit; -1
// for none.
inline int next_line_feed(const stretch &st, int v)
{
    if (v >= st.limit)
        return -1;
    const int r = v - st.base;
    int w = r >> 6;
    uint64_t bits = st.lf[w] & (~uint64_t{0} << (r & 63));
    const int last = (st.limit - st.base - 1) >> 6;
    while (bits == 0) {
        if (++w > last)
            return -1;
        bits = st.lf[w];
    }
    return st.base + w * 64 + __builtin_ctzll(bits);
}

} // namespace

long long io_take_repeat_records_avx2(io_stream *s, int stop)
{
    const char *block = s->block;
    const int len = s->len;
    int pos = s->pos;
    if (!io_repeat_record_at(block, pos, len, stop))
        return 0;
    long long records = 0;
    int last_value = -1;
    stretch st;
    sort_stretch(&st, block, len, pos);
    while (io_repeat_record_at(block, pos, len, stop)) {
        // The value line: some characters, each a blank, digit, '-' or '.',
        // at most IO_LINE_MAX - 1 of them, and its line feed in the block.
        const int v = pos + 3;
        const int lf_at = next_line_feed(st, v);
        if (lf_at < 0) {
            if (st.hard || st.base == pos)
                break;
            sort_stretch(&st, block, len, pos);
            continue;
        }
        if (lf_at == v || lf_at - v > IO_LINE_MAX - 1)
            break;
        last_value = v;
        pos = lf_at + 1;
        ++records;
    }
    if (records > 0) {
        s->line_at = s->offset + last_value;
        s->pos = pos;
    }
    return records;
}
