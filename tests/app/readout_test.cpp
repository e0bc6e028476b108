// The readout: the nearest shown point under the cursor and its text.
#include "app/readout.h"

#include "scale/axis_units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{

// A plot file of traces from point lists, with its boxes set directly.
struct test_panel {
    plot_file file{};
    panel_view view{};
    std::deque<std::vector<float>> xs, ys;
    std::deque<std::vector<sv_mark>> marks;
    std::vector<sv_trace> traces;

    test_panel(plot_box screen, plot_box data)
    {
        view.screen_box = screen;
        view.data_box = data;
    }
    void add(int sv, bool on, const std::vector<std::pair<float, float>> &points,
             const std::vector<sv_mark> &m = {})
    {
        xs.emplace_back();
        ys.emplace_back();
        for (auto [x, y] : points) {
            xs.back().push_back(x);
            ys.back().push_back(y);
        }
        marks.push_back(m);
        sv_trace t{};
        t.n_points = static_cast<int32_t>(points.size());
        t.sv_number = sv;
        view.on.push_back(on ? 1 : 0);
        t.x = xs.back().data();
        t.y = ys.back().data();
        t.n_marks = static_cast<int32_t>(m.size());
        t.marks = marks.back().data();
        traces.push_back(t);
        file.traces = traces.data();
        file.sv_count = static_cast<int32_t>(traces.size());
    }
};

// Plot area columns 10 to 110 for epochs 0 to 100 (one column an epoch) and
// rows 110 (value 0) up to 10 (value 10), ten rows a metre.
struct readout_panel : test_panel {
    readout_panel() : test_panel({110, 10, 110, 10}, {100, 0, 10, 0})
    {
        plt_time_units(&view.x_axis);
        plt_distance_units(&view.y_axis);
        std::strcpy(view.y_axis.label_format, "%.1f");
        add(5, true, {{20, 5}, {21, 5.5f}, {22, 4}}, {{1, 'S'}, {1, 'x'}, {2, 'L'}});
        add(9, true, {{20, 8}, {60, 20}, {61, 9.9f}}); // epoch 60 is above the plot area
        add(12, false, {{40, 1}});
    }
};

TEST(Readout, NearestShownPointAndItsText)
{
    readout_panel p;
    struct {
        float column, row;
        const char *text;
    } cases[] = {
        {30, 60, "SV05 epoch 20 5 m"},      // on the point
        {31, 56, "SV05 epoch 21 5.5 m Sx"}, // both marks of the point
        {33, 71, "SV05 epoch 22 4 m L"},    //
        {29, 33, "SV09 epoch 20 8 m"},      // the other trace is nearer
        {70, 12, "SV09 epoch 61 9.9 m"},    // not the point outside the area
        {50, 100, "SV05 epoch 22 4 m L"},   // the off trace's point at (50, 100) is not shown
        {110, 10, "SV09 epoch 61 9.9 m"},   // a corner of the area
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << ", " << c.row);
        const readout_point r = app_nearest_point(p.file, p.view, c.column, c.row);
        EXPECT_EQ(app_readout_text(p.file, p.view, r), c.text);
    }
}

// The walk out from the cursor's epoch stops early; it must still find the
// point that a visit of every point finds.
TEST(Readout, WalkFindsWhatEveryPointFinds)
{
    test_panel p({600, 40, 400, 20}, {1000, 0, 5, -5});
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 2.0f);
    for (int sv = 1; sv <= 3; ++sv) {
        std::vector<std::pair<float, float>> points;
        for (int i = 0; i < 1000; i += 1 + static_cast<int>(rng() % 3))
            points.push_back({static_cast<float>(i), noise(rng) * sv});
        p.add(sv, true, points);
    }
    std::uniform_real_distribution<float> col(40, 600), row(20, 400);
    for (int k = 0; k < 300; ++k) {
        const float c = col(rng), r = row(rng);
        double best = INFINITY;
        for (const sv_trace &t : p.traces)
            for (int i = 0; i < t.n_points; ++i) {
                const float sx = static_cast<float>(0.56 * t.x[i] + 40.0);
                const float sy = static_cast<float>(-38.0 * t.y[i] + 210.0);
                if (sy < 19.5f || sy > 400.5f)
                    continue;
                best = std::min(best, std::hypot(double(sx) - c, double(sy) - r));
            }
        const readout_point got = app_nearest_point(p.file, p.view, c, r);
        ASSERT_GE(got.trace, 0);
        const sv_trace &t = p.traces[static_cast<size_t>(got.trace)];
        const float sx = static_cast<float>(0.56 * t.x[got.point] + 40.0);
        const float sy = static_cast<float>(-38.0 * t.y[got.point] + 210.0);
        EXPECT_NEAR(std::hypot(double(sx) - c, double(sy) - r), best, 1e-3) << c << ", " << r;
    }
}

TEST(Readout, TimeOfDayWithATimeAxis)
{
    readout_panel p;
    p.file.first_epoch = 10;
    p.file.time_start_s = 10 * 3600 + 17 * 60; // epoch 10 at 10:17:00
    p.file.time_interval_s = 30;
    EXPECT_EQ(app_readout_text(p.file, p.view, app_nearest_point(p.file, p.view, 31, 56)),
              "SV05 epoch 21 10:22:30 5.5 m Sx");
}

// The identity's name (E05) in place of SVnn, and a COMPACT3 file's GPS time
// in place of an epoch; the value with the data's own digits.
TEST(Readout, NamesTheSvByItsIdentityAndAGpsFileByItsTime)
{
    readout_panel p;
    p.file.traces[0].id = sv_id{'E', 5};
    EXPECT_EQ(app_readout_text(p.file, p.view, app_nearest_point(p.file, p.view, 30, 60)),
              "E05 epoch 20 5 m");
    // A COMPACT3 file: x is seconds since its first record, at 16:01:40.
    p.file.format = io_format::compact3;
    p.file.gps_start_s = 1052755300.0 + 57700.0;
    p.file.first_epoch = 0;
    p.file.time_start_s = 57700.0;
    p.file.time_interval_s = 1.0;
    EXPECT_EQ(app_readout_text(p.file, p.view, app_nearest_point(p.file, p.view, 31, 56)),
              "E05 16:02:01 5.5 m Sx");
}

// The value as the data gives it, in the axis's display unit, whatever
// number of decimals the tick labels have.
TEST(Readout, ValueInTheAxisUnitWithTheDataPrecision)
{
    readout_panel p;
    p.view.y_axis.display_unit = 1; // cm, labels with one decimal
    EXPECT_EQ(app_readout_text(p.file, p.view, app_nearest_point(p.file, p.view, 31, 56)),
              "SV05 epoch 21 550 cm Sx");
    std::strcpy(p.view.y_axis.label_format, "%11.5g");
    EXPECT_EQ(app_readout_text(p.file, p.view, app_nearest_point(p.file, p.view, 30, 60)),
              "SV05 epoch 20 500 cm");
    struct {
        float value;
        double q;
        const char *text;
    } cases[] = {
        {12.3456f, 1.0, "12.3456"},       // more decimals than ticks would give
        {5.0f, 1.0, "5"},                 //
        {-0.0125f, 1.0, "-0.0125"},       //
        {0.0f, 1.0, "0"},                 //
        {1234.5f, 0.001, "1.2345"},       // m in km
        {0.0042f, 1000.0, "4.2"},         // m in mm
        {7.25f, 100.0, "725"},            // m in cm
        {123456789.0f, 1.0, "123456790"}, // a float's digits, then zeros
        {1e-7f, 1.0, "0.0000001"},
        {2.5f, 3.0, "7.5"}, // not a power of ten: seven digits
    };
    for (const auto &c : cases)
        EXPECT_EQ(app_value_text(c.value, c.q), c.text) << c.value << " times " << c.q;
}

// The SV by the name the titles give it (its label when read with labels),
// and with more than one panel the file it was read from.
TEST(Readout, NamesTheSvByItsLabelAndThePanelByItsFile)
{
    readout_panel p;
    std::strcpy(p.file.file_name, "day\x1b.cmp");
    std::strcpy(p.traces[0].label, "G05");
    EXPECT_EQ(app_readout_text(p.file, p.view, app_nearest_point(p.file, p.view, 30, 60)),
              "G05 epoch 20 5 m");
    EXPECT_EQ(app_readout_text(p.file, p.view, app_nearest_point(p.file, p.view, 29, 33), true),
              "day\\x1B.cmp: SV09 epoch 20 8 m");
}

TEST(Readout, ControlBytesOfMarksAreEscaped)
{
    readout_panel p;
    p.add(20, true, {{90, 2}}, {{0, '\x1b'}, {0, '\n'}, {0, 'k'}});
    EXPECT_EQ(app_readout_text(p.file, p.view, app_nearest_point(p.file, p.view, 100, 90)),
              "SV20 epoch 90 2 m \\x1B\\x0Ak");
}

TEST(Readout, NothingShownGivesNoText)
{
    readout_panel p;
    p.view.on.assign(p.view.on.size(), 0);
    const readout_point r = app_nearest_point(p.file, p.view, 30, 60);
    EXPECT_EQ(r.trace, -1);
    EXPECT_EQ(app_readout_text(p.file, p.view, r), "");
}

TEST(Readout, PanelUnderTheCursor)
{
    readout_panel a, b;
    b.view.screen_box = plot_box{110, 10, 250, 150};
    plot_file *files[] = {&a.file, &b.file, nullptr};
    const panel_views views = {a.view, b.view};
    struct {
        float column, row;
        int panel;
    } cases[] = {{10, 10, 0},  {110, 110, 0}, {60, 130, -1},
                 {60, 200, 1}, {5, 60, -1},   {111, 200, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(app_panel_at(views, c.column, c.row), c.panel) << c.column << ", " << c.row;
    // Epochs under a column, held to the plot area; a column an epoch.
    EXPECT_DOUBLE_EQ(app_epoch_at(files, views, 35, 60), 25.0);
    EXPECT_DOUBLE_EQ(app_epoch_at(files, views, 0, 60), 0.0);
    EXPECT_DOUBLE_EQ(app_epoch_at(files, views, 500, 200), 100.0);
    EXPECT_DOUBLE_EQ(app_plot_width(views, 60), 100.0);
}

} // namespace
