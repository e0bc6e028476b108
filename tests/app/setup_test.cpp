// The set-up helper that clears a build folder configured for another tree
// (a copied or moved checkout), so that the make targets build afresh.
#include "test_support.h"

#include <gtest/gtest.h>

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

} // namespace
