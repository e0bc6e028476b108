// Traces and marks drawn into the framebuffer, checked pixel by pixel against
// pictures made of axis-parallel lines and glyphs.
#include "gfx/traces.h"

#include "picture.h"
#include "platform/workers.h"

#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace
{

// Draws small panels with plt_traces or plt_marks and compares the screen with pictures or single
// pixels worked out by hand. The trace tests use square_panel, where a point (x, y) lands on
// column x + 100 and row 250 - y. Most mark tests use mark_panel, and expect_mark paints the mark
// they expect. Tests that loop over a table clear the screen before each case, so that pixels of
// one case cannot show up in the next.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

using Traces = trace_screen_test;

TEST_F(Traces, PointsAreClippedWithHalfPixelTolerance)
{
    using pts = std::vector<std::pair<float, float>>;
    struct tcase {
        const char *name;
        int squares;
        pts points;
        std::function<void(picture &)> want;
    };
    const tcase cases[] = {
        {"lone inside point between outside ones",
         0,
         {{-5, 100}, {50, 100}, {250, 100}},
         [](picture &p) { p.set(150, 150, 15); }},
        {"lone point with its square",
         1,
         {{-5, 100}, {50, 100}, {250, 100}},
         [](picture &p) {
             for (int y = 149; y <= 151; ++y)
                 p.hline(149, 151, y, 15);
         }},
        {"square at the right edge is cut there",
         1,
         {{200, 100}},
         [](picture &p) {
             for (int y = 149; y <= 151; ++y)
                 p.hline(299, 300, y, 15);
         }},
        {"square at the left edge",
         1,
         {{0, 100}},
         [](picture &p) {
             for (int y = 149; y <= 151; ++y)
                 p.hline(100, 101, y, 15);
         }},
        {"square in the top right corner",
         1,
         {{200, 200}},
         [](picture &p) {
             for (int y = 50; y <= 51; ++y)
                 p.hline(299, 300, y, 15);
         }},
        {"square at the bottom edge",
         1,
         {{50, 0}},
         [](picture &p) {
             for (int y = 249; y <= 250; ++y)
                 p.hline(149, 151, y, 15);
         }},
        {"half a pixel past the right edge is inside",
         0,
         {{200.5f, 100}},
         [](picture &p) { p.set(301, 150, 15); }},
        {"0.6 pixel past the right edge is outside", 0, {{200.6f, 100}}, [](picture &) {}},
        {"the line continues to a point on the tolerance",
         0,
         {{150, 100}, {200.5f, 100}},
         [](picture &p) { p.hline(250, 301, 150, 15); }},
        {"an outside point breaks the polyline",
         0,
         {{150, 100}, {200.6f, 100}, {150, 50}},
         [](picture &p) {
             p.set(250, 150, 15);
             p.set(250, 200, 15);
         }},
        {"a non-number point breaks the polyline",
         0,
         {{10, 10}, {NaN, 10}, {20, 10}, {30, NaN}, {40, 10}},
         [](picture &p) {
             p.set(110, 240, 15);
             p.set(120, 240, 15);
             p.set(140, 240, 15);
         }},
        {"all points outside draw nothing",
         1,
         {{-10, 5}, {300, 5}, {50, 500}, {50, -1}},
         [](picture &) {}},
        {"a polyline",
         0,
         {{10, 100}, {20, 100}, {30, 100}},
         [](picture &p) { p.hline(110, 130, 150, 15); }},
        {"a polyline with squares",
         1,
         {{10, 100}, {20, 100}},
         [](picture &p) {
             for (int y = 149; y <= 151; ++y) {
                 p.hline(109, 111, y, 15);
                 p.hline(119, 121, y, 15);
             }
             p.hline(110, 120, 150, 15);
         }},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        clear_screen();
        style.squares = (c.squares) != 0;
        test_panel panel = square_panel();
        panel.add(1, true, c.points);
        plt_traces(cv, style, &panel.file, panel.view);
        picture want = blank_picture();
        c.want(want);
        EXPECT_TRUE(same_picture(screen_now(), want));
    }
}

TEST_F(Traces, ColourCycleCountsOnlyTracesThatAreOn)
{
    style.squares = false;
    test_panel panel = square_panel();
    panel.add(1, true, {{10, 10}});
    panel.add(2, false, {{20, 10}});
    panel.add(3, true, {{30, 10}});
    for (int k = 0; k < 15; ++k)
        panel.add(4 + k, true, {{40.0f + 5 * k, 10}});
    gr_set_color(cv, 9);
    plt_traces(cv, style, &panel.file, panel.view);

    EXPECT_EQ(dev_get_pixel(110, 240), 15);
    EXPECT_EQ(dev_get_pixel(120, 240), 0);
    EXPECT_EQ(dev_get_pixel(130, 240), 1);
    // Counting from the first trace on: the sixteenth on is white again.
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(dev_get_pixel(140 + 5 * k, 240), k < 13 ? k + 2 : (k == 13 ? 15 : 1))
            << "trace " << 4 + k;
    EXPECT_EQ(gr_get_color(cv), 9);
    EXPECT_EQ(dev_get_color(), 9);
}

TEST_F(Traces, MonoKeepsTheEntryColour)
{
    style.squares = false;
    style.mono = true;
    test_panel panel = square_panel();
    for (int k = 0; k < 3; ++k)
        panel.add(1 + k, true, {{10.0f + 10 * k, 10}}, {{0, 'X'}});
    gr_set_color(cv, 7);
    plt_traces(cv, style, &panel.file, panel.view);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(dev_get_pixel(110 + 10 * k, 240), 7);
    test_list list({&panel});
    clear_screen();
    plt_marks(cv, style, list.list(), list.views);
    const picture got = screen_now();
    for (uint8_t v : got.px)
        ASSERT_TRUE(v == 0 || v == 7) << int(v);
    EXPECT_GT(got.count_set(), 0);
    EXPECT_EQ(gr_get_color(cv), 7);
}

// Plot area columns 100 to 500, rows 16 to 202 (height 186); data x 0 to 400
// and y 0 to 186, so a point (x, y) lands on column x + 100 and row 202 - y.
test_panel mark_panel()
{
    // Both boxes give the high bound before the low one: right, left, bottom, top, then x max, x
    // min, y max, y min.
    return test_panel({500, 100, 202, 16}, {400, 0, 186, 0});
}

// The expected mark: 7x7 square around (cx, sy), stem, box from column
// box_left over 14 columns with bottom row ty, the character 3 columns in.
void expect_mark(picture &p, int cx, int sy, int box_left, int ty, bool at_top, char c, int colour)
{
    p.rect(cx - 3, sy - 3, cx + 3, sy + 3, colour);
    // The stem joins the box to the upper edge of the square. From a box at the top it runs down
    // to that edge; for a box at the bottom it starts there and crosses the square on its way
    // down.
    if (at_top)
        p.vline(cx, ty, sy - 3, colour);
    else
        p.vline(cx, sy - 3, ty - 14, colour);
    p.rect(box_left, ty - 14, box_left + 14, ty, colour);
    const char text[2] = {c, 0};
    picture glyph = blank_picture();
    stamp_text(glyph, box_left + 3, ty - 11, text, colour);
    // Only set glyph pixels are copied, so the empty ones cannot erase box, stem or square pixels
    // already painted.
    for (size_t i = 0; i < glyph.px.size(); ++i)
        if (glyph.px[i])
            p.px[i] = glyph.px[i];
}

TEST_F(Traces, MarkBoxPlacement)
{
    struct tcase {
        const char *name;
        float x, y;
        int cx, sy, box_left, ty;
        bool at_top;
    };
    // Top placement: box rows top+2 to top+16. Bottom placement for a plot
    // height of 186: box bottom row at bottom - 12.
    const tcase cases[] = {
        {"well below the top", 200, 100, 300, 102, 293, 32, true},
        {"23 rows below the top", 200, 163, 300, 39, 293, 32, true},
        {"22 rows below the top", 200, 164, 300, 38, 293, 190, false},
        {"close to the top", 200, 176, 300, 26, 293, 190, false},
        {"below the plot area", 200, -50, 300, 252, 293, 32, true},
        {"near the left edge: box moved in", 2, 100, 102, 102, 100, 32, true},
        {"just fits at the left edge", 7, 100, 107, 102, 100, 32, true},
        {"near the right edge: box moved in", 399, 100, 499, 102, 486, 32, true},
        {"near the right edge, box at the bottom", 398, 180, 498, 22, 486, 190, false},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        clear_screen();
        test_panel panel = mark_panel();
        panel.add(5, true, {{0, 0}, {c.x, c.y}}, {{1, 'A'}});
        test_list list({&panel});
        plt_marks(cv, style, list.list(), list.views);
        const picture got = screen_now();
        picture want = blank_picture();
        expect_mark(want, c.cx, c.sy, c.box_left, c.ty, c.at_top, 'A', 15);
        EXPECT_TRUE(same_picture(got, want));
    }
}

TEST_F(Traces, MarksThatAreNotDrawn)
{
    struct tcase {
        const char *name;
        bool on;
        int show;
        float x;
    };
    const tcase cases[] = {
        {"marks switched off", true, 0, 200},
        {"trace off", false, 1, 200},
        {"left of the data box", true, 1, -1},
        {"right of the data box", true, 1, 400.5f},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        clear_screen();
        style.show_marks = (c.show) != 0;
        test_panel panel = mark_panel();
        panel.add(5, c.on, {{c.x, 100}}, {{0, 'A'}});
        test_list list({&panel});
        plt_marks(cv, style, list.list(), list.views);
        EXPECT_EQ(screen_now().count_set(), 0);
    }
}

TEST_F(Traces, MarksTakeTheirTraceColourInEveryPanel)
{
    test_panel first = mark_panel();
    first.add(1, false, {{50, 100}}, {{0, 'A'}});
    first.add(2, true, {{150, 100}}, {{0, 'B'}});
    first.add(3, true, {{250, 100}}, {{0, 'C'}});
    test_panel second = mark_panel();
    second.view.screen_box = {500, 100, 440, 254};
    second.add(9, true, {{350, 100}}, {{0, 'D'}});
    test_list list({&first, &second});
    gr_set_color(cv, 4);
    plt_marks(cv, style, list.list(), list.views);
    const picture got = screen_now();

    picture want = blank_picture();
    expect_mark(want, 250, 102, 243, 32, true, 'B', 15);
    expect_mark(want, 350, 102, 343, 32, true, 'C', 1);
    // Second panel: top 254, bottom 440, data 0 to 186 over 186 rows.
    expect_mark(want, 450, 340, 443, 270, true, 'D', 15);
    EXPECT_TRUE(same_picture(got, want));
    EXPECT_EQ(gr_get_color(cv), 4);
    EXPECT_EQ(dev_get_color(), 4);
}

// Marks placed on the worker threads are drawn as those placed one by one:
// a panel of many traces, some off, with marks on points inside, left and
// right of the data box, near its top (the box below), at the area's left
// and right edges, on values that are not finite and on missing points, in
// two panels and in mono. The pictures and the colours left are the same to
// the bit, and plt_marks, which takes the threads here, draws the same.
TEST_F(Traces, MarksPlacedInParallelAreTheReference)
{
    workers_start(4);
    auto make = [](test_panel &panel, unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> x(-20, 420), y(-30, 200);
        for (int k = 0; k < 24; ++k) {
            std::vector<std::pair<float, float>> points;
            std::vector<sv_mark> marks;
            for (int i = 0; i < 300; ++i) {
                const int kind = static_cast<int>(rng() % 16);
                float px = x(rng), py = y(rng);
                if (kind == 0)
                    px = NaN;
                else if (kind == 1)
                    py = INFINITY;
                else if (kind == 2)
                    px = 0.2f; // the box moved in at the left edge
                else if (kind == 3)
                    px = 399.8f; // and at the right
                else if (kind == 4)
                    py = 180; // too near the top: the box below
                points.push_back({px, py});
                marks.push_back({i, static_cast<char>('A' + (i + k) % 26)});
            }
            marks.push_back({-1, 'Z'});
            marks.push_back({300, 'Z'}); // past the last point
            panel.add(k + 1, k % 5 != 3, points, marks);
        }
    };
    test_panel first = mark_panel();
    make(first, 1);
    test_panel second = mark_panel();
    second.view.screen_box = {500, 100, 440, 254};
    make(second, 2);
    test_list list({&first, &second});
    for (bool mono : {false, true}) {
        SCOPED_TRACE(mono ? "mono" : "colours");
        style.mono = mono;
        using marks_fn = void (*)(gr_canvas &, const draw_style &, plot_list, const panel_views &);
        auto draw = [&](marks_fn fn) {
            clear_screen();
            gr_set_color(cv, 6);
            fn(cv, style, list.list(), list.views);
            EXPECT_EQ(gr_get_color(cv), 6);
            EXPECT_EQ(dev_get_color(), 6);
            return screen_now();
        };
        const picture want = draw(plt_marks_reference);
        ASSERT_GT(want.count_set(), 10000);
        EXPECT_TRUE(same_picture(draw(plt_marks_parallel), want));
        EXPECT_TRUE(same_picture(draw(plt_marks), want));
    }
}

} // namespace
