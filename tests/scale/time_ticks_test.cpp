#include "scale/time_ticks.h"

#include <gtest/gtest.h>

#include "io/panel_view.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{

constexpr double HOUR = 3600.0;
constexpr double DAY = 86400.0;

struct time_case {
    const char *name;
    double x_low, x_high; // the range shown, in epochs
    time_base base;
    double major_s, minor_s;
    const char *title;
    int labelled; // number of labelled ticks
    const char *first_label, *last_label;
    double first_epoch_of_label; // epoch of the first labelled tick
};

const time_case time_cases[] = {
    {"10 s at 1 s", 0, 10, {0, 0, 1}, 1, 0.2, "TIME [hh:mm:ss]", 11, "00:00:00", "00:00:10", 0},
    // 12:34:56 is not on a tick: the first one is 12:40, 304 s (10.13 epochs) in.
    {"1 h from 12:34:56",
     100,
     220,
     {100, 45296, 30},
     600,
     120,
     "TIME [hh:mm]",
     6,
     "12:40",
     "13:30",
     100 + 304.0 / 30},
    {"15 s at half seconds",
     0,
     30,
     {0, 7, 0.5},
     2,
     0.5,
     "TIME [hh:mm:ss]",
     8,
     "00:00:08",
     "00:00:22",
     2},
    {"60 s over midnight",
     1,
     25,
     {1, 86370, 2.5},
     10,
     2,
     "TIME [hh:mm:ss]",
     7,
     "23:59:30",
     "1+00:00:30",
     1},
    {"a day at 30 s", 0, 2879, {0, 0, 30}, 3 * HOUR, HOUR, "TIME [hh:mm]", 8, "00:00", "21:00", 0},
    {"an hour at 0.1 s", 0, 36000, {0, 0, 0.1}, 600, 120, "TIME [hh:mm]", 7, "00:00", "01:00", 0},
    {"3 days at 30 s",
     0,
     8640,
     {0, 0, 30},
     12 * HOUR,
     3 * HOUR,
     "TIME [hh:mm]",
     7,
     "00:00",
     "3+00:00",
     0},
    {"10 days", 0, 240, {0, 0, HOUR}, DAY, DAY / 4, "TIME [hh:mm]", 11, "00:00", "10+00:00", 0},
    {"30 days", 0, 720, {0, 0, HOUR}, 5 * DAY, DAY, "TIME [hh:mm]", 7, "00:00", "30+00:00", 0},
    // A whole hour at a first epoch that is not 0.
    {"2 h from 06:00",
     2400,
     2640,
     {2400, 6 * HOUR, 30},
     15 * 60,
     5 * 60,
     "TIME [hh:mm]",
     9,
     "06:00",
     "08:00",
     2400},
};

TEST(TimeTicks, RoundStepsLabelsAndPlaces)
{
    for (const time_case &c : time_cases) {
        SCOPED_TRACE(c.name);
        const time_ticks t = time_axis_ticks(c.x_low, c.x_high, c.base);
        EXPECT_DOUBLE_EQ(t.major_s, c.major_s);
        EXPECT_DOUBLE_EQ(t.minor_s, c.minor_s);
        EXPECT_STREQ(t.title, c.title);
        std::vector<const time_tick *> labelled;
        for (const time_tick &tick : t.ticks)
            if (tick.labelled)
                labelled.push_back(&tick);
        ASSERT_EQ(static_cast<int>(labelled.size()), c.labelled);
        EXPECT_EQ(labelled.front()->label, c.first_label);
        EXPECT_EQ(labelled.back()->label, c.last_label);
        EXPECT_NEAR(labelled.front()->epoch, c.first_epoch_of_label, 1e-9);
    }
}

TEST(TimeTicks, ReversedRangeGivesTheSameTicks)
{
    const time_base base{2400, 6 * HOUR, 30};
    const time_ticks a = time_axis_ticks(2400, 2640, base);
    const time_ticks b = time_axis_ticks(2640, 2400, base);
    ASSERT_EQ(a.ticks.size(), b.ticks.size());
    for (size_t i = 0; i < a.ticks.size(); ++i) {
        EXPECT_EQ(a.ticks[i].epoch, b.ticks[i].epoch);
        EXPECT_EQ(a.ticks[i].label, b.ticks[i].label);
    }
}

// Every span from 10 s to 3 days, in small steps and with a start and an
// interval that fall on no tick: 4 to 11 labelled ticks, all inside the
// range, ascending, the minor step dividing the major one, and every label
// at a whole multiple of the major step.
TEST(TimeTicks, FourToTenStepsAcrossEverySpan)
{
    const time_base base{17, 3 * HOUR + 7.3, 0.7};
    for (double span = 10; span <= 3 * DAY; span *= 1.07) {
        SCOPED_TRACE(span);
        const double x_low = 17.4;
        const double x_high = x_low + span / base.interval_s;
        const time_ticks t = time_axis_ticks(x_low, x_high, base);
        int labelled = 0;
        double last = -1e300;
        for (const time_tick &tick : t.ticks) {
            EXPECT_GE(tick.epoch, x_low - 1e-6);
            EXPECT_LE(tick.epoch, x_high + 1e-6);
            EXPECT_GT(tick.seconds, last);
            last = tick.seconds;
            if (tick.labelled) {
                ++labelled;
                const double k = tick.seconds / t.major_s;
                EXPECT_NEAR(k, std::round(k), 1e-6);
                EXPECT_FALSE(tick.label.empty());
            } else {
                EXPECT_TRUE(tick.label.empty());
            }
        }
        EXPECT_GE(labelled, 4);
        EXPECT_LE(labelled, 11);
        const double per = t.major_s / t.minor_s;
        EXPECT_NEAR(per, std::round(per), 1e-9);
        EXPECT_EQ(t.with_seconds, t.major_s < 60);
    }
}

TEST(TimeTicks, NoTicksWithoutATimeOrARange)
{
    EXPECT_TRUE(time_axis_ticks(0, 100, time_base{0, 0, 0}).ticks.empty());
    EXPECT_TRUE(time_axis_ticks(0, 100, time_base{0, 0, -30}).ticks.empty());
    EXPECT_TRUE(time_axis_ticks(5, 5, time_base{0, 0, 30}).ticks.empty());
    EXPECT_TRUE(time_axis_ticks(0, INFINITY, time_base{0, 0, 30}).ticks.empty());
    EXPECT_TRUE(time_axis_ticks(0, NAN, time_base{0, 0, 30}).ticks.empty());
}

TEST(TimeTicks, Labels)
{
    struct label_case {
        double seconds;
        bool with_seconds;
        const char *label;
    } cases[] = {
        {0, false, "00:00"},
        {0, true, "00:00:00"},
        {45296, false, "12:34"},
        {45296, true, "12:34:56"},
        {86399.6, true, "1+00:00:00"},
        {86400 + 2 * HOUR + 1800, false, "1+02:30"},
        {12 * DAY + 59, true, "12+00:00:59"},
        {-30, true, "-00:00:30"},
    };
    for (const label_case &c : cases)
        EXPECT_EQ(time_label(c.seconds, c.with_seconds), c.label) << c.seconds;
}

} // namespace

namespace
{

// A file and, into views, its panel's view of x_low to x_high.
plot_file *file_at(panel_views *views, float first_epoch, float x_low, float x_high, double start,
                   double interval)
{
    auto *f = static_cast<plot_file *>(std::calloc(1, sizeof(plot_file)));
    f->first_epoch = first_epoch;
    panel_view view{};
    view.data_box = plot_box{x_high, x_low, 1.0f, 0.0f};
    views->push_back(view);
    f->time_start_s = start;
    f->time_interval_s = interval;
    return f;
}

// Three files at 30 s from 06:00 whose first epochs differ, and one at 1 s:
// the first three show 06:00 to 06:50 each, in their own epochs; the fourth
// keeps its range, and so does a file without a time axis.
TEST(TimeTicks, PanelsOfOneStartAndIntervalShareTheirTimes)
{
    panel_views views;
    std::vector<plot_file *> files = {
        file_at(&views, 100, 100, 200, 6 * HOUR, 30), // 06:00 to 06:50
        file_at(&views, 0, 0, 50, 6 * HOUR, 30),      // 06:00 to 06:25
        file_at(&views, 7, 17, 27, 6 * HOUR, 30),     // 06:05 to 06:10
        file_at(&views, 0, 0, 10, 6 * HOUR, 1),       // 06:00:00 to 06:00:10
        file_at(&views, 0, -3, 3, 0, 0),              // epochs
        nullptr};
    plt_common_time_x(files.data(), views.data());
    const float expect[][2] = {{100, 200}, {0, 100}, {7, 107}, {0, 10}, {-3, 3}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(views[i].data_box.x_low, expect[i][0]) << i;
        EXPECT_EQ(views[i].data_box.x_high, expect[i][1]) << i;
        std::free(files[i]);
    }
}

// COMPACT3 files of two days and a COMPACT file with --interval at the same
// start: the GPS files go on one clock from the earlier file's midnight and
// share one range, titled with that day's date; the COMPACT file keeps its
// own.
TEST(TimeTicks, GpsFilesShareOneClockWhateverTheirStarts)
{
    const double day0 = 12184.0 * DAY; // 2013-05-16 00:00 GPS
    panel_views views;
    plot_file *a = file_at(&views, 0, 0, 3600, 0, 0), *b = file_at(&views, 0, 0, 600, 0, 0);
    plot_file *c = file_at(&views, 0, 0, 10, 16 * HOUR, 1);
    a->format = io_format::compact3;
    a->gps_start_s = day0 + 16 * HOUR; // 16:00 to 17:00
    b->format = io_format::compact3;
    b->gps_start_s = day0 + DAY + 3600; // the next day, 01:00 to 01:10
    std::vector<plot_file *> files = {a, b, c, nullptr};
    plt_gps_clock(files.data());
    EXPECT_EQ(a->time_start_s, 16 * HOUR);
    EXPECT_EQ(b->time_start_s, DAY + HOUR);
    plt_common_time_x(files.data(), views.data());
    EXPECT_EQ(views[0].data_box.x_low, 0);
    EXPECT_EQ(views[0].data_box.x_high, 9 * HOUR + 600); // to 01:10 of the next day
    EXPECT_EQ(views[1].data_box.x_low, -9 * HOUR);
    EXPECT_EQ(views[1].data_box.x_high, 600);
    EXPECT_EQ(views[2].data_box.x_low, 0); // COMPACT: its own start and interval
    EXPECT_EQ(views[2].data_box.x_high, 10);
    const time_base base = plt_time_base(b);
    const time_ticks ticks =
        time_axis_ticks(views[1].data_box.x_low, views[1].data_box.x_high, base);
    EXPECT_EQ(time_axis_title(ticks, base), "TIME [hh:mm] GPS 2013-05-16");
    std::string last;
    for (const time_tick &t : ticks.ticks)
        if (t.labelled)
            last = t.label;
    EXPECT_EQ(last, "1+01:00");
    EXPECT_EQ(time_axis_title(ticks, plt_time_base(c)), "TIME [hh:mm]");
    for (plot_file *f : {a, b, c})
        std::free(f);
}

// Each coarser step is the next round one: through the steps below a day,
// to one day, then 2, 5, 10, 20, 50 days; and the ticks take it.
TEST(TimeTicks, CoarserStepsClimbTheRoundSteps)
{
    const double want[] = {1,     2,     5,      10,     15,     30,      60,     120,
                           300,   600,   900,    1800,   3600,   7200,    10800,  21600,
                           43200, 86400, 172800, 432000, 864000, 1728000, 4320000};
    double minor = 0, step = 1;
    for (size_t k = 1; k < sizeof want / sizeof want[0]; ++k) {
        step = time_step_after(step, &minor);
        EXPECT_EQ(step, want[k]) << "after " << want[k - 1];
        EXPECT_GT(minor, 0.0);
        EXPECT_EQ(std::fmod(step, minor), 0.0) << step;
    }
    const time_base base{0.0, 0.0, 1.0};
    const time_ticks plain = time_axis_ticks(0, 86400, base);
    const time_ticks coarser = time_axis_ticks(0, 86400, base, 2);
    EXPECT_EQ(plain.major_s, 10800.0);
    EXPECT_EQ(coarser.major_s, 43200.0);
}

} // namespace
