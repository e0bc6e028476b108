// The layout on native screens of several sizes: with the font drawn at the
// scale the height asks for, the frame, ticks, titles, labels and status
// line all stay within the screen and in their places.
#include "gfx/layout.h"
#include "gfx/traces.h"
#include "picture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

struct text_box {
    int x0, y0, x1, y1; // pixels covered, both ends included
    std::string text;
};

// A sink that draws on the framebuffer and keeps every text's box and every
// line's ends.
struct recorder {
    const dev_sink *screen = dev_framebuffer_sink();
    int16_t x = 0, y = 0;
    std::vector<text_box> texts;
    std::vector<std::pair<int, int>> ends;
};

recorder *rec(void *self)
{
    return static_cast<recorder *>(self);
}

dev_sink recording_sink(recorder *r)
{
    dev_sink s = *r->screen;
    s.self = r;
    s.width = [](void *p) { return rec(p)->screen->width(rec(p)->screen->self); };
    s.height = [](void *p) { return rec(p)->screen->height(rec(p)->screen->self); };
    s.set_color = [](void *p, int c) { return rec(p)->screen->set_color(rec(p)->screen->self, c); };
    s.get_color = [](void *p) { return rec(p)->screen->get_color(rec(p)->screen->self); };
    s.set_bkcolor = [](void *p, uint32_t c) {
        return rec(p)->screen->set_bkcolor(rec(p)->screen->self, c);
    };
    s.moveto = [](void *p, int16_t x, int16_t y) {
        rec(p)->x = x;
        rec(p)->y = y;
        rec(p)->screen->moveto(rec(p)->screen->self, x, y);
    };
    s.lineto = [](void *p, int16_t x, int16_t y) {
        rec(p)->ends.push_back({rec(p)->x, rec(p)->y});
        rec(p)->ends.push_back({x, y});
        rec(p)->x = x;
        rec(p)->y = y;
        rec(p)->screen->lineto(rec(p)->screen->self, x, y);
    };
    s.fill_rect = [](void *p, int a, int b, int c, int d) {
        rec(p)->screen->fill_rect(rec(p)->screen->self, a, b, c, d);
    };
    s.fill_polygon = [](void *p, int n, const dev_point *pts) {
        rec(p)->screen->fill_polygon(rec(p)->screen->self, n, pts);
    };
    s.outtext = [](void *p, const char *t) {
        recorder &r = *rec(p);
        const int w = r.screen->text_extent(r.screen->self, t);
        const int h = r.screen->font_height(r.screen->self);
        if (w > 0)
            r.texts.push_back({r.x, r.y, r.x + w - 1, r.y + h - 1, t});
        r.screen->outtext(r.screen->self, t);
        r.x = static_cast<int16_t>(r.x + w);
    };
    s.text_extent = [](void *p, const char *t) {
        return rec(p)->screen->text_extent(rec(p)->screen->self, t);
    };
    s.font_height = [](void *p) { return rec(p)->screen->font_height(rec(p)->screen->self); };
    return s;
}

bool overlap(const text_box &a, const text_box &b)
{
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// At the sizes of the emulated modes the native screen is those modes'
// screen, pixel for pixel: the layout follows only the screen's size and text.
TEST(NativeLayout, AtTheSizeOfAModeItIsThatModesScreen)
{
    struct same_case {
        int mode, w, h;
    };
    const same_case cases[] = {{18, 640, 480}, {19, 320, 200}, {16, 640, 350}};
    for (const same_case &c : cases) {
        test_plot p("same.cmp");
        std::vector<std::pair<float, float>> pts;
        for (int t = 0; t <= 60; ++t)
            pts.push_back({float(t), float((t % 7) * 2.5)});
        p.add(3, true, pts, {{4, 'S'}});
        p.add(9, true, pts);
        p.prepare();
        const draw_style style = test_style();
        std::vector<picture> shots;
        for (bool native : {false, true}) {
            dev_set_native_size(c.w, c.h);
            ASSERT_NE(dev_set_video_mode(native ? DEV_NATIVE_MODE : c.mode), 0);
            gr_canvas cv = gr_make_canvas(dev_framebuffer_sink());
            draw_all(cv, style, {&p}, true);
            shots.push_back(screen_now());
        }
        EXPECT_TRUE(same_picture(shots[1], shots[0])) << "mode " << c.mode;
    }
    dev_set_video_mode(DEV_DEFAULT_MODE);
    dev_set_native_size(DEV_NATIVE_DEFAULT_WIDTH, DEV_NATIVE_DEFAULT_HEIGHT);
}

// Larger screens: text at the scale of the height, and the frame, ticks,
// titles and status line where the layout puts them, within the screen.
TEST(NativeLayout, EverythingStaysWithinTheScreenAtEverySize)
{
    struct size_case {
        int w, h, scale;
    };
    const size_case sizes[] = {{320, 200, 1},   {1000, 700, 1},  {1280, 960, 2},
                               {1920, 1080, 2}, {3840, 2160, 4}, {1000, 2400, 1}};
    for (const size_case &c : sizes) {
        for (int files : {1, 3}) {
            // Three panels on 200 rows leave the distance titles no room, on
            // the 320x200 modes as here.
            if (files == 3 && c.h < 600)
                continue;
            SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + ", " +
                         std::to_string(files) + " files");
            dev_set_native_size(c.w, c.h);
            ASSERT_NE(dev_set_video_mode(DEV_NATIVE_MODE), 0);
            std::vector<std::unique_ptr<test_plot>> plots;
            std::vector<test_plot *> panels;
            for (int f = 0; f < files; ++f) {
                plots.push_back(std::make_unique<test_plot>("panel.cmp"));
                std::vector<std::pair<float, float>> pts;
                for (int t = 0; t <= 100; ++t)
                    pts.push_back({float(t * 34), float((t % 17) * 3.5 - 21)});
                plots.back()->add(5, true, pts, {{10, 'S'}});
                plots.back()->add(12, true, pts);
                plots.back()->prepare();
                panels.push_back(plots.back().get());
            }

            recorder r;
            const dev_sink sink = recording_sink(&r);
            gr_canvas cv = gr_make_canvas(&sink);
            // The native screen fits its texts, the status line too.
            draw_style style = test_style();
            style.fit_texts = true;
            draw_all(cv, style, panels, true);

            const int fh = 8 * c.scale;
            ASSERT_FALSE(r.texts.empty());
            for (const text_box &t : r.texts) {
                EXPECT_EQ(t.y1 - t.y0 + 1, fh) << t.text;
                EXPECT_TRUE(t.x0 >= 0 && t.y0 >= 0 && t.x1 < c.w && t.y1 < c.h)
                    << "'" << t.text << "' at " << t.x0 << "," << t.y0 << " to " << t.x1 << ","
                    << t.y1;
            }
            for (const auto &[x, y] : r.ends)
                ASSERT_TRUE(x >= 0 && y >= 0 && x < c.w && y < c.h) << x << "," << y;
            // The status line, last row of text, under every panel's labels.
            const text_box &status = r.texts.front();
            ASSERT_EQ(status.text.substr(0, 4), "VER ");
            EXPECT_EQ(status.y1, c.h - 4);
            for (size_t i = 1; i < r.texts.size(); ++i)
                EXPECT_FALSE(overlap(r.texts[i], status)) << r.texts[i].text;
            // Panel by panel from the top: the title above the frame, the time
            // title below it, each clear of every other text.
            auto find_text = [&](const char *prefix, int from_row) -> const text_box * {
                for (const text_box &t : r.texts)
                    if (t.text.rfind(prefix, 0) == 0 && t.y0 >= from_row)
                        return &t;
                return nullptr;
            };
            int row = 0; // the first row the next panel may use
            for (const std::unique_ptr<test_plot> &p : plots) {
                const plot_box &b = p->view.screen_box;
                EXPECT_TRUE(b.x_low >= 0 && b.x_high < c.w && b.y_low >= row && b.y_high < c.h)
                    << b.x_low << " " << b.x_high << " " << b.y_low << " " << b.y_high;
                const text_box *name = find_text("panel.cmp", row);
                const text_box *svs = find_text("SV05 SV12", row);
                const text_box *time = find_text("TIME [", row);
                ASSERT_TRUE(name && svs && time);
                EXPECT_LT(name->y1, b.y_low);
                EXPECT_EQ(svs->y0, name->y0);
                EXPECT_GT(time->y0, b.y_high);
                EXPECT_LT(time->y1, status.y0);
                for (const text_box *mine : {name, svs, time})
                    for (const text_box &t : r.texts)
                        EXPECT_TRUE(&t == mine || !overlap(*mine, t))
                            << mine->text << " and " << t.text;
                row = time->y1 + 1;
            }
            // No two texts of more than a character overlap (marks and the
            // letters of the distance title stand where the data put them).
            for (size_t i = 0; i < r.texts.size(); ++i)
                for (size_t j = i + 1; j < r.texts.size(); ++j)
                    if (r.texts[i].text.size() > 1 && r.texts[j].text.size() > 1) {
                        EXPECT_FALSE(overlap(r.texts[i], r.texts[j]))
                            << r.texts[i].text << " and " << r.texts[j].text;
                    }
        }
    }
    dev_set_video_mode(DEV_DEFAULT_MODE);
    dev_set_native_size(DEV_NATIVE_DEFAULT_WIDTH, DEV_NATIVE_DEFAULT_HEIGHT);
}

// Small native screens with several panels: each panel's distance title,
// one letter a line at the left, stays within the panel's rows (closed up, or
// cut, where they are too few), so it never runs into the next panel's title
// or the status line.
TEST(NativeLayout, DistanceTitlesStayWithinTheirPanels)
{
    struct small_case {
        int w, h, files;
    };
    const small_case cases[] = {{400, 300, 2}, {320, 200, 2}, {320, 200, 3}, {1000, 700, 4}};
    for (const small_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + ", " +
                     std::to_string(c.files) + " files");
        dev_set_native_size(c.w, c.h);
        ASSERT_NE(dev_set_video_mode(DEV_NATIVE_MODE), 0);
        std::vector<std::unique_ptr<test_plot>> plots;
        std::vector<test_plot *> panels;
        for (int f = 0; f < c.files; ++f) {
            plots.push_back(std::make_unique<test_plot>("panel.cmp"));
            std::vector<std::pair<float, float>> pts;
            for (int t = 0; t <= 100; ++t)
                pts.push_back({float(t * 34), float((t % 17) * 3.5 - 21)});
            plots.back()->add(5, true, pts);
            plots.back()->prepare();
            panels.push_back(plots.back().get());
        }
        recorder r;
        const dev_sink sink = recording_sink(&r);
        gr_canvas cv = gr_make_canvas(&sink);
        draw_style style = test_style();
        style.fit_texts = true;
        draw_all(cv, style, panels);
        const text_box &status = r.texts.front();
        ASSERT_EQ(status.text.substr(0, 4), "VER ");
        std::vector<const text_box *> letters;
        for (const text_box &t : r.texts)
            if (t.x0 == 5 && t.text.size() == 1)
                letters.push_back(&t);
        ASSERT_FALSE(letters.empty());
        for (const text_box *l : letters) {
            EXPECT_LT(l->y1, status.y0 - 2) << l->text << " at " << l->y0;
            int in = 0; // the panels whose rows hold it
            for (const test_plot *p : panels)
                if (l->y0 >= p->view.screen_box.y_low - 16 + 3 &&
                    l->y1 <= p->view.screen_box.y_high + 2 * 8 + 12)
                    ++in;
            EXPECT_EQ(in, 1) << l->text << " at " << l->y0;
        }
        for (size_t i = 1; i < letters.size(); ++i)
            EXPECT_GT(letters[i]->y0, letters[i - 1]->y1) << letters[i]->text;
    }
    dev_set_video_mode(DEV_DEFAULT_MODE);
    dev_set_native_size(DEV_NATIVE_DEFAULT_WIDTH, DEV_NATIVE_DEFAULT_HEIGHT);
}

// A note at the end of the status line (the zoom's range, "no zoom in a sky
// plot"): where the commands' words leave no room for it, the keys alone
// stand before it; where even those leave none, nothing is written.
TEST(NativeLayout, StatusNoteTakesTheRoomOfTheCommandsWords)
{
    struct note_case {
        int w, h;
        const char *note;
        bool shown;
        const char *status; // the status line's text before the note
    };
    const note_case cases[] = {
        {1280, 960, "no zoom in a sky plot", true, "VER 12/11/97: N P F L A M D Q"},
        {1280, 960, "1+10:17:00-1+10:19:27", true, "VER 12/11/97: N P F L A M D Q"},
        {1920, 1080, "no zoom in a sky plot", true, "VER 12/11/97: (N)ext"},
        {400, 300, "no zoom in a sky plot", false, "VER 12/11/97: N P F L A M D Q"},
    };
    for (const note_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.note);
        dev_set_native_size(c.w, c.h);
        ASSERT_NE(dev_set_video_mode(DEV_NATIVE_MODE), 0);
        test_plot p("panel.cmp");
        std::vector<std::pair<float, float>> pts;
        for (int t = 0; t <= 100; ++t)
            pts.push_back({float(t), float(t % 9)});
        p.add(5, true, pts);
        p.prepare();
        recorder r;
        const dev_sink sink = recording_sink(&r);
        gr_canvas cv = gr_make_canvas(&sink);
        draw_style style = test_style();
        style.fit_texts = true;
        draw_all(cv, style, {&p});
        const size_t before = r.texts.size();
        EXPECT_EQ(plt_status_note(cv, style, c.note), c.shown);
        if (!c.shown) {
            EXPECT_EQ(r.texts.size(), before);
            continue;
        }
        ASSERT_GE(r.texts.size(), 2u);
        const text_box &note = r.texts.back();
        const text_box &status =
            r.texts.size() > before + 1 ? r.texts[r.texts.size() - 2] : r.texts.front();
        EXPECT_EQ(note.text, c.note);
        EXPECT_EQ(status.text.rfind(c.status, 0), 0u) << status.text;
        EXPECT_EQ(note.y0, status.y0);
        EXPECT_EQ(note.x1, c.w - 4); // three columns clear of the edge
        EXPECT_FALSE(overlap(note, status));
        // Nothing of the longer commands is left between the two.
        for (int y = status.y0; y <= status.y1; ++y)
            for (int x = status.x1 + 1; x < note.x0; ++x)
                ASSERT_EQ(dev_pixels()[y * c.w + x], style.bg_colour) << x << "," << y;
    }
    dev_set_video_mode(DEV_DEFAULT_MODE);
    dev_set_native_size(DEV_NATIVE_DEFAULT_WIDTH, DEV_NATIVE_DEFAULT_HEIGHT);
}

// The emulated modes do not fit their texts, but times of day are laid out
// on every screen: a later day's labels ("1+01:30") over two and a half
// hours stand apart on 640 columns, and the last one, at the right edge,
// is kept on the screen.
TEST(FixedModeLayout, TimeLabelsOfALaterDayStandApartOnTheScreen)
{
    ASSERT_NE(dev_set_video_mode(18), 0);
    test_plot p("late.m12");
    std::vector<std::pair<float, float>> pts;
    for (int t = 0; t <= 9000; t += 60)
        pts.push_back({float(t), float((t % 7) * 2.5)});
    p.add(3, true, pts);
    p.prepare();
    p.file.first_epoch = 0.0f;
    p.file.time_start_s = 86400.0 + 3600.0; // 1+01:00, one second an epoch
    p.file.time_interval_s = 1.0;
    recorder r;
    const dev_sink sink = recording_sink(&r);
    gr_canvas cv = gr_make_canvas(&sink);
    draw_all(cv, test_style(), {&p});

    std::vector<const text_box *> labels;
    for (const text_box &t : r.texts)
        if (t.text.rfind("1+", 0) == 0)
            labels.push_back(&t);
    ASSERT_GE(labels.size(), 3u);
    for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_TRUE(labels[i]->x0 >= 0 && labels[i]->x1 < 640) << labels[i]->text;
        for (size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(overlap(*labels[i], *labels[j]))
                << labels[i]->text << " and " << labels[j]->text;
    }
    dev_set_video_mode(DEV_DEFAULT_MODE);
}

} // namespace
