// The window's title names the files, with control bytes made visible.
#include "app/run.h"
#include "app/zoom_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

TEST(WindowTitle, NamesTheFilesWithControlBytesEscaped)
{
    struct tcase {
        std::vector<const char *> paths;
        const char *want;
    };
    // Bytes below 0x20 and 0x7F are expected as a backslash, x and two upper-case hex digits, so a
    // newline becomes the four characters \x0A. Bytes from 0x80 up pass unchanged, even a lone
    // 0xFF that is not valid UTF-8.
    const tcase cases[] = {
        {{"a.cmp"}, "svplot - a.cmp"},
        {{"a.cmp", "dir/b.cmp"}, "svplot - a.cmp dir/b.cmp"},
        {{"\x1b]0;owned\x07.cmp"}, "svplot - \\x1B]0;owned\\x07.cmp"},
        {{"line\nend\r.cmp", "del\x7f.cmp"}, "svplot - line\\x0Aend\\x0D.cmp del\\x7F.cmp"},
        {{"\xc3\xbf.cmp", "\xff.cmp"}, "svplot - \xc3\xbf.cmp \xff.cmp"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.want);
        // Sized once, before any address is taken: growing the vector inside the loop could move
        // its elements and leave the pointers in list dangling.
        std::vector<plot_file> files(c.paths.size());
        std::vector<plot_file *> list;
        for (size_t i = 0; i < c.paths.size(); ++i) {
            files[i] = plot_file{};
            std::strncpy(files[i].file_name, c.paths[i], FILE_NAME_MAX - 1);
            list.push_back(&files[i]);
        }
        // app_window_title gets a bare pointer and no count, so the null entry marks the end of
        // the list.
        list.push_back(nullptr);
        EXPECT_EQ(app_window_title(list.data()), c.want);
    }
}

// The zoom's range names its unit where it is not epochs or times.
TEST(WindowTitle, ZoomRangeAgainstElevationIsInDegrees)
{
    struct range_case {
        axis_kind kind;
        time_window window;
        const char *want;
    };
    // The wide ranges (147 epochs, 45 degrees) print whole numbers, the narrow ones (4.5 and 4)
    // one decimal. Halves round to the even neighbour, as printf does: 22.5 gives 22, but 67.5
    // gives 68.
    const range_case cases[] = {
        {axis_kind::epochs, {1234.0f, 1381.0f}, "svplot - a.cmp - 1234-1381"},
        {axis_kind::epochs, {12.0f, 16.5f}, "svplot - a.cmp - 12.0-16.5"},
        {axis_kind::degrees, {22.5f, 67.5f}, "svplot - a.cmp - 22-68 deg"},
        {axis_kind::degrees, {40.0f, 44.0f}, "svplot - a.cmp - 40.0-44.0 deg"},
    };
    for (const range_case &c : cases) {
        SCOPED_TRACE(c.want);
        zoom_view view;
        view.base_title = "svplot - a.cmp";
        view.zoomed = true;
        view.window = c.window;
        view.degrees = c.kind == axis_kind::degrees;
        // With this one default time_base the epochs cases must still print plain numbers, not
        // times of day.
        view.bases.push_back(time_base{});
        EXPECT_EQ(zoom_view_title(view), c.want);
    }
}

} // namespace
