// The set-up helpers: the one that clears a build folder configured for
// another tree (a copied or moved checkout), so that the make targets build
// afresh, and the display check of make run.
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace
{

TEST(Setup, BuildFolderOfAnotherTreeIsRemovedOthersKept)
{
    const struct {
        const char *name;
        std::string cache; // CMakeCache.txt, or none when empty
        bool kept;
    } cases[] = {
        {"another tree", "CMAKE_HOME_DIRECTORY:INTERNAL=/elsewhere/svplot\n", false},
        {"this tree", std::string("CMAKE_HOME_DIRECTORY:INTERNAL=") + SVPLOT_SOURCE_DIR + "\n",
         true},
        {"no cache", "", true},
        {"a cache without the entry", "CMAKE_BUILD_TYPE:STRING=Release\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = make_temp_dir() + "/build";
        write_file(folder + "-marker", ""); // the parent stays whatever happens
        ASSERT_EQ(run_program({"/bin/mkdir", "-p", folder}, "/").status, 0);
        write_file(folder + "/object.o", "x");
        if (!c.cache.empty())
            write_file(folder + "/CMakeCache.txt", c.cache);
        const program_result r =
            run_program({"/bin/bash", source_path("scripts/fresh-build-dir.sh"), folder}, "/");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(file_exists(folder + "/object.o"), c.kept);
        EXPECT_EQ(r.err.empty(), c.kept) << r.err; // a removal says why
        EXPECT_TRUE(file_exists(folder + "-marker"));
    }
}

// make run on a machine without a display: one line that names the batch
// form, in place of the window's error; with any display, nothing.
TEST(Setup, DisplayCheckNamesTheBatchFormWhenThereIsNoDisplay)
{
    const std::string unset = "\x01unset";
    const struct {
        const char *name;
        std::map<std::string, std::string> env;
        int status;
    } cases[] = {
        {"none", {{"DISPLAY", unset}, {"WAYLAND_DISPLAY", unset}, {"SDL_VIDEODRIVER", unset}}, 1},
        {"an empty DISPLAY",
         {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", unset}, {"SDL_VIDEODRIVER", unset}},
         1},
        {"X", {{"DISPLAY", ":5"}, {"WAYLAND_DISPLAY", unset}, {"SDL_VIDEODRIVER", unset}}, 0},
        {"Wayland",
         {{"DISPLAY", unset}, {"WAYLAND_DISPLAY", "wayland-0"}, {"SDL_VIDEODRIVER", unset}},
         0},
        {"a driver named",
         {{"DISPLAY", unset}, {"WAYLAND_DISPLAY", unset}, {"SDL_VIDEODRIVER", "kmsdrm"}},
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const program_result r = run_program(
            {"/bin/bash", source_path("scripts/display-check.sh"), "./build-run/svplot", "day.cmp"},
            "/", c.env);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        if (c.status == 0) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_NE(r.err.find("svplot -QUIT --png out.png FILE"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("./build-run/svplot -QUIT --png out.png day.cmp"),
                      std::string::npos)
                << r.err;
        }
    }
    // The Makefile's run target asks it before it opens the window.
    EXPECT_NE(
        read_file(source_path("Makefile")).find("scripts/display-check.sh ./build-run/svplot"),
        std::string::npos);
}

} // namespace
