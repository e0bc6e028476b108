// The window's title names the files, with control bytes made visible.
#include "app/run.h"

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
    // Bytes 0x1B, 0x07, 0x0A, 0x0D and 0x7F must come out as \x and two upper-case hex digits,
    // while 0xC3 0xBF and a lone 0xFF pass through unchanged.
    const tcase cases[] = {
        {{"a.cmp"}, "svplot - a.cmp"},
        {{"a.cmp", "dir/b.cmp"}, "svplot - a.cmp dir/b.cmp"},
        {{"\x1b]0;owned\x07.cmp"}, "svplot - \\x1B]0;owned\\x07.cmp"},
        {{"line\nend\r.cmp", "del\x7f.cmp"}, "svplot - line\\x0Aend\\x0D.cmp del\\x7F.cmp"},
        {{"\xc3\xbf.cmp", "\xff.cmp"}, "svplot - \xc3\xbf.cmp \xff.cmp"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.want);
        // Sized once, because list keeps pointers to these elements and growing the vector could
        // move them.
        std::vector<plot_file> files(c.paths.size());
        std::vector<plot_file *> list;
        for (size_t i = 0; i < c.paths.size(); ++i) {
            files[i] = plot_file{};
            std::strncpy(files[i].file_name, c.paths[i], FILE_NAME_MAX - 1);
            list.push_back(&files[i]);
        }
        // The null entry marks the end, as only a bare pointer is passed on.
        list.push_back(nullptr);
        EXPECT_EQ(app_window_title(list.data()), c.want);
    }
}

} // namespace
