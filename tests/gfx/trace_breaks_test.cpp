// Traces read with gaps: no line joins two segments, a point alone is drawn
// as a point, and the fast and parallel drawings paint what the reference
// drawing paints.
#include "gfx/traces.h"

#include "picture.h"
#include "platform/workers.h"

#include <functional>
#include <random>

namespace
{

using TraceBreaks = trace_screen_test;

using drawing_fn = void (*)(gr_canvas &, const draw_style &, const plot_file *, const panel_view &);

TEST_F(TraceBreaks, SegmentsAreNotJoinedAndAPointAloneIsAPoint)
{
    using pts = std::vector<std::pair<float, float>>;
    struct bcase {
        const char *name;
        int squares;
        pts points;
        // Index of the first point of each segment, 0 included; a segment runs up to the next
        // index or the trace's end.
        std::vector<int32_t> breaks;
        // Paints the expected pixels on a blank picture. On this panel a point (x, y) lands at
        // column 100 + x and row 250 - y, so (10, 100) is at 110, 150.
        std::function<void(picture &)> want;
    };
    const bcase cases[] = {
        {"two segments",
         0,
         {{10, 100}, {50, 100}, {100, 100}, {150, 100}},
         {0, 2},
         [](picture &p) {
             // Points 0 and 1 make one line and points 2 and 3 the other; columns 151 to 199 must
             // stay blank.
             p.hline(110, 150, 150, 15);
             p.hline(200, 250, 150, 15);
         }},
        {"a point alone between two segments",
         0,
         {{10, 100}, {30, 100}, {60, 100}, {90, 100}, {120, 100}},
         {0, 2, 3},
         [](picture &p) {
             p.hline(110, 130, 150, 15);
             // Breaks 2 and 3 enclose only point 2, x 60, so a single pixel at column 160 is all
             // that may show.
             p.set(160, 150, 15);
             p.hline(190, 220, 150, 15);
         }},
        {"a point alone with its square",
         1,
         {{60, 100}},
         {0},
         [](picture &p) {
             // The square is three pixels a side, centred on the point's pixel at 160, 150.
             for (int y = 149; y <= 151; ++y)
                 p.hline(159, 161, y, 15);
         }},
        {"every point alone",
         0,
         {{10, 10}, {20, 20}, {30, 30}},
         {0, 1, 2},
         [](picture &p) {
             p.set(110, 240, 15);
             p.set(120, 230, 15);
             p.set(130, 220, 15);
         }},
        // Without segment starts the trace is one line, as always.
        {"no breaks",
         0,
         {{10, 100}, {50, 100}, {100, 100}},
         {},
         [](picture &p) { p.hline(110, 200, 150, 15); }},
    };
    for (const bcase &c : cases) {
        SCOPED_TRACE(c.name);
        style.squares = c.squares != 0;
        // The trace is given only a pointer to these indices, so the vector is declared outside
        // the loop and outlives every drawing made from it.
        std::vector<int32_t> breaks = c.breaks;
        for (drawing_fn drawing : {plt_traces_reference, plt_traces, plt_traces_parallel}) {
            test_panel panel = square_panel();
            panel.add(1, true, c.points);
            // The case without breaks leaves the trace's fields as the panel set them up, to cover
            // traces read without gaps.
            if (!breaks.empty()) {
                panel.traces[0].breaks = breaks.data();
                panel.traces[0].n_breaks = static_cast<int32_t>(breaks.size());
            }
            clear_screen();
            gr_set_color(cv, 15);
            drawing(cv, style, &panel.file, panel.view);
            picture want = blank_picture();
            c.want(want);
            EXPECT_TRUE(same_picture(screen_now(), want));
        }
    }
}

// Many traces of many points with segments of every length, drawn the fast
// way, the parallel way and the reference way.
TEST_F(TraceBreaks, FastAndParallelDrawingsPaintWhatTheReferencePaints)
{
    workers_start(4);
    // One generator feeds both passes, so the run with squares gets different tracks from the run
    // without.
    std::mt19937 rng(15);
    for (int with_squares : {0, 1}) {
        SCOPED_TRACE(with_squares);
        style.squares = with_squares != 0;
        test_panel panel({600, 40, 440, 20}, {5000, 0, 100, -100});
        std::vector<std::vector<int32_t>> breaks(6);
        for (int k = 0; k < 6; ++k) {
            std::vector<std::pair<float, float>> points;
            float x = 0;
            for (int i = 0; i < 5000; ++i) {
                const bool gap = rng() % 40 == 0;
                // About one point in 40 starts a segment, after a jump of 1 to 60. Two such points
                // in a row leave the first alone. x ends near 8700, well past the box's 5000, so
                // the right edge cuts the traces too.
                x += gap ? 1 + static_cast<float>(rng() % 60) : 1;
                if (gap || i == 0)
                    breaks[static_cast<size_t>(k)].push_back(i);
                points.push_back({x, static_cast<float>(rng() % 200) - 100});
            }
            panel.add(k + 1, true, points);
        }
        // The pointers are set only after all traces are added and all break lists are complete,
        // since a vector that grows can move its contents.
        for (size_t k = 0; k < breaks.size(); ++k) {
            panel.traces[k].breaks = breaks[k].data();
            panel.traces[k].n_breaks = static_cast<int32_t>(breaks[k].size());
        }
        clear_screen();
        plt_traces_reference(cv, style, &panel.file, panel.view);
        const picture reference = screen_now();
        // Without this check, three blank screens would compare as equal and pass.
        EXPECT_GT(reference.count_set(), 1000);
        for (drawing_fn drawing : {plt_traces, plt_traces_parallel}) {
            clear_screen();
            drawing(cv, style, &panel.file, panel.view);
            EXPECT_TRUE(same_picture(screen_now(), reference));
        }
    }
}

} // namespace
