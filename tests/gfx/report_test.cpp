// The report figure's parts: the palette's contrast on white and the hue
// apart of neighbours (worked out here again from the sRGB definition), the
// colours by system, tick labels that never read "-0", and a figure whose
// texts and lines stay on the page.
#include "gfx/report.h"

#include "plot_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{

double channel(int v)
{
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// WCAG's contrast ratio of c against white.
double contrast(fig_rgb c)
{
    const double l = 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
    return (1.0 + 0.05) / (l + 0.05);
}

double hue(fig_rgb c)
{
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
    if (d == 0)
        return 0;
    double h = hi == r ? std::fmod((g - b) / d, 6.0) : hi == g ? (b - r) / d + 2 : (r - g) / d + 4;
    h *= 60;
    return h < 0 ? h + 360 : h;
}

double hue_apart(double a, double b)
{
    const double d = std::fabs(a - b);
    return std::min(d, 360 - d);
}

TEST(ReportPalette, ManyColoursReadableOnWhiteAndNeighboursApart)
{
    const std::vector<fig_rgb> &p = report_palette();
    ASSERT_GE(p.size(), 40u);
    std::set<std::tuple<int, int, int>> distinct;
    for (size_t k = 0; k < p.size(); ++k) {
        EXPECT_GE(contrast(p[k]), 3.0) << k;
        EXPECT_NEAR(report_contrast_on_white(p[k]), contrast(p[k]), 0.01) << k;
        distinct.insert({p[k].r, p[k].g, p[k].b});
        if (k > 0) {
            EXPECT_GE(hue_apart(hue(p[k]), hue(p[k - 1])), 60.0) << k;
        }
    }
    EXPECT_EQ(distinct.size(), p.size());
}

TEST(ReportPalette, ByColourSystemOneHueFamilyEach)
{
    const char systems[] = {'G', 'R', 'E', 'C', 'J'};
    std::vector<double> hues;
    for (char s : systems) {
        std::set<std::tuple<int, int, int>> shades;
        const double h = hue(report_system_colour({s, 1}));
        for (int n = 1; n <= 36; ++n) {
            const fig_rgb c = report_system_colour({s, n});
            EXPECT_GE(contrast(c), 3.0) << s << n;
            EXPECT_LE(hue_apart(hue(c), h), 12.0) << s << n;
            shades.insert({c.r, c.g, c.b});
        }
        EXPECT_GE(shades.size(), 20u) << s; // shades by number
        for (double other : hues)
            EXPECT_GE(hue_apart(h, other), 25.0) << s;
        hues.push_back(h);
    }
}

TEST(ReportTicks, LabelsHaveTheStepsDecimalsAndNoNegativeZero)
{
    struct label_case {
        double v, step;
        const char *want;
    };
    const label_case cases[] = {
        {-1e-17, 0.1, "0.0"},   {-0.0, 1, "0"},      {-0.04, 0.5, "0.0"}, {2.5, 2.5, "2.5"},
        {-0.25, 0.25, "-0.25"}, {1000, 500, "1000"}, {0.3, 0.1, "0.3"},   {-2, 1, "-2"},
    };
    for (const label_case &c : cases)
        EXPECT_EQ(report_tick_label(c.v, c.step), c.want) << c.v << " " << c.step;
    EXPECT_EQ(report_base_name("a/b/day.cmp"), "day.cmp");
    EXPECT_EQ(report_base_name("day.cmp"), "day.cmp");
}

// Every text and every point of a line of a figure lies inside its margins,
// the widths of texts measured as the layout measures them.
TEST(ReportFigure, NothingLeavesThePage)
{
    test_plot a("/some/folder/a-rather-long-file-name-of-a-day.cmp");
    for (int i = 0; i < 30; ++i) {
        std::vector<std::pair<float, float>> pts;
        for (int t = 0; t < 400; ++t)
            pts.push_back({float(t), float(std::sin(t * 0.05 + i) * (i + 1) - 0.5)});
        a.add(1 + i, true, pts, {{5, 'S'}, {399, 'E'}});
    }
    a.prepare();
    plot_file *list[2] = {&a.file, nullptr};
    for (float w : {200.0f, 842.0f}) {
        report_style style;
        style.width = w;
        style.height = w * 0.7f;
        style.margin = 20;
        const figure f = report_figure(list, {a.view}, style);
        int texts = 0;
        for (const fig_item &item : f.items) {
            if (item.is_text) {
                const fig_text &t = item.text;
                const float tw = fig_text_width(t.text, t.size);
                const float left = t.anchor == fig_anchor::start    ? t.x
                                   : t.anchor == fig_anchor::middle ? t.x - tw / 2
                                                                    : t.x - tw;
                EXPECT_GE(left, style.margin - 0.01f) << t.text << " at " << w;
                EXPECT_LE(left + tw, w - style.margin + 0.01f) << t.text << " at " << w;
                EXPECT_GE(t.y - t.size, style.margin - 0.01f) << t.text;
                EXPECT_LE(t.y, style.height - style.margin + 0.01f) << t.text;
                EXPECT_NE(t.text, "-0");
                ++texts;
                continue;
            }
            const fig_path &p = item.path;
            for (size_t k = 0; k + 1 < p.xy.size(); k += 2) {
                const float x = p.clipped ? std::clamp(p.xy[k], p.clip[0], p.clip[2]) : p.xy[k];
                const float y =
                    p.clipped ? std::clamp(p.xy[k + 1], p.clip[1], p.clip[3]) : p.xy[k + 1];
                EXPECT_GE(x, style.margin - 0.01f);
                EXPECT_LE(x, w - style.margin + 0.01f);
                EXPECT_GE(y, style.margin - 0.01f);
                EXPECT_LE(y, style.height - style.margin + 0.01f);
            }
        }
        EXPECT_GT(texts, 30) << "title, ticks, axis titles and legend";
    }
}

} // namespace

namespace
{

// The texts of a figure that read exactly so, top to bottom.
std::vector<const fig_text *> texts_reading(const figure &f, const std::string &text)
{
    std::vector<const fig_text *> out;
    for (const fig_item &item : f.items)
        if (item.is_text && item.text.text == text)
            out.push_back(&item.text);
    std::sort(out.begin(), out.end(), [](auto *a, auto *b) { return a->y < b->y; });
    return out;
}

// Panels whose x axes read alike share one title under the last panel; a
// panel in epochs above one in time of day names its own axis under itself,
// above the next panel's name, and the time panel keeps its title.
TEST(ReportFigure, EachPanelsAxisIsNamedWhereTheAxesDiffer)
{
    const std::vector<std::pair<float, float>> pts = {{0, 1}, {50, 2}, {100, 3}};
    struct tcase {
        const char *name;
        bool second_in_time;
        int epoch_titles, time_titles;
    };
    const tcase cases[] = {{"both in epochs", false, 1, 0}, {"epochs, then time", true, 1, 1}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        test_plot a("a.cmp"), b("b.cmp");
        a.add(1, true, pts);
        b.add(1, true, pts);
        a.prepare();
        b.prepare();
        if (c.second_in_time) {
            b.file.first_epoch = 0.0f;
            b.file.time_start_s = 6 * 3600.0;
            b.file.time_interval_s = 30.0;
        }
        plot_file *list[3] = {&a.file, &b.file, nullptr};
        report_style style;
        style.width = 842;
        style.height = 595;
        style.margin = 30;
        const figure f = report_figure(list, {a.view, b.view}, style);
        const auto epochs = texts_reading(f, "Epoch");
        const auto times = texts_reading(f, "Time (hh:mm)");
        const auto second_name = texts_reading(f, "b.cmp");
        ASSERT_EQ(epochs.size(), size_t(c.epoch_titles));
        ASSERT_EQ(times.size(), size_t(c.time_titles));
        ASSERT_EQ(second_name.size(), 1u);
        if (c.second_in_time) {
            EXPECT_LT(epochs[0]->y, second_name[0]->y);
            EXPECT_GT(times[0]->y, second_name[0]->y);
        } else {
            EXPECT_GT(epochs[0]->y, second_name[0]->y);
        }
    }
}

} // namespace

namespace
{

// Placed against elevation, a file that keeps a GPS time still has its x in
// degrees: the axis is named and ticked so, never as seconds of the day.
TEST(ReportFigure, AgainstElevationTheAxisIsInDegrees)
{
    test_plot a("a.m12");
    a.add(1, true, {{0, 1}, {45, 2}, {90, 3}});
    a.prepare();
    a.file.first_epoch = 0.0f;
    a.file.time_start_s = 6 * 3600.0;
    a.file.time_interval_s = 30.0;
    a.view.x_axis.kind = axis_kind::degrees;
    plot_file *list[2] = {&a.file, nullptr};
    report_style style;
    style.width = 842;
    style.height = 595;
    style.margin = 30;
    const figure f = report_figure(list, {a.view}, style);
    EXPECT_EQ(texts_reading(f, "Elevation (deg)").size(), 1u);
    for (const char *label : {"0", "10", "50", "90"})
        EXPECT_EQ(texts_reading(f, label).size(), 1u) << label;
    for (const fig_item &item : f.items) {
        if (item.is_text) {
            EXPECT_EQ(item.text.text.find(':'), std::string::npos) << item.text.text;
        }
    }
}

// The legend's swatch shows a trace as it is drawn: a line along a time axis,
// a small filled square against elevation, where the traces are points.
TEST(ReportFigure, LegendSwatchIsASquareForTracesDrawnAsPoints)
{
    for (const bool elevation : {false, true}) {
        SCOPED_TRACE(elevation ? "elevation" : "epochs");
        test_plot a("a.m12");
        a.add(1, true, {{0, 1}, {45, 2}, {90, 3}});
        a.prepare();
        if (elevation)
            a.view.x_axis.kind = axis_kind::degrees;
        plot_file *list[2] = {&a.file, nullptr};
        report_style style;
        style.width = 842;
        style.height = 595;
        style.margin = 30;
        const figure f = report_figure(list, {a.view}, style);
        const fig_path *swatch = nullptr;
        for (size_t k = 1; k < f.items.size(); ++k)
            if (f.items[k].is_text && f.items[k].text.text == "SV01" && !f.items[k - 1].is_text)
                swatch = &f.items[k - 1].path;
        ASSERT_NE(swatch, nullptr);
        EXPECT_EQ(swatch->fill, elevation);
        EXPECT_EQ(swatch->closed, elevation);
        EXPECT_EQ(swatch->xy.size(), elevation ? 8u : 4u);
    }
}

} // namespace
