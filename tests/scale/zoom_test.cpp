/*
 * Checks the arithmetic of a visible time window that is zoomed, wheeled, panned, dragged or set
 * to a range inside fixed data limits. One table of cases runs through a dispatcher that turns
 * each row into a single zoom call and compares both ends of the result. The remaining tests chain
 * calls, feeding each window into the next, or pass limits and numbers that the table does not
 * cover. Windows are plain values, so no test depends on another.
 */
#include "scale/zoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

enum class step { whole, in, out, wheel, shift, pan, range };

// A row uses only the fields its step needs and leaves the others at 0; whole and range ignore the
// starting window.
struct zoom_case {
    const char *name;
    time_window from;
    step what;
    double amount; // wheel notches, shift epochs, pan halves, range start
    double anchor; // wheel anchor, range end
    time_window want;
};

// Range takes its two ends from amount and anchor, in that order and unsorted, so a row can give
// them reversed.
time_window apply(const zoom_case &c, const zoom_limits &limits)
{
    switch (c.what) {
    case step::whole:
        return zoom_whole(limits);
    case step::in:
        return zoom_in(c.from, limits);
    case step::out:
        return zoom_out(c.from, limits);
    case step::wheel:
        return zoom_wheel(c.from, static_cast<int>(c.amount), c.anchor, limits);
    case step::shift:
        return zoom_shift(c.from, c.amount, limits);
    case step::pan:
        return zoom_pan(c.from, static_cast<int>(c.amount), limits);
    case step::range:
        return zoom_range(c.amount, c.anchor, limits);
    }
    return c.from;
}

// A day of 1-second epochs, 0 to 86400.
const zoom_limits DAY = zoom_limits_of(0.0f, 86400.0f);

TEST(Zoom, StepsOverADay)
{
    // One wheel notch in keeps 0.8 of the span, so two notches at 1000 leave 640 epochs, 360 to
    // 1000. A range of 86399 to 86400 widens about 86399.5 to 86397.5 to 86401.5, then slides back
    // by 1.5 to end at 86400.
    const std::vector<zoom_case> cases = {
        {"in from the whole day", {0, 86400}, step::in, 0, 0, {21600, 64800}},
        {"in again, around the centre", {21600, 64800}, step::in, 0, 0, {32400, 54000}},
        {"in off centre keeps the centre", {1000, 2000}, step::in, 0, 0, {1250, 1750}},
        {"out doubles around the centre", {1250, 1750}, step::out, 0, 0, {1000, 2000}},
        {"out past the data is the whole day", {21600, 64800}, step::out, 0, 0, {0, 86400}},
        {"out near the start stays inside", {0, 1000}, step::out, 0, 0, {0, 2000}},
        {"out near the end stays inside", {86000, 86400}, step::out, 0, 0, {85600, 86400}},
        {"wheel in at the cursor epoch", {0, 1000}, step::wheel, 1, 500, {100, 900}},
        {"wheel in keeps the cursor's place", {0, 1000}, step::wheel, 1, 0, {0, 800}},
        {"wheel in two notches", {0, 1000}, step::wheel, 2, 1000, {360, 1000}},
        {"wheel out at the cursor", {100, 900}, step::wheel, -1, 500, {0, 1000}},
        {"wheel out past the start slides in", {0, 800}, step::wheel, -1, 400, {0, 1000}},
        {"no notch, no change", {100, 900}, step::wheel, 0, 500, {100, 900}},
        {"pan later by half", {1000, 2000}, step::pan, 1, 0, {1500, 2500}},
        {"pan earlier by half", {1000, 2000}, step::pan, -1, 0, {500, 1500}},
        {"pan stops at the start", {200, 1200}, step::pan, -1, 0, {0, 1000}},
        {"pan stops at the end", {85000, 86000}, step::pan, 1, 0, {85400, 86400}},
        {"pan of the whole day does nothing", {0, 86400}, step::pan, 1, 0, {0, 86400}},
        {"drag shift by epochs", {1000, 2000}, step::shift, -250, 0, {750, 1750}},
        {"range in either order", {0, 86400}, step::range, 1381, 1234, {1234, 1381}},
        {"range narrower than 4 epochs", {0, 86400}, step::range, 100, 101, {98.5, 102.5}},
        {"range at the end, widened inside", {0, 86400}, step::range, 86400, 86399, {86396, 86400}},
        {"range past both ends", {0, 86400}, step::range, -50, 90000, {0, 86400}},
        {"in stops at 4 epochs", {1000, 1006}, step::in, 0, 0, {1001, 1005}},
        {"in at 4 epochs changes nothing", {1001, 1005}, step::in, 0, 0, {1001, 1005}},
        {"wheel at 4 epochs changes nothing", {1001, 1005}, step::wheel, 3, 1001, {1001, 1005}},
        {"whole", {10, 20}, step::whole, 0, 0, {0, 86400}},
    };
    for (const zoom_case &c : cases) {
        SCOPED_TRACE(c.name);
        const time_window got = apply(c, DAY);
        EXPECT_FLOAT_EQ(got.low, c.want.low);
        EXPECT_FLOAT_EQ(got.high, c.want.high);
    }
}

TEST(Zoom, NeverBelowFourEpochsNorPastTheData)
{
    // Zooming in again and again, by key and by wheel at an edge, ends at the
    // narrowest window and inside the data.
    time_window w = zoom_whole(DAY);
    // Halving 86400 falls below 4 after 15 steps, so 40 rounds also cover repeated calls at the
    // limit.
    for (int i = 0; i < 40; ++i)
        w = zoom_in(w, DAY);
    EXPECT_FLOAT_EQ(w.high - w.low, ZOOM_MIN_SPAN);
    EXPECT_FLOAT_EQ((w.low + w.high) * 0.5f, 43200.0f);

    w = zoom_whole(DAY);
    // With the anchor on the last epoch the high end stays put and only the low end moves; about
    // 45 notches reach 4 epochs.
    for (int i = 0; i < 80; ++i)
        w = zoom_wheel(w, 1, 86400.0, DAY);
    EXPECT_FLOAT_EQ(w.low, 86396.0f);
    EXPECT_FLOAT_EQ(w.high, 86400.0f);

    // The window already touches the end of the data, so panning later must neither move nor
    // shrink it.
    for (int i = 0; i < 10; ++i)
        w = zoom_pan(w, 1, DAY);
    EXPECT_FLOAT_EQ(w.high, 86400.0f);
    for (int i = 0; i < 80; ++i)
        w = zoom_out(w, DAY);
    EXPECT_TRUE(zoom_is_whole(w, DAY));
}

TEST(Zoom, DataNarrowerThanFourEpochsStaysWhole)
{
    // The limits span 1 epoch, less than the minimum of 4, so the data's own width wins over the
    // minimum.
    const zoom_limits small = zoom_limits_of(6.5f, 7.5f); // one epoch, widened
    const time_window w = zoom_in(zoom_whole(small), small);
    EXPECT_TRUE(zoom_is_whole(w, small));
    EXPECT_EQ(w.low, 6.5f);
    EXPECT_EQ(w.high, 7.5f);
    EXPECT_TRUE(zoom_is_whole(zoom_range(6.9, 7.0, small), small));
}

TEST(Zoom, BadInputsGiveTheWholeData)
{
    const time_window w{1000, 2000};
    EXPECT_TRUE(zoom_is_whole(zoom_shift(w, NAN, DAY), DAY));
    EXPECT_TRUE(zoom_is_whole(zoom_range(NAN, 5.0, DAY), DAY));
    // A factor of 0 returns the window unchanged, unlike the NAN inputs above, which fall back to
    // the whole data.
    const time_window same = zoom_scale(w, 0.0, 1500.0, DAY);
    EXPECT_EQ(same.low, 1000.0f);
    EXPECT_EQ(same.high, 2000.0f);
}

} // namespace
