// The summaries of a trace against their definition: every entry, of every
// level, holds the ranges, the lowest and highest values and the core ends of
// its block's points as a sort of them gives, and a core gap no less than
// the widest gap of the sorted core (and, on level 0, at most a bucket's
// width more).
#include "io/trace_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The widest gap between neighbours of the sorted values of a block's core.
double exact_core_gap(const float *y, int n)
{
    std::vector<float> v(y, y + n);
    std::sort(v.begin(), v.end());
    double gap = 0;
    for (int i = SUMMARY_TAILS + 1; i < n - SUMMARY_TAILS; ++i)
        gap = std::max(gap, double(v[i]) - double(v[i - 1]));
    return gap;
}

struct series {
    const char *what;
    std::vector<float> x, y;
};

std::vector<series> make_series()
{
    std::mt19937 rng(17);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    const int n = SUMMARY_LEAF * SUMMARY_FAN * SUMMARY_FAN * SUMMARY_FAN + 77;
    std::vector<series> out;
    auto add = [&](const char *what, auto value, bool seconds) {
        series s{what, {}, {}};
        for (int i = 0; i < n; ++i) {
            // x as epochs, or as seconds from the first record that need not
            // be whole nor grow.
            s.x.push_back(seconds ? 0.1f * static_cast<float>(i) + 0.05f * gauss(rng)
                                  : static_cast<float>(i));
            s.y.push_back(value(i));
        }
        out.push_back(std::move(s));
    };
    add(
        "noise", [&](int) { return gauss(rng); }, false);
    add(
        "smooth", [](int i) { return std::sin(i * 1e-3f); }, true);
    add(
        "equal values", [&](int i) { return (i / 100) % 3 == 0 ? 2.0f : std::round(gauss(rng)); },
        false);
    add(
        "outliers", [&](int) { return uni(rng) < 0.01f ? 1e4f * gauss(rng) : gauss(rng); }, true);
    add(
        "non-numbers", [&](int i) { return i % 5000 == 17 ? NaN : gauss(rng); }, false);
    return out;
}

TEST(TraceSummary, EveryEntryHoldsWhatItsPointsGive)
{
    for (const series &s : make_series()) {
        SCOPED_TRACE(s.what);
        trace_summary sum;
        io_summarise(sum, s.x.data(), s.y.data(), static_cast<int32_t>(s.x.size()));
        ASSERT_GE(sum.levels.size(), 4u);
        int unusable = 0;
        for (size_t l = 0; l < sum.levels.size(); ++l) {
            const long long size = summary_block_points(static_cast<int>(l));
            ASSERT_EQ(sum.levels[l].size(), s.x.size() / static_cast<size_t>(size));
            for (size_t k = 0; k < sum.levels[l].size(); ++k) {
                const float *x = s.x.data() + k * size, *y = s.y.data() + k * size;
                const summary_entry &got = sum.levels[l][k];
                const summary_entry want = io_summary_of_points(x, y, static_cast<int>(size));
                if (!(want.x_lo == want.x_lo)) {
                    EXPECT_FALSE(got.x_lo == got.x_lo) << "level " << l << " block " << k;
                    ++unusable;
                    continue;
                }
                const float a[] = {got.x_lo,    got.x_hi,    got.y_lo,    got.y_hi,    got.low[0],
                                   got.low[1],  got.low[2],  got.high[0], got.high[1], got.high[2],
                                   got.core_lo, got.core_hi, got.y_last};
                const float b[] = {want.x_lo,    want.x_hi,    want.y_lo,    want.y_hi,
                                   want.low[0],  want.low[1],  want.low[2],  want.high[0],
                                   want.high[1], want.high[2], want.core_lo, want.core_hi,
                                   want.y_last};
                for (int i = 0; i < 13; ++i)
                    ASSERT_EQ(a[i], b[i]) << "level " << l << " block " << k << " field " << i;
                const double exact = exact_core_gap(y, static_cast<int>(size));
                ASSERT_GE(double(got.core_gap), exact) << "level " << l << " block " << k;
                if (l == 0) {
                    ASSERT_LE(double(got.core_gap),
                              exact + (double(want.core_hi) - want.core_lo) / 64 * 1.001)
                        << "block " << k;
                }
            }
        }
        // The non-numbers make their blocks and those above of no use.
        EXPECT_EQ(unusable > 0, std::string(s.what) == "non-numbers");
    }
}

} // namespace
