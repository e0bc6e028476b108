#include "scale/ticks.h"

#include "scale_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

// k ticks of a single-precision step, formed in double and stored.
float ticks_of(int k, float step)
{
    return static_cast<float>(k * static_cast<double>(step));
}

struct tick_case {
    const char *name;
    int axis; // 1 time, 2 distance
    float low, high;
    const char *unit;
    float minor_step, major_step;
    float minor_start, minor_end;
    float major_start, major_end;
    const char *format;
    const char *first_label, *last_label; // of the major ticks
};

const tick_case tick_cases[] = {
    {"time 0..2880", 1, 0.0f, 2880.0f, "epochs", 100.0f, 500.0f, 0.0f, 2800.0f, 0.0f, 2500.0f,
     "%.1f", "0.0", "2500.0"},
    {"time 1..2880", 1, 1.0f, 2880.0f, "epochs", 100.0f, 500.0f, 100.0f, 2800.0f, 500.0f, 2500.0f,
     "%.1f", "500.0", "2500.0"},
    {"time 100..200", 1, 100.0f, 200.0f, "epochs", 5.0f, 10.0f, 105.0f, 200.0f, 110.0f, 200.0f,
     "%.1f", "110.0", "200.0"},
    {"distance -0.05..0.05 m", 2, -0.05f, 0.05f, "cm", 0.5f, 1.0f, -5.0f, 5.0f, -5.0f, 5.0f, "%.1f",
     "-5.0", "5.0"},
    {"distance -12.3..7.7 m", 2, -12.3f, 7.7f, "m", 1.0f, 2.0f, -12.0f, 7.0f, -12.0f, 6.0f, "%.1f",
     "-12.0", "6.0"},
    // 0.13 m is 13 cm once stored (12.9999998 before): the low end is a whole
    // multiple and gets no tick.
    {"distance 0.13..0.3 m", 2, 0.13f, 0.3f, "cm", 1.0f, 2.0f, 14.0f, 30.0f, 14.0f, 30.0f, "%.1f",
     "14.0", "30.0"},
    // -3 / 0.2f lies just above -15: the first major tick is 14 steps down.
    {"distance -3..-1 m", 2, -3.0f, -1.0f, "m", 0.1f, 0.2f, ticks_of(-29, 0.1f), -1.0f,
     ticks_of(-14, 0.2f), -1.0f, "%.1f", "-2.8", "-1.0"},
    // 1 / 0.2f lies just below 5: the last major tick is 0.8 km, not 1.0.
    {"distance 0..1000 m", 2, 0.0f, 1000.0f, "km", 0.1f, 0.2f, 0.0f, ticks_of(9, 0.1f), 0.0f,
     ticks_of(4, 0.2f), "%.1f", "0.0", "0.8"},
};

TEST(AxisTicks, WorkedExamples)
{
    for (const tick_case &c : tick_cases) {
        SCOPED_TRACE(c.name);
        test_file t;
        t.set_box(c.axis == 1 ? c.low : 0.0f, c.axis == 1 ? c.high : 1.0f,
                  c.axis == 1 ? 0.0f : c.low, c.axis == 1 ? 1.0f : c.high);
        plt_axis_ticks(&t.view, static_cast<tick_axis>(c.axis));
        const axis_units &a = c.axis == 1 ? t.view.x_axis : t.view.y_axis;
        EXPECT_STREQ(a.units[a.display_unit].name, c.unit);
        EXPECT_EQ(a.minor_step, c.minor_step);
        EXPECT_EQ(a.major_step, c.major_step);
        EXPECT_EQ(a.minor_start, c.minor_start);
        EXPECT_EQ(a.minor_end, c.minor_end);
        EXPECT_EQ(a.major_start, c.major_start);
        EXPECT_EQ(a.major_end, c.major_end);
        EXPECT_STREQ(a.label_format, c.format);
        EXPECT_EQ(tick_label(a, a.major_start), c.first_label);
        EXPECT_EQ(tick_label(a, a.major_end), c.last_label);
    }
}

TEST(AxisTicks, MinusThreeToMinusOneStartsAtMinusTwoPointNine)
{
    test_file t;
    t.set_box(0.0f, 1.0f, -3.0f, -1.0f);
    plt_axis_ticks(&t.view, TICKS_Y);
    EXPECT_EQ(tick_label(t.view.y_axis, t.view.y_axis.minor_start), "-2.9");
    EXPECT_EQ(tick_label(t.view.y_axis, t.view.y_axis.minor_end), "-1.0");
}

TEST(AxisTicks, SelectedAxisOnlyIsWritten)
{
    test_file t;
    t.set_box(0.0f, 2880.0f, -0.05f, 0.05f);
    const axis_units x_before = t.view.x_axis;
    plt_axis_ticks(&t.view, TICKS_Y);
    EXPECT_EQ(std::memcmp(&x_before, &t.view.x_axis, sizeof x_before), 0);
    EXPECT_STREQ(t.view.y_axis.title, "DISTANCE");
    EXPECT_EQ(t.view.y_axis.base_unit, 2);
    EXPECT_EQ(t.view.y_axis.display_unit, 1);
    // Any axis number other than 1 means the distance axis.
    test_file u;
    u.set_box(0.0f, 2880.0f, -0.05f, 0.05f);
    plt_axis_ticks(&u.view, static_cast<tick_axis>(7));
    EXPECT_EQ(std::memcmp(&u.view.y_axis, &t.view.y_axis, sizeof u.view.y_axis), 0);
}

// The unit is the last one of the unbroken run, from the smallest, in which
// the range measures at least 1.
TEST(TickStep, UnitChoice)
{
    axis_units d{};
    plt_distance_units(&d);
    const struct {
        float range;
        const char *unit;
    } cases[] = {{1000.0f, "km"}, {999.9f, "m"},  {1.0f, "m"},     {0.5f, "cm"},
                 {0.01f, "cm"},   {0.005f, "mm"}, {0.0005f, "mm"}, {5e6f, "km"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.range);
        const tick_steps s = plt_tick_step(0.0f, c.range, 2, -1, d.units, 0, 0);
        EXPECT_STREQ(d.units[s.unit].name, c.unit);
    }
}

TEST(TickStep, RequestedUnitAndConversion)
{
    axis_units d{};
    plt_distance_units(&d);
    const tick_steps s = plt_tick_step(-0.05f, 0.05f, 2, 0, d.units, 0, 0);
    EXPECT_EQ(s.unit, 0);
    EXPECT_EQ(s.low, -50.0f);
    EXPECT_EQ(s.high, 50.0f);
    EXPECT_EQ(s.minor_step, 5.0f);
    EXPECT_EQ(s.major_step, 10.0f);
}

TEST(TickStep, SnappingMovesEndsOutward)
{
    axis_units t{};
    plt_time_units(&t);
    // Range 3.4: minor step 0.1f; ends off the grid move out, ends on it stay.
    tick_steps s = plt_tick_step(-1.25f, 2.15f, 0, -1, t.units, 1, 1);
    EXPECT_EQ(s.minor_step, 0.1f);
    EXPECT_EQ(s.low, ticks_of(-13, 0.1f));
    EXPECT_EQ(s.high, ticks_of(22, 0.1f));
    s = plt_tick_step(0.25f, 3.45f, 0, -1, t.units, 1, 1);
    EXPECT_EQ(s.low, ticks_of(2, 0.1f)); // positive low goes down to the multiple
    EXPECT_EQ(s.high, ticks_of(35, 0.1f));
    s = plt_tick_step(-3.5f, -0.5f, 0, -1, t.units, 1, 1);
    EXPECT_EQ(s.minor_step, 0.1f);
    EXPECT_EQ(s.low, ticks_of(-35, 0.1f)); // -3.5 / 0.1f lies just above -35
    s = plt_tick_step(0.0f, 4.0f, 0, -1, t.units, 1, 1);
    EXPECT_EQ(s.low, 0.0f);
    EXPECT_EQ(s.high, 4.0f);
    s = plt_tick_step(0.25f, 3.45f, 0, -1, t.units, 0, 0);
    EXPECT_EQ(s.low, 0.25f);
    EXPECT_EQ(s.high, 3.45f);
}

// The scale after k decades: 1 times 0.1f (k < 0) or 10 (k > 0), stored
// after every step, so two steps down give 0.1f * 0.1f stored, not 0.01f.
float decades(int k)
{
    float scale = 1.0f;
    for (; k < 0; ++k)
        scale = static_cast<float>(scale * static_cast<double>(0.1f));
    for (; k > 0; --k)
        scale = static_cast<float>(scale * 10.0);
    return scale;
}

// Major steps as the step table builds them, from ranges that give them.
TEST(TickFormat, FromBuiltSteps)
{
    axis_units t{};
    plt_time_units(&t);
    const struct {
        float range;
        float table_minor, table_major;
        int decades;
        const char *format;
    } cases[] = {
        {2880.0f, 0.1f, 0.5f, 3, "%.1f"},     {100.0f, 0.5f, 1.0f, 1, "%.1f"},
        {6.0f, 0.2f, 1.0f, 0, "%.1f"},        {3.0f, 0.1f, 0.5f, 0, "%.1f"},
        {1.5f, 0.1f, 0.2f, 0, "%.1f"},        {0.6f, 0.2f, 1.0f, -1, "%.1f"},
        {0.3f, 0.1f, 0.5f, -1, "%.2f"},       {0.15f, 0.1f, 0.2f, -1, "%11.5g"},
        {0.06f, 0.2f, 1.0f, -2, "%.2f"},      {0.03f, 0.1f, 0.5f, -2, "%11.5g"},
        {0.015f, 0.1f, 0.2f, -2, "%11.5g"},   {0.006f, 0.2f, 1.0f, -3, "%.3f"},
        {0.003f, 0.1f, 0.5f, -3, "%11.5g"},   {0.0015f, 0.1f, 0.2f, -3, "%11.5g"},
        {0.0006f, 0.2f, 1.0f, -4, "%.4f"},    {0.0003f, 0.1f, 0.5f, -4, "%11.5g"},
        {0.00006f, 0.2f, 1.0f, -5, "%11.5g"}, {9e-10f, 0.5f, 1.0f, -10, "%11.5g"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.range);
        const tick_steps s = plt_tick_step(0.0f, c.range, 0, -1, t.units, 0, 0);
        const double scale = decades(c.decades);
        EXPECT_EQ(s.minor_step, static_cast<float>(c.table_minor * scale));
        EXPECT_EQ(s.major_step, static_cast<float>(c.table_major * scale));
        char format[10];
        std::memset(format, 'x', sizeof format);
        plt_tick_format(s.major_step, format);
        EXPECT_STREQ(format, c.format);
    }
}

TEST(TickFormat, StepValues)
{
    const struct {
        float step;
        const char *format;
    } cases[] = {
        {0.2f, "%.1f"},        {0.5f, "%.1f"},        {1.0f, "%.1f"},          {10.0f, "%.1f"},
        {500.0f, "%.1f"},      {decades(-1), "%.1f"}, {decades(-2), "%.2f"},   {0.01f, "%11.5g"},
        {decades(-3), "%.3f"}, {decades(-4), "%.4f"}, {decades(-5), "%11.5g"}, {0.0f, "%11.5g"},
        {5e-8f, "%11.5g"},     {-1.0f, "%11.5g"},     {NAN, "%11.5g"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step);
        char format[10];
        plt_tick_format(c.step, format);
        EXPECT_STREQ(format, c.format);
    }
}

TEST(CommonY, OneFileKeepsItsRange)
{
    test_file t;
    t.set_box(0.0f, 100.0f, -3.0f, -1.0f);
    plt_axis_ticks(&t.view, TICKS_Y);
    const axis_units before = t.view.y_axis;
    panel_views views = {t.view};
    plt_common_y(&views);
    t.view = views[0];
    EXPECT_EQ(t.view.data_box.y_low, -3.0f);
    EXPECT_EQ(t.view.data_box.y_high, -1.0f);
    EXPECT_EQ(std::memcmp(&before, &t.view.y_axis, sizeof before), 0);
}

TEST(CommonY, WidestRangeFromDifferentFiles)
{
    test_file a, b, c;
    a.set_box(0.0f, 10.0f, -1.0f, 2.0f);
    b.set_box(5.0f, 50.0f, -12.3f, 0.5f); // lowest low
    c.set_box(1.0f, 2.0f, 0.0f, 7.7f);    // highest high
    panel_views views = {a.view, b.view, c.view};
    plt_common_y(&views);
    a.view = views[0];
    b.view = views[1];
    c.view = views[2];

    test_file expect;
    expect.set_box(0.0f, 1.0f, -12.3f, 7.7f);
    plt_axis_ticks(&expect.view, TICKS_Y);
    for (const test_file *f : {&a, &b, &c}) {
        EXPECT_EQ(f->view.data_box.y_low, -12.3f);
        EXPECT_EQ(f->view.data_box.y_high, 7.7f);
        EXPECT_EQ(std::memcmp(&f->view.y_axis, &expect.view.y_axis, sizeof expect.view.y_axis), 0);
        // The time axis is not touched.
        EXPECT_EQ(f->view.x_axis.major_step, 0.0f);
    }
    EXPECT_EQ(a.view.data_box.x_high, 10.0f);
    EXPECT_EQ(b.view.data_box.x_low, 5.0f);

    // No panel: nothing to join and nothing touched (for the sanitizers,
    // which catch a read past the end).
    panel_views empty;
    plt_common_y(&empty);
    EXPECT_TRUE(empty.empty());
}

// Data boxes that the autoscale never produces still give defined, finite
// ticks: empty, reversed, undefined, unbounded and overflowing ranges.
TEST(AxisTicks, HostileRangesStayFinite)
{
    const float inf = INFINITY;
    const struct {
        float low, high;
    } cases[] = {
        {5.0f, 5.0f},     {1e30f, -1e30f},       {NAN, NAN},      {0.0f, NAN},
        {0.0f, inf},      {-inf, inf},           {-3e38f, 3e38f}, {-3.4e38f, 3.4e38f},
        {1e-45f, 2e-45f}, {3e9f, 3e9f + 512.0f}, {-1e38f, 1e38f}, {0.0f, 7e-45f},
        {0.0f, 3e-39f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " .. " << c.high);
        test_file t;
        t.set_box(c.low, c.high, c.low, c.high);
        plt_axis_ticks(&t.view, TICKS_X);
        plt_axis_ticks(&t.view, TICKS_Y);
        for (const axis_units *a : {&t.view.x_axis, &t.view.y_axis}) {
            EXPECT_TRUE(std::isfinite(a->minor_step));
            EXPECT_TRUE(std::isfinite(a->major_step));
            EXPECT_TRUE(std::isfinite(a->major_start));
            EXPECT_TRUE(std::isfinite(a->major_end));
            EXPECT_TRUE(std::isfinite(a->minor_start));
            EXPECT_TRUE(std::isfinite(a->minor_end));
            EXPECT_GE(a->display_unit, 0);
            EXPECT_LE(a->display_unit, 3);
            EXPECT_NE(std::strchr(a->label_format, '%'), nullptr);
        }
    }
    // Descriptors whose unit tables were never filled.
    panel_view blank{};
    blank.data_box = plot_box{10.0f, 0.0f, 1.0f, -1.0f};
    plt_axis_ticks(&blank, TICKS_X);
    plt_axis_ticks(&blank, TICKS_Y);
    EXPECT_TRUE(std::isfinite(blank.y_axis.major_step));
    EXPECT_TRUE(std::isfinite(blank.y_axis.major_start));

    // An overflowing range between finite ends is ticked over the whole range.
    test_file t;
    t.set_box(0.0f, 1.0f, -3e38f, 3e38f);
    plt_axis_ticks(&t.view, TICKS_Y);
    EXPECT_EQ(t.view.y_axis.display_unit, 3);
    EXPECT_GT(t.view.y_axis.major_step, 1e34f);
    EXPECT_LT(t.view.y_axis.major_start, 0.0f);
    EXPECT_GT(t.view.y_axis.major_end, 0.0f);
}

} // namespace
