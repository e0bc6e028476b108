#include "io/repeat_records.h"

#include <climits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

// A line at a time: the value line's bytes sixteen at a time from its start.
long long take_by_lines(io_stream *s, int stop)
{
    long long records = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const char *block = s->block;
    const int len = s->len;
    for (;;) {
        const int pos = s->pos;
        if (!io_repeat_record_at(block, pos, len, stop))
            break;
        // The value line: its line feed within IO_LINE_MAX characters and
        // the block's bytes, and only blanks, digits, '-' and '.' before it.
        const int v = pos + 3;
        int lf_at = -1;
        for (int i = 0; i <= IO_LINE_MAX && v + i < len; i += 16) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + v + i));
            const unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, lf)));
            const unsigned bad = ~io_digits_mask(c) & 0xffffu;
            if (ends != 0) {
                const unsigned at = static_cast<unsigned>(__builtin_ctz(ends));
                if ((bad & ((1u << at) - 1)) == 0)
                    lf_at = v + i + static_cast<int>(at);
                break;
            }
            if (bad != 0)
                break;
        }
        if (lf_at <= v || lf_at >= len || lf_at - v > IO_LINE_MAX - 1)
            break;
        s->line_at = s->offset + v;
        s->pos = lf_at + 1;
        ++records;
    }
#else
    (void)s;
    (void)stop;
#endif
    return records;
}

} // namespace

long long io_take_repeat_records(io_stream *s, long long stop_at)
{
    if (s->ctrl_z)
        return 0; // the file has ended
    const long long in_block = stop_at - s->offset;
    const int stop = in_block < INT_MAX ? static_cast<int>(in_block) : INT_MAX;
#if SVPLOT_IO_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return io_take_repeat_records_avx2(s, stop);
#endif
    return take_by_lines(s, stop);
}
