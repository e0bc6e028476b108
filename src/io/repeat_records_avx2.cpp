// io_take_repeat_records for processors with AVX2: compiled with -mavx2 and
// called only where the processor has it.
#include "io/repeat_records.h"

#include <cstdint>
#include <immintrin.h>

namespace
{

// Sixty-four bytes of the block from at on: their line feeds, and the bytes
// that are no blank, digit, '-', '.' or line feed (a byte at or past the
// block's length counts as one, and as no line feed).
struct window {
    int at;
    uint64_t lf;
    uint64_t bad;
};

void load(window *w, const char *block, int len, int at)
{
    const __m256i line_feed = _mm256_set1_epi8('\n');
    const __m256i blank = _mm256_set1_epi8(' ');
    const __m256i minus = _mm256_set1_epi8('-');
    const __m256i span = _mm256_set1_epi8('9' - '-');
    const __m256i slash = _mm256_set1_epi8('/');
    uint64_t lf = 0;
    uint64_t good = 0;
    for (int h = 0; h < 2 && at + 32 * h < len; ++h) {
        const __m256i c =
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + at + 32 * h));
        // A blank, or '-' to '9' but '/', or a line feed.
        const __m256i off = _mm256_sub_epi8(c, minus);
        const __m256i in_span = _mm256_cmpeq_epi8(_mm256_min_epu8(off, span), off);
        const __m256i number = _mm256_andnot_si256(_mm256_cmpeq_epi8(c, slash), in_span);
        const __m256i ends = _mm256_cmpeq_epi8(c, line_feed);
        const __m256i ok =
            _mm256_or_si256(_mm256_or_si256(number, _mm256_cmpeq_epi8(c, blank)), ends);
        lf |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(ends))) << (32 * h);
        good |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(ok))) << (32 * h);
    }
    const int inside = len - at;
    const uint64_t in_block = inside >= 64 ? ~uint64_t{0} : (uint64_t{1} << inside) - 1;
    w->at = at;
    w->lf = lf & in_block;
    w->bad = ~(good & in_block);
}

} // namespace

long long io_take_repeat_records_avx2(io_stream *s, int stop)
{
    const char *block = s->block;
    const int len = s->len;
    int pos = s->pos;
    long long records = 0;
    window w{};
    load(&w, block, len, pos);
    for (;;) {
        if (!io_repeat_record_at(block, pos, len, stop))
            break;
        // The value line: its line feed within IO_LINE_MAX characters and
        // the block's bytes, and only blanks, digits, '-' and '.' before it.
        const int v = pos + 3;
        int lf_at = -1;
        for (int x = v; x - v <= IO_LINE_MAX;) {
            if (x >= w.at + 64)
                load(&w, block, len, x);
            const int shift = x - w.at;
            const uint64_t ends = w.lf >> shift;
            const uint64_t bad = w.bad >> shift;
            if (ends != 0) {
                const int at = __builtin_ctzll(ends);
                if ((bad & ((uint64_t{1} << at) - 1)) == 0)
                    lf_at = x + at;
                break;
            }
            if (bad != 0)
                break;
            x = w.at + 64;
        }
        if (lf_at <= v || lf_at - v > IO_LINE_MAX - 1)
            break;
        s->line_at = s->offset + v;
        pos = lf_at + 1;
        ++records;
    }
    s->pos = pos;
    return records;
}
