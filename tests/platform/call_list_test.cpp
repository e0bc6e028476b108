// The recording tee: what the screen was given, made again on another
// screen, gives the same pixels; a box over the whole screen starts the list
// afresh, and a box over a text takes the text out of it.
#include "platform/call_list.h"
#include "platform/device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<uint8_t> screen_pixels()
{
    return std::vector<uint8_t>(dev_pixels(), dev_pixels() + 640 * 480);
}

void fill(const dev_sink &s, int x0, int y0, int x1, int y1)
{
    const dev_point box[4] = {{int16_t(x0), int16_t(y0)},
                              {int16_t(x1), int16_t(y0)},
                              {int16_t(x1), int16_t(y1)},
                              {int16_t(x0), int16_t(y1)}};
    s.fill_polygon(s.self, 4, box);
}

// Every kind of call, through the tee onto the screen.
void draw_kinds(const dev_sink &s)
{
    s.set_bkcolor(s.self, 0x102030);
    s.set_color(s.self, 1);
    fill(s, 0, 0, 639, 479);
    s.set_color(s.self, 14);
    s.moveto(s.self, 10, 10);
    s.lineto(s.self, 600, 400);
    s.lineto(s.self, 20, 450);
    s.fill_rect(s.self, 300, 20, 320, 60);
    const dev_point tri[3] = {{100, 300}, {200, 320}, {150, 420}};
    s.set_color(s.self, 0x1F); // masked to 15 by the screen
    s.fill_polygon(s.self, 3, tri);
    s.moveto(s.self, 40, 200);
    s.outtext(s.self, "text 123");
}

std::vector<std::string> texts_of(const dev_call_list &calls)
{
    std::vector<std::string> out;
    for (const dev_call &c : calls)
        if (c.kind == dev_call::TEXT)
            out.push_back(calls.texts.c_str() + static_cast<uint16_t>(c.x0));
    return out;
}

TEST(CallList, TheTeesListMakesTheScreenAgain)
{
    ASSERT_NE(dev_set_video_mode(18), 0);
    dev_tee tee;
    dev_tee_init(&tee, dev_framebuffer_sink());
    const dev_sink s = dev_tee_sink(&tee);
    s.set_color(s.self, 3);
    s.moveto(s.self, 5, 5);
    s.lineto(s.self, 50, 5); // before the clear: not in the list
    draw_kinds(s);
    const std::vector<uint8_t> drawn = screen_pixels();
    EXPECT_EQ(tee.calls.size > 0 && tee.calls.data[0].kind == dev_call::BKCOLOR, true);

    ASSERT_NE(dev_set_video_mode(18), 0); // a fresh screen, all 0
    dev_replay_calls(*dev_framebuffer_sink(), tee.calls);
    EXPECT_TRUE(screen_pixels() == drawn);
    EXPECT_EQ(dev_get_color(), 15);
    dev_pixel_view view;
    ASSERT_TRUE(dev_sink_pixels(s, &view));
    EXPECT_EQ(view.width, 640);
    EXPECT_EQ(view.colours, 16);
    dev_set_video_mode(DEV_DEFAULT_MODE);
}

TEST(CallList, ABoxOverATextTakesItOut)
{
    ASSERT_NE(dev_set_video_mode(18), 0);
    dev_tee tee;
    dev_tee_init(&tee, dev_framebuffer_sink());
    const dev_sink s = dev_tee_sink(&tee);
    fill(s, 0, 0, 639, 479);
    s.set_color(s.self, 15);
    s.moveto(s.self, 100, 100);
    s.outtext(s.self, "under");
    s.moveto(s.self, 100, 200);
    s.outtext(s.self, "half out");
    // Covers the first text, and only part of the second.
    fill(s, 90, 90, 160, 205);
    s.moveto(s.self, 100, 100);
    s.outtext(s.self, "over");
    EXPECT_EQ(texts_of(tee.calls), (std::vector<std::string>{"half out", "over"}));
    const std::vector<uint8_t> drawn = screen_pixels();
    ASSERT_NE(dev_set_video_mode(18), 0);
    dev_replay_calls(*dev_framebuffer_sink(), tee.calls);
    EXPECT_TRUE(screen_pixels() == drawn);

    fill(s, 0, 0, 639, 479); // the whole screen: the list starts again
    EXPECT_TRUE(texts_of(tee.calls).empty());
    dev_set_video_mode(DEV_DEFAULT_MODE);
}

} // namespace
