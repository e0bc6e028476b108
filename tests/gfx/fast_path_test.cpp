// The fast trace drawing against the reference one, point by point through the
// primitives: on generated panels and data (noise, clusters of equal points,
// points on and past the edges of the plot area, non-numbers, panels across
// the screen's edges and inverted plot areas) both must leave the same
// framebuffer, bit for bit, the same pen and the same colours.
#include "gfx/traces.h"
#include "gfx/traces_internal.h"
#include "io/trace_summary.h"
#include "platform/call_list.h"
#include "platform/workers.h"
#include "scale/map.h"

#include "picture.h"

#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

namespace
{

// Both drawings of every scene go through one canvas, in one style.
gr_canvas cv = gr_make_canvas(dev_framebuffer_sink());
draw_style style = test_style();

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

class FastTraces : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        dev_set_video_mode(DEV_DEFAULT_MODE);
    }
};

// Plot areas: ordinary panels, an area of one row, inverted areas (the
// layout with too many files), areas across or beyond the screen's edges,
// fractional edges (one whose inner limits are not single-precision numbers,
// so that every point is taken one by one), a tiny area, areas beyond
// 16-bit device coordinates and one taller than 4096 rows (the column
// window's bits then on the heap).
const plot_box AREAS[] = {
    {629, 60, 436, 16},
    {629, 60, 202, 16},
    {629, 60, 16, 16},
    {629, 60, 12, 16},
    {629, 60, 15, 16},
    {700, -50, 520, -30},
    {639, 0, 479, 0},
    {100.3f, 90.7f, 60.5f, 50.5f},
    {5, 10, 5, 10},
    {2, 1, 478, 470},
    {900, 630, 300, 100},
    {300, 100, -2, -40},
    {60.5f, 60.5f, 30, 20},
    {1.5f, -1.5f, 1.5f, -1.5f},
    {70000, 65600, 300, 100},
    {33000, 32500, 200, 100},
    {301.3f, 0.7f, 0.7f, -30.3f},
    {300, 100, 4700, -200},
};
constexpr int N_AREAS = sizeof AREAS / sizeof AREAS[0];
constexpr int N_KINDS = 6;                 // of data in a scene, see make_scene
constexpr int N_PAIRS = N_AREAS * N_KINDS; // every area with every kind

float uni01(std::mt19937 &rng)
{
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
}

// A value moved by a few float steps.
float nudge(std::mt19937 &rng, float v)
{
    std::uniform_int_distribution<int> steps(-3, 3);
    for (int s = steps(rng); s != 0; s += s > 0 ? -1 : 1)
        v = std::nextafter(v, s > 0 ? INF : -INF);
    return v;
}

// Halves where rounding turns: around zero, and just below powers of two,
// where adding or taking 1 is not exact in single precision, so that a
// square's rounded side can land a pixel off.
constexpr float TURNS[] = {-1.5f, -0.5f, 0.5f,  1.5f,   3.5f,   7.5f,
                           15.5f, 31.5f, 63.5f, 127.5f, 255.5f, 511.5f};

// Values near the half pixel where rounding turns, a few float steps apart.
float near_half(std::mt19937 &rng, float lo, float hi)
{
    std::vector<float> turns;
    for (float t : TURNS)
        if (t >= lo - 1 && t <= hi + 1)
            turns.push_back(t);
    if (!turns.empty() && rng() % 3 == 0)
        return nudge(rng, turns[rng() % turns.size()]);
    std::uniform_int_distribution<int> whole(static_cast<int>(std::floor(lo)) - 1,
                                             static_cast<int>(std::ceil(hi)) + 1);
    return nudge(rng, static_cast<float>(whole(rng)) + 0.5f);
}

struct scene {
    plot_box area;
    plot_box data;
    int squares;
    int mono;
    test_panel panel{{}, {}};
};

// Points of one trace in data units. kind 0: a noisy day, many points to a
// column; 1: coarse random points over and past the plot area; 2: positions
// on the pixel grid and on the half pixels (data box equal to the area, so
// data units are pixels); 3: clusters of equal points and runs in one pixel;
// 4: a noisy 1-second day, tens of points to a column jumping by several
// pixels from one to the next, with bursts of stronger noise.
std::vector<std::pair<float, float>> make_points(std::mt19937 &rng, int kind, const plot_box &area,
                                                 const plot_box &data)
{
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    std::vector<std::pair<float, float>> pts;
    const float xw = data.x_high - data.x_low, yw = data.y_high - data.y_low;
    auto odd = [&](std::pair<float, float> &pt) {
        const float r = uni(rng);
        if (r < 0.004f)
            pt.second = NaN;
        else if (r < 0.006f)
            pt.first = NaN;
        else if (r < 0.007f)
            pt.second = r < 0.0065f ? INF : -INF;
    };
    switch (kind) {
    case 0: {
        const int n = 2000 + static_cast<int>(uni(rng) * 8000);
        float y = data.y_low + yw * uni(rng), drift = 0;
        const float noise = yw * (uni(rng) < 0.5f ? 0.002f : 0.02f);
        for (int i = 0; i < n; ++i) {
            drift = 0.99f * drift + gauss(rng) * yw * 0.001f;
            y += drift;
            std::pair<float, float> pt{data.x_low - 0.05f * xw + 1.1f * xw * i / n,
                                       y + gauss(rng) * noise};
            odd(pt);
            pts.push_back(pt);
        }
        break;
    }
    case 1:
        for (int i = 0; i < 300; ++i) {
            std::pair<float, float> pt{data.x_low + xw * (1.4f * uni(rng) - 0.2f),
                                       data.y_low + yw * (1.4f * uni(rng) - 0.2f)};
            odd(pt);
            pts.push_back(pt);
        }
        break;
    case 2: {
        // Data box = plot area: column = x, row = y_low + y_high - y.
        const float flip = area.y_low + area.y_high;
        const float xl = std::min(area.x_low, area.x_high), xh = std::max(area.x_low, area.x_high);
        const float yl = std::min(area.y_low, area.y_high), yh = std::max(area.y_low, area.y_high);
        // Every turn within reach, up to three float steps either side, on
        // each axis in turn; each a lone point four pixels from the others,
        // so that its pixel and square show alone.
        const int w = std::max(1, static_cast<int>(xh - xl) / 4);
        const int h = std::max(1, static_cast<int>(yh - yl) / 4);
        int spot = 0;
        for (float t : TURNS)
            for (int k = -3; k <= 3; ++k, ++spot) {
                float v = t;
                for (int i = 0; i < std::abs(k); ++i)
                    v = std::nextafter(v, k > 0 ? INF : -INF);
                const float row = std::round(yl) + 2 + 4 * (spot % h);
                const float col = std::round(xl) + 2 + 4 * (spot % w);
                if (v >= xl - 1 && v <= xh + 1)
                    pts.insert(pts.end(), {{v, flip - row}, {NaN, 0}});
                if (v >= yl - 1 && v <= yh + 1)
                    pts.insert(pts.end(), {{col, flip - v}, {NaN, 0}});
            }
        float x = near_half(rng, xl, xh), y = near_half(rng, yl, yh);
        for (int i = 0; i < 1500; ++i) {
            const float r = uni(rng);
            if (r < 0.2f)
                x = near_half(rng, xl, xh);
            else if (r < 0.4f)
                y = near_half(rng, yl, yh);
            else if (r < 0.55f)
                (r < 0.475f ? x : y) = nudge(rng, r < 0.475f ? x : y); // mostly the same pixel
            else if (r < 0.65f) {
                // An edge of the area, or half a pixel or a little more past it.
                const float edges[4] = {area.x_low, area.x_high, area.y_low, area.y_high};
                const float offs[5] = {0.0f, 0.5f, -0.5f, 0.6f, -0.6f};
                const int e = static_cast<int>(uni(rng) * 4) & 3;
                const float v = edges[e] + offs[static_cast<int>(uni(rng) * 5) % 5];
                (e < 2 ? x : y) = v;
            } else {
                x += std::round(gauss(rng) * 1.5f);
                y += std::round(gauss(rng) * 1.5f);
            }
            std::pair<float, float> pt{x, flip - y};
            odd(pt);
            pts.push_back(pt);
        }
        break;
    }
    case 4: {
        const int n = 20000 + static_cast<int>(uni(rng) * 20000);
        const float base = data.y_low + yw * (0.2f + 0.6f * uni(rng));
        const float noise = yw * (0.005f + 0.03f * uni(rng));
        int burst = 0;
        for (int i = 0; i < n; ++i) {
            if (burst == 0 && uni(rng) < 0.001f)
                burst = 60;
            const float sd = burst > 0 ? 4 * noise : noise;
            burst -= burst > 0;
            std::pair<float, float> pt{data.x_low - 0.02f * xw + 1.04f * xw * i / n,
                                       base + gauss(rng) * sd};
            odd(pt);
            pts.push_back(pt);
        }
        break;
    }
    default: {
        std::pair<float, float> pt{data.x_low + xw * uni(rng), data.y_low + yw * uni(rng)};
        for (int i = 0; i < 2000; ++i) {
            const float r = uni(rng);
            if (r < 0.05f)
                pt = {data.x_low + xw * uni(rng), data.y_low + yw * uni(rng)};
            else if (r < 0.5f)
                pt.second += yw * 0.001f * gauss(rng); // mostly the same pixel
            else if (r < 0.55f)
                pt.first += xw * 0.004f;
            // otherwise: the very same point again
            std::pair<float, float> q = pt;
            odd(q);
            pts.push_back(q);
        }
        break;
    }
    }
    return pts;
}

void make_scene(scene &s, std::mt19937 &rng, int index)
{
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    s.area = AREAS[index % N_AREAS];
    // Every plot area meets every kind of data, without squares and then with.
    s.squares = (index / N_PAIRS) % 2;
    s.mono = (index / 7) % 3 == 0;
    const int kind_mix = index % N_KINDS; // 5: every kind in one panel
    const bool pixel_data = kind_mix == 2;
    if (pixel_data) {
        s.data = s.area;
    } else {
        const float x0 = uni(rng) < 0.3f ? 0.0f : 86400.0f * uni(rng);
        const float xw = uni(rng) < 0.1f ? 0.0f : 100.0f + 86400.0f * uni(rng);
        const float y0 = -5.0f + 10.0f * uni(rng);
        const float yw = uni(rng) < 0.1f ? 0.0f : 0.01f + 20.0f * uni(rng);
        s.data = {x0 + xw, x0, y0 + yw, y0};
    }
    s.panel = test_panel(s.area, s.data);
    const int n_traces = 1 + static_cast<int>(uni(rng) * 5);
    for (int k = 0; k < n_traces; ++k) {
        const int kind = kind_mix == 5 ? k % 5 : (pixel_data ? 2 : kind_mix);
        s.panel.add(k + 1, uni(rng) < 0.85f, make_points(rng, kind, s.area, s.data));
    }
}

struct drawn {
    picture screen;
    gr_pen_state pen;
    int colour;
    int device_colour;
    picture probe; // the screen after a line from the device's position
};

// Draws on a screen whose pixels, pen and colour are given.
drawn draw(const std::function<void()> &drawing, const std::vector<uint8_t> &under,
           gr_pen_state pen, int colour)
{
    clear_screen();
    const picture blank = screen_now();
    for (size_t i = 0; i < under.size(); ++i)
        if (under[i] != 0) {
            const int x = static_cast<int>(i % blank.w), y = static_cast<int>(i / blank.w);
            dev_set_color(under[i]);
            dev_fill_rect(x, y, x, y);
        }
    gr_set_pen(cv, pen);
    gr_set_color(cv, colour);
    drawing();
    drawn d;
    d.screen = screen_now();
    d.pen = gr_get_pen(cv);
    d.colour = gr_get_color(cv);
    d.device_colour = dev_get_color();
    dev_set_color(13);
    dev_lineto(321, 17);
    d.probe = screen_now();
    return d;
}

std::string describe(const scene &s, int index)
{
    std::ostringstream o;
    o << "scene " << index << ": area {" << s.area.x_high << ", " << s.area.x_low << ", "
      << s.area.y_high << ", " << s.area.y_low << "} data {" << s.data.x_high << ", "
      << s.data.x_low << ", " << s.data.y_high << ", " << s.data.y_low << "} squares " << s.squares
      << " mono " << s.mono << " traces " << s.panel.file.sv_count;
    return o.str();
}

// Both drawings from the same screen, pen and colour; true when the screen
// changed.
bool same_both_ways(const std::function<void()> &reference_drawing,
                    const std::function<void()> &fast_drawing, std::mt19937 &rng, int index)
{
    dev_videoconfig vc{};
    dev_get_videoconfig(&vc);
    // What lies under the drawing: blank, or a scatter of colours so that a
    // pixel painted in error shows on most of them.
    std::vector<uint8_t> under(size_t(vc.numxpixels) * vc.numypixels, 0);
    if (index % 3 == 1)
        for (uint8_t &v : under)
            v = static_cast<uint8_t>(rng() % 16 == 0 ? rng() % 16 : 0);
    const gr_pen_state pen = {static_cast<int32_t>(rng() % 700) - 30,
                              static_cast<int32_t>(rng() % 500) - 10,
                              static_cast<int32_t>(rng() % 2)};
    const int colour = static_cast<int>(rng() % 16);

    const drawn reference = draw(reference_drawing, under, pen, colour);
    const drawn fast = draw(fast_drawing, under, pen, colour);
    EXPECT_TRUE(same_picture(fast.screen, reference.screen));
    EXPECT_EQ(fast.pen.x, reference.pen.x);
    EXPECT_EQ(fast.pen.y, reference.pen.y);
    EXPECT_EQ(fast.pen.repeat, reference.pen.repeat);
    EXPECT_EQ(fast.colour, reference.colour);
    EXPECT_EQ(fast.device_colour, reference.device_colour);
    EXPECT_TRUE(same_picture(fast.probe, reference.probe)) << "the device position differs";
    return reference.screen.px != under;
}

void compare_scenes(int mode, int first, int count, int min_painted,
                    void (*fast)(gr_canvas &, const draw_style &, const plot_file *,
                                 const panel_view &) = plt_traces)
{
    int painted = 0; // scenes whose traces changed the screen
    dev_use_window(0);
    ASSERT_NE(dev_set_video_mode(mode), 0);
    for (int index = first; index < first + count; ++index) {
        std::mt19937 rng(7919u * index + 1);
        scene s;
        make_scene(s, rng, index);
        SCOPED_TRACE(describe(s, index));
        style.squares = (s.squares) != 0;
        style.mono = (s.mono) != 0;
        painted +=
            same_both_ways([&] { plt_traces_reference(cv, style, &s.panel.file, s.panel.view); },
                           [&] { fast(cv, style, &s.panel.file, s.panel.view); }, rng, index);
        if (::testing::Test::HasFailure())
            return;
    }
    // A generator gone blank would test nothing.
    EXPECT_GE(painted, min_painted);
}

TEST_F(FastTraces, SamePictureAndPenAsTheReferenceDrawing)
{
    compare_scenes(18, 0, 2 * N_PAIRS, N_PAIRS);
}

// Traces worked out in parallel on the worker threads, then drawn in order.
TEST_F(FastTraces, ParallelDrawingSameAsTheReferenceDrawing)
{
    workers_start(4);
    compare_scenes(18, 0, 2 * N_PAIRS, N_PAIRS, plt_traces_parallel);
}

// Traces painted in row bands on a screen behind a recording tee: the tee's
// list, made again on a blank screen, gives that screen to the bit (the
// bands hand their calls over to the record after painting).
TEST_F(FastTraces, ParallelTracesThroughATeeAreRecorded)
{
    workers_start(4);
    dev_use_window(0);
    int recorded = 0;
    for (int index = 0; index < 2 * N_PAIRS; ++index) {
        ASSERT_NE(dev_set_video_mode(18), 0);
        std::mt19937 rng(7919u * index + 1);
        scene sc;
        make_scene(sc, rng, index);
        SCOPED_TRACE(describe(sc, index));
        dev_tee tee;
        dev_tee_init(&tee, dev_framebuffer_sink());
        const dev_sink sink = dev_tee_sink(&tee);
        gr_canvas on_tee = gr_make_canvas(&sink);
        style.squares = sc.squares != 0;
        style.mono = sc.mono != 0;
        plt_traces_parallel(on_tee, style, &sc.panel.file, sc.panel.view);
        const std::vector<uint8_t> drawn(dev_pixels(), dev_pixels() + 640 * 480);
        ASSERT_NE(dev_set_video_mode(18), 0);
        dev_replay_calls(*dev_framebuffer_sink(), tee.calls);
        const std::vector<uint8_t> again(dev_pixels(), dev_pixels() + 640 * 480);
        ASSERT_TRUE(drawn == again);
        recorded += tee.calls.size > 0 && drawn != std::vector<uint8_t>(640 * 480, 0);
    }
    EXPECT_GE(recorded, N_PAIRS);
}

// A small screen: many of the panels run off its right and bottom edges.
TEST_F(FastTraces, SamePictureOnASmallScreen)
{
    compare_scenes(19, 1000, 80, 20);
}

// ------------------------------------------------ drawing from the summaries

// Long traces (8 days of 1-second points, past the 2^24 epochs of a float
// where x stops growing) through the summaries: the whole file and zoom
// windows down to a few points a column, the same picture and pen as the
// reference drawing.
struct long_trace {
    const char *what;
    std::vector<std::pair<float, float>> points;
};

std::vector<long_trace> long_traces(std::mt19937 &rng)
{
    constexpr int N = 8 * 86400;
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    std::vector<long_trace> out;
    auto add = [&](const char *what, auto value) {
        long_trace t{what, {}};
        t.points.reserve(N);
        for (int i = 0; i < N; ++i)
            t.points.push_back({static_cast<float>(i), value(i)});
        out.push_back(std::move(t));
    };
    // Smooth curves: neighbours within a fraction of a pixel.
    add("smooth", [](int i) { return 2.0f * std::sin(i * 2e-5f) + 0.3f * std::sin(i * 3e-4f); });
    // Noise of several pixels from one point to the next, with bursts of
    // four times that and the odd value off the panel.
    int burst = 0;
    add("noisy", [&](int i) {
        if (burst == 0 && uni(rng) < 0.0003f)
            burst = 60;
        const float sd = burst > 0 ? 0.4f : 0.1f;
        burst -= burst > 0;
        return (uni(rng) < 0.0005f ? 9.0f : 0.0f) + std::sin(i * 1e-5f) + sd * gauss(rng);
    });
    // Values on a grid of 0.01 (whole millimetres), many of them equal.
    add("stepped", [&](int i) {
        return std::round(100.0f * (std::sin(i * 4e-5f) + 0.05f * gauss(rng))) / 100.0f;
    });
    // A non-number now and then, and runs of the same value.
    add("holes", [&](int i) {
        if (uni(rng) < 0.001f)
            return NaN;
        return (i / 500) % 7 == 0 ? 1.0f : std::cos(i * 1e-4f) + 0.02f * gauss(rng);
    });
    // Epochs counted in single precision past 2^24, where adding one no
    // longer moves them: every later point lands on the right edge.
    long_trace late{"past 2^24", {}};
    float epoch = 16777216.0f - 400000.0f;
    for (int i = 0; i < N; ++i, epoch += 1.0f)
        late.points.push_back({epoch, std::sin(i * 1e-4f) + 0.1f * gauss(rng)});
    out.push_back(std::move(late));
    return out;
}

TEST_F(FastTraces, SummariesGiveTheReferencePictureAtEveryZoom)
{
    dev_use_window(0);
    ASSERT_NE(dev_set_video_mode(18), 0);
    std::mt19937 rng(4242);
    const std::vector<long_trace> traces = long_traces(rng);
    const plot_box areas[] = {
        {629, 60, 436, 16}, {300, 100, 120, 60}, {100.3f, 90.7f, 60.5f, 50.5f}};
    int painted = 0;
    for (const long_trace &t : traces) {
        const float x0 = t.points.front().first, x1 = t.points.back().first;
        for (int squares = 0; squares < 2; ++squares)
            for (int zoom = 0; zoom <= 12; zoom += 2) {
                // A window of 1 / 2^zoom of the trace, somewhere along it.
                const float width = (x1 - x0) / static_cast<float>(1 << zoom);
                const float from = x0 + (x1 - x0 - width) * uni01(rng);
                const plot_box area = areas[(zoom / 2 + squares) % 3];
                test_panel panel(area, {from + width, from, 3.0f, -3.0f});
                panel.add(1, true, t.points);
                panel.add(2, true, traces[1].points); // a noisy trace beside each
                std::deque<trace_summary> store;
                plot_file *list[] = {&panel.file, nullptr};
                io_summarise_list(list, &store, 1);
                ASSERT_NE(panel.file.traces[0].summary, nullptr);
                SCOPED_TRACE(std::string(t.what) + " squares " + std::to_string(squares) +
                             " zoom 1/" + std::to_string(1 << zoom));
                style.squares = squares != 0;
                style.mono = false;
                painted += same_both_ways(
                    [&] { plt_traces_reference(cv, style, &panel.file, panel.view); },
                    [&] { plt_traces(cv, style, &panel.file, panel.view); }, rng, zoom);
                if (::testing::Test::HasFailure())
                    return;
            }
    }
    EXPECT_GE(painted, 60);
}

// Values whose positions lie a hair below rows 127.5 and 255.5, where a
// square reaches a row further down than the 3x3 block, among noise of a
// few pixels around them, and single such values far off the noise.
TEST_F(FastTraces, SummariesKeepTheSquaresBelowPowersOfTwo)
{
    dev_use_window(0);
    ASSERT_NE(dev_set_video_mode(18), 0);
    std::mt19937 rng(5);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    constexpr int N = 2 * 86400;
    // Weak noise (dense blocks, their band around the odd row) and strong
    // noise (blocks whose points are taken one by one).
    for (const float strength : {1.0f, 12.0f})
        for (int zoom = 0; zoom <= 8; zoom += 4) {
            const float width = static_cast<float>(N) / static_cast<float>(1 << zoom);
            test_panel panel({629, 60, 436, 16}, {width, 0, 3.0f, -3.0f});
            const plot_map m = plt_map_of(panel.view);
            // Values whose positions lie so close below row - 0.5 that a square's
            // lower side, a pixel below, rounds to the row after the next.
            auto hairs_below = [&](double row) {
                std::vector<float> found;
                float v = static_cast<float>((row - 0.5 - m.f) / m.e);
                for (int k = 0; k < 2000; ++k)
                    v = std::nextafter(v, -INF);
                for (int k = 0; k < 4000; ++k, v = std::nextafter(v, INF)) {
                    const float sy = static_cast<float>(double(m.e) * v + double(m.f));
                    const auto pixel = [](float f) { return static_cast<int>(double(f) + 0.5); };
                    if (pixel(sy + 1.0f) != pixel(sy) + 1)
                        found.push_back(v);
                }
                return found;
            };
            for (double row : {128.0, 256.0}) {
                const std::vector<float> hairs = hairs_below(row);
                const std::vector<float> far_hairs = hairs_below(384.0 - row);
                ASSERT_FALSE(hairs.empty());
                ASSERT_FALSE(far_hairs.empty());
                const float centre = static_cast<float>((row - 0.5 - m.f) / m.e);
                std::vector<std::pair<float, float>> pts;
                for (int i = 0; i < N; ++i) {
                    const float noise = strength * ((i / 3000) % 2 == 0 ? 0.02f : 0.05f);
                    float v = centre + noise * gauss(rng);
                    if (i % 97 == 0)
                        v = hairs[static_cast<size_t>(i) % hairs.size()];
                    else if (i % 5003 == 0)
                        v = far_hairs[static_cast<size_t>(i) % far_hairs.size()]; // alone
                    pts.push_back({static_cast<float>(i), v});
                }
                panel.add(static_cast<int>(row), true, pts);
            }
            std::deque<trace_summary> store;
            plot_file *list[] = {&panel.file, nullptr};
            io_summarise_list(list, &store, 1);
            style.squares = true;
            SCOPED_TRACE("noise x" + std::to_string(strength) + ", zoom 1/" +
                         std::to_string(1 << zoom));
            same_both_ways([&] { plt_traces_reference(cv, style, &panel.file, panel.view); },
                           [&] { plt_traces(cv, style, &panel.file, panel.view); }, rng, zoom);
        }
}

// The drawing takes its columns from the summaries: with their low ends moved
// down, the picture of the smooth trace shows it.
TEST_F(FastTraces, SummariesAreWhatTheColumnsAreDrawnFrom)
{
    dev_use_window(0);
    ASSERT_NE(dev_set_video_mode(18), 0);
    std::mt19937 rng(99);
    const std::vector<long_trace> traces = long_traces(rng);
    for (int squares = 0; squares < 2; ++squares) {
        test_panel panel({629, 60, 436, 16}, {8 * 86400, 0, 3.0f, -3.0f});
        panel.add(1, true, traces[0].points);
        std::deque<trace_summary> store;
        plot_file *list[] = {&panel.file, nullptr};
        io_summarise_list(list, &store, 1);
        for (auto &level : store[0].levels)
            for (summary_entry &e : level)
                e.y_lo = e.core_lo = e.low[0] = e.y_lo - 0.5f;
        style.squares = squares != 0;
        clear_screen();
        plt_traces_reference(cv, style, &panel.file, panel.view);
        const picture reference = screen_now();
        clear_screen();
        plt_traces(cv, style, &panel.file, panel.view);
        EXPECT_NE(screen_now().px, reference.px) << "squares " << squares;
    }
}

// Squares cut by the plot area's left or right edge: a column's worth of
// noisy points in the first or the last column (the whole view puts the
// first epochs of every trace in the first one) are the 2x3 blocks of the
// column path, the same pixels and pen as the reference drawing, and are
// painted a column at a time rather than line by line.
TEST_F(FastTraces, SquaresCutAtEitherEdgeTakeTheColumnPath)
{
    dev_use_window(0);
    ASSERT_NE(dev_set_video_mode(18), 0);
    struct edge_case {
        const char *what;
        plot_box area;
        float from, to;   // the points' x, as a fraction of a pixel from the area's left edge
        bool column_path; // the squares are full blocks, cut at the edge in its column
    };
    const edge_case cases[] = {
        {"first column, whole-pixel edges", {629, 60, 436, 16}, -0.45f, 0.45f, true},
        {"first column and the one after it", {629, 60, 436, 16}, -0.45f, 1.45f, true},
        {"first column, fractional edges", {300.3f, 90.7f, 200.5f, 50.5f}, -0.15f, 0.75f, true},
        {"last column", {629, 60, 436, 16}, 568.55f, 569.45f, true},
        {"an area one column wide", {60.5f, 60.5f, 300, 20}, -0.45f, 0.45f, true},
        {"an area three columns wide", {63.5f, 60.5f, 300, 20}, -0.3f, 3.2f, false},
        // Edges less than half a pixel past a column's centre: points of the
        // first and last columns outside the area, and squares in the third
        // and the last but two pulled out of shape by the edge.
        {"first column, leaving the area", {300.7f, 90.3f, 200.5f, 50.5f}, 0.6f, -0.6f, false},
        {"third column, into its left part", {300.7f, 90.3f, 200.5f, 50.5f}, 1.7f, 1.2f, false},
        {"last but two, into its right part",
         {300.7f, 90.3f, 200.5f, 50.5f},
         208.8f,
         209.15f,
         false},
        {"last column, leaving the area", {300.7f, 90.3f, 200.5f, 50.5f}, 210.3f, 211.1f, false},
    };
    std::mt19937 rng(515);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    for (const bool summarised : {false, true})
        for (const edge_case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (summarised ? ", from summaries" : ""));
            // Data x in pixels from the left edge, y from -3 to 3 over the area.
            const float width = c.area.x_high - c.area.x_low;
            test_panel panel(c.area, {width, 0.0f, 3.0f, -3.0f});
            constexpr int N = 4000;
            std::vector<std::pair<float, float>> pts;
            for (int i = 0; i < N; ++i)
                pts.push_back({c.from + (c.to - c.from) * static_cast<float>(i) / N,
                               std::sin(i * 0.003f) + 0.05f * gauss(rng)});
            panel.add(1, true, pts);
            std::deque<trace_summary> store;
            plot_file *list[] = {&panel.file, nullptr};
            if (summarised)
                io_summarise_list(list, &store, 1);
            style.squares = true;
            style.mono = false;
            EXPECT_TRUE(
                same_both_ways([&] { plt_traces_reference(cv, style, &panel.file, panel.view); },
                               [&] { plt_traces(cv, style, &panel.file, panel.view); }, rng, 0));
            if (!c.column_path)
                continue;
            // Line by line each square would be nine lines; on the column path
            // the points cost a few rectangles a column.
            dev_call_list calls;
            const dev_sink recorder = dev_call_recorder(&calls);
            gr_pen_state pen{0, 0, 0};
            bool drew = false;
            trace_draw_fast(recorder, panel.file.traces[0], 0, N, plt_map_of(panel.view),
                            trace_area_of(panel.view), true, pen, drew);
            EXPECT_TRUE(drew);
            EXPECT_LT(calls.size, static_cast<size_t>(N / 8));
        }
}

} // namespace
