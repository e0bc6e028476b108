// The sky plot's dots: the fast path (only the dots that no later dot at the
// same pixel paints over) against the reference (every dot in turn), on
// generated tracks that come back to their pixels and cross each other, on
// several screen sizes and panels, in colour and mono: the same framebuffer
// bit for bit, and the same pixels again from the calls a tee recorded (what
// the exports replay).
#include "gfx/sky.h"
#include "platform/call_list.h"
#include "scale/transform.h"

#include "picture.h"

#include <cmath>
#include <random>
#include <sstream>

namespace
{

struct sky_case {
    int width, height; // the native screen
    plot_box area;     // the panel's plot area
    int traces;        // tracks, all on
    int points;        // per track
    float step;        // degrees a point moves on: small steps revisit pixels
    bool mono, magnitude;
};

const sky_case CASES[] = {
    {640, 480, {600, 60, 440, 20}, 12, 4000, 0.02f, false, false},
    {640, 480, {600, 60, 440, 20}, 12, 4000, 0.02f, true, false},
    {320, 200, {300, 40, 190, 10}, 30, 3000, 0.2f, false, true},
    {1280, 960, {1240, 80, 920, 30}, 6, 20000, 0.005f, false, false},
    // A panel across the screen's left and top edges: dots off the screen.
    {640, 480, {500, -200, 300, -150}, 8, 5000, 0.05f, false, false},
    // Big steps: few dots share a pixel.
    {800, 600, {760, 60, 580, 20}, 5, 2000, 3.0f, false, false},
};

// Tracks of made-up passes: azimuth and elevation walk on by about step a
// point, the values wander on both sides of 0.
struct sky_scene {
    test_plot plot;
    std::deque<std::vector<float>> east, north;
};

void make_scene(const sky_case &c, std::mt19937 &rng, sky_scene *s)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int k = 0; k < c.traces; ++k) {
        std::vector<std::pair<float, float>> points;
        std::vector<float> east, north;
        float az = 360.0f * unit(rng), el = 90.0f * unit(rng), v = unit(rng) - 0.5f;
        const float turn = unit(rng) - 0.5f;
        for (int i = 0; i < c.points; ++i) {
            az = std::fmod(az + c.step * (1.0f + turn) + 360.0f, 360.0f);
            el = std::clamp(el + c.step * (unit(rng) - 0.5f), 0.0f, 90.0f);
            v = std::clamp(v + 0.05f * (unit(rng) - 0.5f), -1.0f, 1.0f);
            points.emplace_back(static_cast<float>(i), v);
            float e, n;
            plt_sky_project(az, el, &e, &n);
            east.push_back(e);
            north.push_back(n);
        }
        east.push_back(0.0f);
        north.push_back(0.0f);
        s->plot.add(k + 1, true, points);
        s->east.push_back(east);
        s->north.push_back(north);
    }
    s->plot.prepare();
    for (int k = 0; k < c.traces; ++k) {
        s->plot.traces[static_cast<size_t>(k)].sky_east = s->east[static_cast<size_t>(k)].data();
        s->plot.traces[static_cast<size_t>(k)].sky_north = s->north[static_cast<size_t>(k)].data();
    }
    s->plot.file.screen_box = c.area;
    s->plot.file.x_axis.kind = axis_kind::polar;
}

std::string describe(const sky_case &c)
{
    std::ostringstream o;
    o << c.width << "x" << c.height << " area {" << c.area.x_high << ", " << c.area.x_low << ", "
      << c.area.y_high << ", " << c.area.y_low << "} " << c.traces << " tracks of " << c.points
      << " step " << c.step << (c.mono ? " mono" : "") << (c.magnitude ? " magnitude" : "");
    return o.str();
}

class SkyDots : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        dev_set_native_size(DEV_NATIVE_DEFAULT_WIDTH, DEV_NATIVE_DEFAULT_HEIGHT);
        dev_set_video_mode(DEV_DEFAULT_MODE);
    }
    void open(const sky_case &c)
    {
        dev_use_window(0);
        dev_set_native_size(c.width, c.height);
        ASSERT_NE(dev_set_video_mode(DEV_NATIVE_MODE), 0);
    }
    // The screen after drawing through a tee, and the tee's record.
    picture draw(void (*traces)(gr_canvas &, const draw_style &, const plot_file *),
                 const plot_file &file, dev_call_list *recorded)
    {
        clear_screen();
        dev_tee tee;
        dev_tee_init(&tee, dev_framebuffer_sink());
        const dev_sink sink = dev_tee_sink(&tee);
        gr_canvas cv = gr_make_canvas(&sink);
        gr_set_color(cv, 15);
        traces(cv, style, &file);
        *recorded = std::move(tee.calls); // its room moves with it
        return screen_now();
    }
    draw_style style = test_style();
};

TEST_F(SkyDots, FastPathPaintsTheReferencePixels)
{
    for (size_t k = 0; k < std::size(CASES); ++k) {
        const sky_case &c = CASES[k];
        SCOPED_TRACE(describe(c));
        open(c);
        std::mt19937 rng(static_cast<unsigned>(4099 * k + 3));
        sky_scene s;
        make_scene(c, rng, &s);
        style.mono = c.mono;
        style.sky_abs = c.magnitude;
        dev_call_list reference_calls, fast_calls;
        const picture reference = draw(plt_sky_traces_reference, s.plot.file, &reference_calls);
        const picture fast = draw(plt_sky_traces, s.plot.file, &fast_calls);
        EXPECT_GT(reference.count_set(), c.traces * 9) << "nothing drawn";
        EXPECT_TRUE(same_picture(fast, reference));
        // What the exports are made from: the fast path's record replayed.
        clear_screen();
        dev_replay_calls(*dev_framebuffer_sink(), fast_calls);
        EXPECT_TRUE(same_picture(screen_now(), reference)) << "the recorded calls differ";
        // Small steps come back to their pixels: the fast path paints fewer
        // dots (one that painted them all would pass the checks above).
        if (c.step < 0.1f) {
            EXPECT_LT(fast_calls.size, reference_calls.size);
        }
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace
