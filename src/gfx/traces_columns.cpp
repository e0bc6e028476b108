/*
 * Turns the row bits of up to three neighbouring columns into vertical fills of one column: the
 * slots' row ranges choose the words to scan, blocks and lines merge into one mask per word, and
 * its runs become fills. The slots are only read, so the caller clears them.
 */
#include "gfx/traces_columns.h"

void column_window::paint(int c, int s_left, int s_mid, int s_right, int s_lines)
{
    if (c > last_column || c < first_column)
        s_left = s_mid = s_right = -1;
    int ya = INT32_MAX, yb = INT32_MIN;
    for (int s : {s_left, s_mid, s_right})
        if (s >= 0 && lo[s] <= hi[s]) {
            ya = std::min(ya, lo[s] - 1);
            yb = std::max(yb, hi[s] + 1);
        }
    if (s_lines >= 0 && lo[s_lines] <= hi[s_lines]) {
        ya = std::min(ya, lo[s_lines]);
        yb = std::max(yb, hi[s_lines]);
    }
    if (ya > yb)
        return;
    // A line on row0 in a centre slot makes ya row0 - 1, which shifts to word -1; hence the clamp.
    const int w0 = std::max((ya - row0) >> 6, 0), w1 = std::min((yb - row0) >> 6, words - 1);
    static const uint64_t none[1] = {0};
    auto bits_of = [&](int s, bool centre, int w) -> uint64_t {
        // Lets union_at look one word past either end.
        if (s < 0 || w < 0 || w >= words)
            return none[0];
        return centre ? centres(s)[w] : lines(s)[w];
    };
    auto union_at = [&](int w) {
        return bits_of(s_left, true, w) | bits_of(s_mid, true, w) | bits_of(s_right, true, w);
    };
    int run_lo = -1; // the first row of the open run, relative to row0
    uint64_t before = union_at(w0 - 1), here = union_at(w0);
    for (int w = w0; w <= w1; ++w) {
        const uint64_t after = union_at(w + 1);
        // Each centre's block reaches a row up and down.
        uint64_t m = here | here << 1 | before >> 63 | here >> 1 | after << 63;
        m |= bits_of(s_lines, false, w);
        // The runs of set bits, an open run carried across words.
        int b = 0;
        while (b < 64) {
            if (run_lo < 0) {
                const uint64_t rest = m >> b;
                if (rest == 0)
                    break;
                b += __builtin_ctzll(rest);
                run_lo = w * 64 + b;
            }
            // With rows 62 to 64 set, gaps is 0 at b = 62, so run_lo stays 62; the next word gives
            // b = 1 and the fill ends at 64 + 1 - 1 = 64.
            const uint64_t gaps = ~m >> b;
            if (gaps == 0)
                break; // the run goes on into the next word
            b += __builtin_ctzll(gaps);
            fill(c, row0 + run_lo, c, row0 + w * 64 + b - 1);
            run_lo = -1;
        }
        before = here;
        here = after;
    }
    // A run still open reached bit 63 of word w1.
    if (run_lo >= 0)
        fill(c, row0 + run_lo, c, row0 + (w1 + 1) * 64 - 1);
}
