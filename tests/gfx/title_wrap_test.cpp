#include "gfx/title_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr int CHAR_W = 8; // the 8x8 font
constexpr int LEFT = 60;  // a panel's left edge with a y label margin
// After "examples/day30s.cmp" (19 characters) and the 10-pixel gap.
constexpr int FIRST_X = LEFT + 19 * CHAR_W + 10;

std::vector<int> name_widths(int count, int chars)
{
    return std::vector<int>(static_cast<size_t>(count), chars * CHAR_W);
}

struct wrap_case {
    const char *name;
    int screen_width; // of the adapter: the room ends at the screen's edge
    std::vector<int> widths;
    int lines;
    std::vector<int> first_of_line; // index of the first name of each line
};

// 30 names of 4 characters take 40 pixels each with their blank.
const wrap_case wrap_cases[] = {
    {"vga, ega, svga: 640", 640, name_widths(30, 4), 3, {0, 10, 24}},
    {"mcga, cga: 320", 320, name_widths(30, 4), 6, {0, 2, 8, 14, 20, 26}},
    {"hercules: 720", 720, name_widths(30, 4), 3, {0, 12, 28}},
    {"one name fits", 320, name_widths(1, 4), 1, {0}},
    {"labels of 8 at 320", 320, name_widths(7, 8), 3, {0, 1, 4}},
    {"no names", 640, {}, 1, {}},
};

TEST(TitleWrap, AtEveryAdaptersWidth)
{
    for (const wrap_case &c : wrap_cases) {
        SCOPED_TRACE(c.name);
        int lines = 0;
        const std::vector<title_place> places =
            plt_wrap_title(c.widths, FIRST_X, LEFT, c.screen_width, CHAR_W, &lines);
        EXPECT_EQ(lines, c.lines);
        ASSERT_EQ(places.size(), c.widths.size());
        std::vector<int> first_of_line;
        for (size_t i = 0; i < places.size(); ++i) {
            // Every name stays within the screen, in order along its line.
            EXPECT_LE(places[i].x + c.widths[i], c.screen_width) << i;
            if (i == 0 || places[i].line != places[i - 1].line) {
                first_of_line.push_back(static_cast<int>(i));
                EXPECT_EQ(places[i].x, i == 0 ? FIRST_X : LEFT) << i;
            } else {
                EXPECT_EQ(places[i].x, places[i - 1].x + c.widths[i - 1] + CHAR_W) << i;
            }
        }
        EXPECT_EQ(first_of_line, c.first_of_line);
    }
}

TEST(TitleWrap, ANameWiderThanAnyLineTakesALineOfItsOwn)
{
    int lines = 0;
    const std::vector<title_place> places =
        plt_wrap_title({40, 400, 40}, 250, 10, 300, CHAR_W, &lines);
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(places[0].line, 0);
    EXPECT_EQ(places[1].line, 1);
    EXPECT_EQ(places[1].x, 10);
    EXPECT_EQ(places[2].line, 2);
}

TEST(TitleWrap, AFileNamePastTheRoomSendsTheFirstNameDown)
{
    int lines = 0;
    const std::vector<title_place> places = plt_wrap_title({32}, 330, 60, 320, CHAR_W, &lines);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(places[0].line, 1);
    EXPECT_EQ(places[0].x, 60);
}

} // namespace
